# Install rules: the programs, the desktop entry, the icons, the AppStream
# metadata, the manual pages, the gateway's unit and configuration and the
# Debian documents. Included from the top level after every subdirectory, so
# that it sees which programs the build has (tq7420ctl and tq7420-gateway are
# installed when their targets exist).
#
# Every file belongs to one of two components, each a Debian package of its
# own (cmake/Packaging.cmake): `console`, the desktop window with the
# simulator and the tool (tq7420-console), and `gateway`, the headless
# service for a plant's box (tq7420-gateway), which needs none of Qt's GUI.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TQ_SOURCE_PACKAGE tq7420-console)
set(TQ_PACKAGE_console tq7420-console)
set(TQ_PACKAGE_gateway tq7420-gateway)
set(TQ_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TQ_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

set(TQ_PROGRAMS_console tq7420-console tq7420-sim)
if(TARGET tq7420ctl)
  list(APPEND TQ_PROGRAMS_console tq7420ctl)
endif()
set(TQ_PROGRAMS_gateway "")
set(TQ_COMPONENTS console)
if(TARGET tq7420-gateway)
  set(TQ_PROGRAMS_gateway tq7420-gateway)
  list(APPEND TQ_COMPONENTS gateway)
endif()
set(TQ_PROGRAMS ${TQ_PROGRAMS_console} ${TQ_PROGRAMS_gateway})

foreach(component IN LISTS TQ_COMPONENTS)
  install(TARGETS ${TQ_PROGRAMS_${component}} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT ${component})
endforeach()
# Resolve every symbol at start, so that the whole GOT can be read-only.
foreach(program IN LISTS TQ_PROGRAMS)
  target_link_options(${program} PRIVATE LINKER:-z,relro,-z,now)
endforeach()
# A stripped install (the packages') also drops the compilers' .comment
# section, as Debian's own packages do: nothing reads it at run time.
foreach(component IN LISTS TQ_COMPONENTS)
  foreach(program IN LISTS TQ_PROGRAMS_${component})
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
  endforeach()
endforeach()

install(FILES ${TQ_PACKAGING_DIR}/tq7420-console.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT console)
# The PNG sizes are rendered from the SVG by packaging/icons/render.sh and kept
# in the repository, so that the build needs no SVG renderer.
install(DIRECTORY ${TQ_PACKAGING_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
  COMPONENT console)

# The metadata names exactly the window's package's programs.
set(TQ_METAINFO_BINARIES "")
foreach(program IN LISTS TQ_PROGRAMS_console)
  string(APPEND TQ_METAINFO_BINARIES "    <binary>${program}</binary>\n")
endforeach()
set(TQ_METAINFO_CTL_TEXT "")
if(TARGET tq7420ctl)
  set(TQ_METAINFO_CTL_TEXT " tq7420ctl does the window's reads and writes from the command line, and scans lines, backs up, compares, restores and provisions modules and logs temperatures.")
endif()
set(TQ_METAINFO ${TQ_PACKAGING_OUT}/com.example.tq7420.console.metainfo.xml)
configure_file(${TQ_PACKAGING_DIR}/com.example.tq7420.console.metainfo.xml.in ${TQ_METAINFO} @ONLY)
install(FILES ${TQ_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT console)

# The gateway's systemd unit, in Debian 12's own place for units (not under
# /usr), not enabled by any maintainer script: a plant enables it once its
# configuration is written. The sample configuration is a conffile, so that
# an upgrade keeps the plant's edits (Packaging.cmake lists it).
set(TQ_CONFFILES_gateway "")
if(TARGET tq7420-gateway)
  install(FILES ${TQ_PACKAGING_DIR}/tq7420-gateway.service DESTINATION /lib/systemd/system
    COMPONENT gateway)
  install(FILES ${TQ_PACKAGING_DIR}/gateway.toml DESTINATION /etc/tq7420 COMPONENT gateway)
  list(APPEND TQ_CONFFILES_gateway /etc/tq7420/gateway.toml)
  # For the plant's monitoring, in the gateway's own documentation folder:
  # alert rules with the cases promtool runs on them, a Grafana dashboard.
  install(FILES
    ${TQ_PACKAGING_DIR}/examples/tq7420-gateway.rules.yml
    ${TQ_PACKAGING_DIR}/examples/tq7420-gateway.rules.test.yml
    ${TQ_PACKAGING_DIR}/examples/tq7420-gateway-dashboard.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TQ_PACKAGE_gateway}/examples COMPONENT gateway)
endif()

# What lintian is told, with the reasons: the unit is systemd's alone, with
# no init.d script, and the calls that fortification cannot check.
foreach(component IN LISTS TQ_COMPONENTS)
  install(FILES ${TQ_PACKAGING_DIR}/debian/${TQ_PACKAGE_${component}}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${TQ_PACKAGE_${component}}
    COMPONENT ${component})
endforeach()

# Manual pages and the changelog are installed compressed, as Debian wants
# them; gzip -n leaves the name and time out, so the result is reproducible.
set(TQ_COMPRESSED "")
function(tq_compressed source output)
  get_filename_component(plain ${output} NAME_WLE)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${plain}
    COMMAND gzip -9nf ${dir}/${plain}
    DEPENDS ${source} VERBATIM)
  set(TQ_COMPRESSED ${TQ_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()

# Each page is made from its template and its program's option tables
# (packaging/man/CMakeLists.txt), and goes with its program's package.
foreach(component IN LISTS TQ_COMPONENTS)
  foreach(program IN LISTS TQ_PROGRAMS_${component})
    tq_manual_page(${program} ${TQ_PACKAGING_OUT}/man1/${program}.1)
    tq_compressed(${TQ_PACKAGING_OUT}/man1/${program}.1 ${TQ_PACKAGING_OUT}/man/${program}.1.gz)
    install(FILES ${TQ_PACKAGING_OUT}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT ${component})
  endforeach()
endforeach()
tq_compressed(${TQ_PACKAGING_DIR}/debian/changelog ${TQ_PACKAGING_OUT}/doc/changelog.gz)
add_custom_target(tq_packaging_documents ALL DEPENDS ${TQ_COMPRESSED})
# Each package has its own folder of documents, with the changelog and the
# copyright of the one source they are built from.
foreach(component IN LISTS TQ_COMPONENTS)
  install(FILES ${TQ_PACKAGING_OUT}/doc/changelog.gz ${TQ_PACKAGING_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TQ_PACKAGE_${component}} COMPONENT ${component})
endforeach()

# The gateway's package carries the plant documentation: installing,
# configuring and reloading the service, its metrics and MQTT topics with
# their tables. The plant's examples go here too as they come
# (share/doc/tq7420-gateway/examples).
if(TARGET tq7420-gateway)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/gateway.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${TQ_PACKAGE_gateway} COMPONENT gateway)
endif()

# The changelog's newest entry names the version being built.
file(STRINGS ${TQ_PACKAGING_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^${TQ_SOURCE_PACKAGE} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()
