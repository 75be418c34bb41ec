# Runs one conversion for lumi_add_header, with nothing but CMake itself:
#   cmake -D LUMI_CONVERTER=... [-D LUMI_AMENDO=...] -D LUMI_IMAGE=... -D LUMI_HEADER=...
#         -D LUMI_SHOWN_IMAGE=... -D LUMI_SHOWN_HEADER=... -P lumi_run.cmake
# The programs run in the header's directory and get its bare name, so the
# identifiers are named after the whole file name. Their output is captured:
# a build shows one line per header and the warnings, and everything the
# programs said only when one of them failed.
cmake_minimum_required(VERSION 3.16)

get_filename_component(dir "${LUMI_HEADER}" DIRECTORY)
get_filename_component(name "${LUMI_HEADER}" NAME)
file(MAKE_DIRECTORY "${dir}")

set(captured "")
set(warnings "")
set(failure "")

# Runs one program in the header's directory, adding what it printed to
# `captured` (and standard error to `warnings`); sets `failure` when it failed.
macro(lumi_run_step program)
    execute_process(COMMAND "${program}" ${ARGN}
                    WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE status
                    OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    string(REGEX REPLACE "\n$" "" out "${out}")
    string(REGEX REPLACE "\n$" "" err "${err}")
    if(NOT out STREQUAL "")
        string(APPEND captured "${out}\n")
    endif()
    if(NOT err STREQUAL "")
        string(APPEND captured "${err}\n")
        string(APPEND warnings "${err}\n")
    endif()
    if(NOT status STREQUAL "0")
        get_filename_component(program_name "${program}" NAME_WE)
        if(status MATCHES "^[0-9]+$")
            set(failure "${program_name} ended with status ${status}")
        else()
            set(failure "${program_name} ended: ${status}")  # CMake's text for a signal
        endif()
    endif()
endmacro()

lumi_run_step("${LUMI_CONVERTER}" "${LUMI_IMAGE}" "./${name}")
if(failure STREQUAL "" AND LUMI_AMENDO)
    lumi_run_step("${LUMI_AMENDO}" "${name}" "${name}")
endif()

if(NOT failure STREQUAL "")
    string(REGEX REPLACE "\n$" "" captured "${captured}")
    message(NOTICE "${captured}")
    # A header changed by a failed run must not look up to date to the next
    # build; no header is better than a wrong one.
    file(REMOVE "${LUMI_HEADER}")
    set(summary "lumi: ${LUMI_SHOWN_IMAGE} -> ${LUMI_SHOWN_HEADER} failed: ${failure}")
    if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
        message(NOTICE "${summary}")
        cmake_language(EXIT 1)
    endif()
    # Older CMake can end a script with a failure status only this way.
    message(FATAL_ERROR "${summary}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "lumi: ${LUMI_SHOWN_IMAGE} -> ${LUMI_SHOWN_HEADER}")
if(NOT warnings STREQUAL "")
    string(REGEX REPLACE "\n$" "" warnings "${warnings}")
    message(NOTICE "${warnings}")
endif()
