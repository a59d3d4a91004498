# Makes the manual page meldix.1 with help2man: the program's own --help and --version, and
# each command's --help as a section of its own, so the page says what the program says.
# Usage: cmake -DMELDIX=path/to/meldix -DHELP2MAN=path/to/help2man -DOUT=meldix.1
#              -P manual_page.cmake
execute_process(COMMAND ${MELDIX} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MELDIX} --help failed (${status})")
endif()
# The commands: the first word of each line under "Subcommands:".
string(REGEX REPLACE ".*\nSubcommands:\n" "" listed "${help}")
string(REGEX REPLACE "\n\n.*" "" listed "${listed}")
string(REGEX MATCHALL "\n  [a-z][a-z-]*" commands "\n${listed}")
set(include "[COMMANDS]\n")
# The lines of `text` longer than `width` columns broken at a blank, each rest indented to the
# column where the line's description starts (else to the line's own indent).
function(wrap_to_columns text width out)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(wrapped "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^ *[^ ]+( [^ ]+)* +" lead "${line}")
    string(LENGTH "${lead}" indent)
    if(indent GREATER 40 OR indent LESS 8)
      string(REGEX REPLACE "[^ ].*" "" own "${line}")
      string(LENGTH "${own}" indent)
    endif()
    string(REPEAT " " ${indent} blanks)
    string(LENGTH "${line}" length)
    math(EXPR head_length "${width} + 1")
    while(length GREATER width)
      string(SUBSTRING "${line}" 0 ${head_length} head)
      string(FIND "${head}" " " cut REVERSE)
      if(cut LESS_EQUAL indent)
        break()
      endif()
      string(SUBSTRING "${line}" 0 ${cut} first)
      math(EXPR rest_start "${cut} + 1")
      string(SUBSTRING "${line}" ${rest_start} -1 rest)
      string(APPEND wrapped "${first}\n")
      set(line "${blanks}${rest}")
      string(LENGTH "${line}" length)
    endwhile()
    string(APPEND wrapped "${line}\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" wrapped "${wrapped}")
  set(${out} "${wrapped}" PARENT_SCOPE)
endfunction()

foreach(command IN LISTS commands)
  string(STRIP "${command}" command)
  execute_process(COMMAND ${MELDIX} ${command} --help OUTPUT_VARIABLE command_help)
  # The pointer to each command's --help is said once, in the page's own OPTIONS.
  string(REGEX REPLACE "\n*Run 'meldix COMMAND --help'[^\n]*\n" "\n" command_help
         "${command_help}")
  # man indents a section's text by 7 columns: 73 here is 80 on the page.
  wrap_to_columns("${command_help}" 73 command_help)
  # Lines that begin with a dot or an apostrophe would be read as roff requests.
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" command_help "${command_help}")
  string(APPEND include ".SS \"meldix ${command}\"\n.nf\n${command_help}.fi\n")
endforeach()
# The menu program, the exit statuses and examples, which no --help says.
file(READ "${CMAKE_CURRENT_LIST_DIR}/manual_page_sections.h2m" sections)
string(APPEND include "\n${sections}")
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(WRITE "${out_dir}/meldix-commands.h2m" "${include}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --name "convert 1980s monochrome clip-art libraries and pictures"
          --include "${out_dir}/meldix-commands.h2m" --output "${OUT}" ${MELDIX}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed (${status})")
endif()
