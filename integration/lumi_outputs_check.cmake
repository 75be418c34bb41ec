# Runs before the conversions of a lumi_add_graphics target under the
# generators that keep a stamp for each conversion:
#   cmake -D LUMI_CONVERSIONS=<file> -P lumi_outputs_check.cmake
# Each line of the file is a stamp followed by the outputs of its conversion,
# separated by semicolons. A stamp whose outputs are not all there is removed,
# so that a generated file removed by hand is made again: these generators
# know nothing of a byproduct that has gone.
cmake_minimum_required(VERSION 3.16)

file(STRINGS "${LUMI_CONVERSIONS}" conversions)
foreach(conversion IN LISTS conversions)
    list(POP_FRONT conversion stamp)
    foreach(output IN LISTS conversion)
        if(NOT EXISTS "${output}")
            file(REMOVE "${stamp}")
            break()
        endif()
    endforeach()
endforeach()
