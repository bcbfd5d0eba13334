# list_example.cmake: runs examples/list.c as built (LIST) and morvex (MORVEX) on the same
# archives, the sample archive whole (ARCHIVE: its name without extension) and without its
# second volume, and fails unless the listings agree: list's own table is morvex -v's output
# after the banner, list --text is that output exactly, and both end with the same status.
# EMULATOR, when set, runs both (Wine, for a Windows build).
function(run_program output status)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE result WORKING_DIRECTORY ${WORK})
  set(${output} "${out}" PARENT_SCOPE)
  set(${status} "${result}" PARENT_SCOPE)
endfunction()

get_filename_component(program ${LIST} NAME)
set(WORK ${CMAKE_CURRENT_BINARY_DIR}/${program}_work)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(source ${ARCHIVE} DIRECTORY)
get_filename_component(base ${ARCHIVE} NAME)
file(COPY ${source}/${base}.$Z0 ${source}/${base}.$Z1 DESTINATION ${WORK})
file(COPY_FILE ${source}/${base}.$Z0 ${WORK}/PART.$Z0)

foreach(name ${base} PART)
  run_program(expected expected_status ${EMULATOR} ${MORVEX} -v ${name})
  run_program(listed listed_status ${EMULATOR} ${LIST} ${name})
  run_program(text text_status ${EMULATOR} ${LIST} --text ${name})
  # morvex's banner is its first two lines.
  string(FIND "${expected}" "\n" first_end)
  math(EXPR rest "${first_end} + 1")
  string(SUBSTRING "${expected}" ${rest} -1 after_first)
  string(FIND "${after_first}" "\n" second_end)
  math(EXPR rest "${second_end} + 1")
  string(SUBSTRING "${after_first}" ${rest} -1 after_banner)
  if(NOT listed STREQUAL after_banner OR NOT listed_status STREQUAL expected_status)
    message(FATAL_ERROR "list ${name} (status ${listed_status}):\n${listed}\n"
                        "morvex -v ${name} (status ${expected_status}):\n${after_banner}")
  endif()
  if(NOT text STREQUAL expected OR NOT text_status STREQUAL expected_status)
    message(FATAL_ERROR "list --text ${name} (status ${text_status}):\n${text}\n"
                        "morvex -v ${name} (status ${expected_status}):\n${expected}")
  endif()
  message(STATUS "${name}: list agrees with morvex -v (status ${expected_status})")
endforeach()
file(REMOVE_RECURSE ${WORK})
