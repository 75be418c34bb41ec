# Renders one manual page as plain text for the Windows ZIP, where no man
# reader exists: overstrike bold and underline removed, CR LF line ends.
#   cmake -DFORMATTER=... -DPAGE=x.1 -DOUTPUT=x.txt -P render_man_page.cmake
get_filename_component(formatter_name "${FORMATTER}" NAME_WE)
if(formatter_name STREQUAL "mandoc")
    set(arguments -T ascii -O width=78 "${PAGE}")
else()
    set(arguments -man -T ascii -P -c "${PAGE}")
endif()
execute_process(COMMAND "${FORMATTER}" ${arguments}
                OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FORMATTER} failed on ${PAGE}: ${errors}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
