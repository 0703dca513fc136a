cmake_minimum_required(VERSION 3.21)
# Fails when clang-format would change a C++ file of the project, naming each.
# Run as: cmake -DROOT=<repo> -DCLANG_FORMAT=<program> -P CheckFormat.cmake

if(NOT ROOT OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "ROOT and CLANG_FORMAT must be given")
endif()

set(patterns)
foreach(folder src tests fuzz bench packaging)
  list(APPEND patterns "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
endforeach()
file(GLOB_RECURSE files ${patterns})
list(SORT files)

set(unformatted "")
foreach(file IN LISTS files)
  execute_process(
    COMMAND "${CLANG_FORMAT}" --style=file --dry-run --Werror "${file}"
    WORKING_DIRECTORY "${ROOT}"
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(NOT result EQUAL 0)
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    list(APPEND unformatted "${shown}")
  endif()
endforeach()

list(LENGTH files count)
if(unformatted)
  list(JOIN unformatted "\n  " shown)
  message(FATAL_ERROR "clang-format would change these files (run clang-format -i on them):\n  ${shown}")
endif()
message(STATUS "format: ${count} files as clang-format writes them")
