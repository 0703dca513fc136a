cmake_minimum_required(VERSION 3.21)

# Fails when a file of src/ includes a header of a layer that its own layer
# may not use, or when the libraries' link lines differ from the table.
# Run as: cmake -DSOURCE_DIR=<src> [-DLINKS_FILE=<build>/layer-links.txt] -P CheckLayers.cmake
#
# The table is cmake/Layers.cmake: each layer may include its own headers and
# those of the layers it names; nothing else.
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
tq_read_layers(TQ_LAYER)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR must name the src/ folder")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(LAYERS ${TQ_LAYER_NAMES})
foreach(layer IN LISTS LAYERS)
  set(ALLOWED_${layer} ${layer} ${TQ_LAYER_USES_${layer}})
endforeach()

set(failures 0)
# Every edge the table allows is one the build links, and no other.
if(LINKS_FILE)
  file(STRINGS "${LINKS_FILE}" link_lines)
  tq_parse_layer_lines(LINKED ${link_lines})
  foreach(layer IN LISTS LINKED_NAMES)
    set(linked ${LINKED_USES_${layer}})
    set(allowed ${TQ_LAYER_USES_${layer}})
    list(SORT linked)
    list(SORT allowed)
    if(NOT "${linked}" STREQUAL "${allowed}")
      message(SEND_ERROR
        "the ${layer} layer links [${linked}] but its table allows [${allowed}]")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
  foreach(layer IN LISTS LAYERS)
    if(NOT layer IN_LIST LINKED_NAMES)
      message(SEND_ERROR "the ${layer} layer is in the table but has no library")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endif()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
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
