# Writes the desktop entry whose Exec line starts the program with one URL.
#   include()d by the install step: pellucora_write_desktop_entry(...)
#   or on its own (tests/package):
#   cmake -DTEMPLATE=… -DOUTPUT=… -DAPP_ID=… -DPROGRAM=… -P desktop_entry.cmake

# The Exec value for `program` followed by %u. Quoting follows freedesktop.org's desktop-entry
# rules (https://specifications.freedesktop.org/desktop-entry-spec/latest/exec-variables.html): an
# argument holding a reserved character is double-quoted, with ", `, $ and \ escaped inside; a
# literal % is written %%; then the value as a whole takes the string escapes \\, \t, \n, \r.
function(pellucora_desktop_exec out program)
  set(argument "${program}")
  if(argument MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" argument "${argument}")
    string(REPLACE "\"" "\\\"" argument "${argument}")
    string(REPLACE "`" "\\`" argument "${argument}")
    string(REPLACE "$" "\\$" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "%" "%%" argument "${argument}")
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "\t" "\\t" argument "${argument}")
  string(REPLACE "\n" "\\n" argument "${argument}")
  string(REPLACE "\r" "\\r" argument "${argument}")
  set(${out} "${argument} %u" PARENT_SCOPE)
endfunction()

function(pellucora_write_desktop_entry template output app_id program)
  cmake_path(ABSOLUTE_PATH program NORMALIZE)
  pellucora_desktop_exec(PELLUCORA_DESKTOP_EXEC "${program}")
  set(PELLUCORA_APP_ID "${app_id}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(variable TEMPLATE OUTPUT APP_ID PROGRAM)
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "desktop_entry.cmake needs -D${variable}=…")
    endif()
  endforeach()
  pellucora_write_desktop_entry("${TEMPLATE}" "${OUTPUT}" "${APP_ID}" "${PROGRAM}")
endif()
