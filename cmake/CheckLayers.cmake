cmake_minimum_required(VERSION 3.21)

# Fails when a file of src/ includes a header of a layer that its own layer
# may not use. Run as: cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
#
# Each layer may include its own headers and those of the layers listed
# after it; nothing else. A new layer is one line here.
set(TQ_ALLOWED_EDGES
  "platform:"
  "protocol:"
  "serial:protocol,platform"
  "autodetect:serial,protocol,platform"
  "sim:protocol,platform"
  "transaction:serial,protocol,platform"
  "ctl:transaction,serial,protocol,platform"
  "console:transaction,serial,protocol,platform"
  "trend:transaction,serial,protocol,platform"
  "startup:console,platform"
  "app:startup,console,trend,autodetect,sim,transaction,serial,protocol,platform"
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR must name the src/ folder")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

foreach(edge IN LISTS TQ_ALLOWED_EDGES)
  string(REPLACE ":" ";" parts "${edge}")
  list(GET parts 0 layer)
  set(allowed "")
  list(LENGTH parts n)
  if(n GREATER 1)
    list(GET parts 1 allowed)
    string(REPLACE "," ";" allowed "${allowed}")
  endif()
  set(ALLOWED_${layer} ${layer} ${allowed})
  list(APPEND LAYERS ${layer})
endforeach()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(failures 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" layer "${file}")
  if(NOT layer IN_LIST LAYERS OR file STREQUAL layer)
    message(SEND_ERROR "src/${file}: not in a layer folder the check knows")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      if(NOT included MATCHES "/")
        continue()  # a generated file of the same target (moc)
      endif()
      string(REGEX MATCH "^[^/]+" target "${included}")
      if(NOT target IN_LIST ALLOWED_${layer})
        message(SEND_ERROR
          "src/${file}:${number}: the ${layer} layer may not include \"${included}\"")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) against the layers, in ${count} files")
endif()
message(STATUS "layers: ${count} files, every include allowed")
