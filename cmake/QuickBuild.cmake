# What keeps a cold build quick: precompiled Qt headers for every target, and
# unity builds of the libraries. Included from the top level after every
# subdirectory, so that it sees every target; a new target needs nothing.
#
# Precompiled headers. Nearly every source of the project includes Qt's
# headers, and every test includes <QtTest>, which brings in all of QtCore:
# parsing them again for each source was most of a cold build. Two headers
# are precompiled, once each, and every target reuses one of them: QtCore for
# the targets without widgets; QtCore, QtGui and QtWidgets for the others.
#
# GCC uses a precompiled header only where each macro of the command line it
# was made with is defined alike (-Winvalid-pch says when it is not), so each
# is made by a target of its own that links no more of Qt than all of its
# users do: Qt6::Core, or Qt6::Widgets. Clang rejects a precompiled header
# whose macros differ from the command line's at all; with a compiler other
# than GCC nothing is precompiled.

option(TQ_PRECOMPILE_HEADERS "Precompile Qt's headers once and reuse them in every target (GCC)" ON)

# Whether `target` links `library`, directly or through the targets it links.
function(_tq_links target library out)
  set(key _TQ_LINKS_${target}_${library})
  get_property(known GLOBAL PROPERTY ${key} SET)
  if(known)
    get_property(result GLOBAL PROPERTY ${key})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY ${key} OFF)  # ends a cycle
  set(result OFF)
  if(target STREQUAL library)
    set(result ON)
  else()
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(TARGET "${link}")
        _tq_links("${link}" ${library} linked)
        if(linked)
          set(result ON)
          break()
        endif()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY ${key} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The targets defined in `dir` and in the folders below it.
function(_tq_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _tq_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tq_precompile_qt_headers)
  if(NOT TQ_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _tq_targets_below(${PROJECT_SOURCE_DIR} targets)

  # The two makers: an object library of one empty source each.
  set(empty ${PROJECT_BINARY_DIR}/pch/empty.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// The precompiled header is all there is to this target.\n")
  add_library(tq_pch_core OBJECT ${empty})
  target_link_libraries(tq_pch_core PRIVATE Qt6::Core)
  target_precompile_headers(tq_pch_core PRIVATE <QtCore>)
  add_library(tq_pch_widgets OBJECT ${empty})
  target_link_libraries(tq_pch_widgets PRIVATE Qt6::Widgets)
  target_precompile_headers(tq_pch_widgets PRIVATE <QtCore> <QtGui> <QtWidgets>)
  foreach(maker tq_pch_core tq_pch_widgets)
    set_target_properties(${maker} PROPERTIES AUTOMOC OFF AUTORCC OFF EXCLUDE_FROM_ALL ON)
  endforeach()

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    # Qt's resource objects (OBJECT libraries) are data and include nothing.
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    _tq_links(${target} Qt6::Widgets widgets)
    _tq_links(${target} Qt6::Core core)
    if(widgets)
      target_precompile_headers(${target} REUSE_FROM tq_pch_widgets)
    elseif(core)
      target_precompile_headers(${target} REUSE_FROM tq_pch_core)
    else()
      continue()
    endif()
    _tq_skip_empty_moc_compilation(${target})
  endforeach()
endfunction()

# Unity builds of the libraries: the sources of each library are compiled a
# few at a time as one (batches of UNITY_BUILD_BATCH_SIZE, 8), which saves
# each one's loading of the precompiled header and its parsing of the
# project's own headers, about half of the libraries' compile time. Two
# sources of one library therefore cannot both define a helper of one name
# in an anonymous namespace (or as static); the compiler says so at once. A
# source that must stay apart gets SKIP_UNITY_BUILD_INCLUSION. The programs
# and tests are one source each and are left as they are.
option(TQ_UNITY_BUILD "Compile the sources of each library in batches (unity build)" ON)

function(tq_unity_build_libraries)
  if(NOT TQ_UNITY_BUILD)
    return()
  endif()
  _tq_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    endif()
  endforeach()
endfunction()

# A target none of whose headers declares a QObject has an empty
# mocs_compilation.cpp (its sources include their own .moc): loading the
# precompiled header would be all its compiler did, most of a second. The
# headers are those in its sources and those beside a source of the same
# name, which moc looks at too. (Where this guesses wrong, that file only
# compiles more slowly.)
function(_tq_skip_empty_moc_compilation target)
  get_target_property(automoc ${target} AUTOMOC)
  if(NOT automoc)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(headers "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${source_dir}/${source})
    endif()
    if(source MATCHES "\\.(h|hh|hpp|hxx)$")
      list(APPEND headers ${source})
    elseif(source MATCHES "^(.*)\\.(cpp|cc|cxx)$")
      foreach(extension h hh hpp hxx)
        if(EXISTS "${CMAKE_MATCH_1}.${extension}")
          list(APPEND headers "${CMAKE_MATCH_1}.${extension}")
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(header IN LISTS headers)
    if(NOT EXISTS "${header}")
      return()  # generated: it may well declare one
    endif()
    file(STRINGS "${header}" declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(declares)
      return()
    endif()
  endforeach()
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
