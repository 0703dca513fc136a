# The Debian packages, built by CPack from the install components of
# Install.cmake: `cmake --build build --target package` (or ./package.sh)
# leaves build/tq7420-console_VERSION_ARCH.deb and, where the gateway is
# built, build/tq7420-gateway_VERSION_ARCH.deb.
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TQ_SOURCE_PACKAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The tq7420-console developers")
set(CPACK_PACKAGE_CONTACT "The tq7420-console developers <maintainers@example.com>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TQ_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# Both packages come from one source, whose changelog both carry.
set(CPACK_DEBIAN_PACKAGE_SOURCE ${TQ_SOURCE_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com/tq7420)
# The libraries come from the binaries (dpkg-shlibdeps): each package depends
# on what its own programs' NEEDED entries name, and nothing else but what no
# binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A build for another architecture (./package.sh arm64) names it; the
# default asks dpkg, which answers this machine's.
if(TQ_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TQ_DEBIAN_ARCHITECTURE})
endif()

# tq7420-console: the window, the simulator and the tool. The Chinese texts
# of the window need a CJK font that no library names, and the Latin letters of
# the commissioning report's pages DejaVu. Qt's own texts (file
# dialogs, message boxes) in Chinese are recommended; without them they stay
# English and the program still works.
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME ${TQ_PACKAGE_console})
set(CPACK_DEBIAN_CONSOLE_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-dejavu-core")
set(CPACK_DEBIAN_CONSOLE_PACKAGE_RECOMMENDS qt6-translations-l10n)
# The first line is the synopsis, the rest the extended description.
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
  "console for TQ7420 temperature transmitter modules
A desktop window that reads and sets the TQ7420R, TQ7420P and TQ7420K
eight-channel temperature transmitter modules over Modbus RTU on a serial
port or a USB RS-485 adapter: station address and line settings, channel
temperatures, input types, enables and offsets, and the four relay outputs,
with every frame logged as hex text.
.
Also holds tq7420-sim, a simulated module on a pseudo-terminal for trying
the console without hardware.")
if(TARGET tq7420ctl)
  string(APPEND CPACK_DEBIAN_CONSOLE_DESCRIPTION "
.
tq7420ctl does the same reads and writes from the command line, and scans,
backs up, compares, restores and provisions modules and logs temperatures.")
endif()

if(TARGET tq7420-gateway)
  # The service came inside tq7420-console up to 1.0. A machine that has it
  # keeps it on upgrading the console: the new console recommends it, and
  # apt installs a recommendation that an upgrade adds.
  string(APPEND CPACK_DEBIAN_CONSOLE_PACKAGE_RECOMMENDS ", ${TQ_PACKAGE_gateway}")
  string(APPEND CPACK_DEBIAN_CONSOLE_DESCRIPTION "
.
The gateway service for a plant's buses is in the package tq7420-gateway.")

  # tq7420-gateway: the service alone, for a plant's headless box. Its MQTT
  # queue loads Qt SQL's SQLite driver, a plugin that no binary links.
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_NAME ${TQ_PACKAGE_gateway})
  set(CPACK_DEBIAN_GATEWAY_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_DEPENDS libqt6sql6-sqlite)
  # Its files were tq7420-console's up to 1.0: taking them over needs
  # Replaces, and Breaks keeps an old console from being unpacked after it
  # (Debian policy 7.6.1). The conffile moves with them and keeps its edits.
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_BREAKS "${TQ_PACKAGE_console} (<< 1.1)")
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_REPLACES "${TQ_PACKAGE_console} (<< 1.1)")
  set(CPACK_DEBIAN_GATEWAY_DESCRIPTION
    "gateway service for TQ7420 temperature transmitter modules
A service that keeps every TQ7420 module on every RS-485 bus and serial
device server of a plant polled over Modbus RTU, serves their readings as
Prometheus metrics and publishes them to an MQTT broker, with Home Assistant
discovery. It needs no display: its libraries are Qt's core, network,
serial port and SQL modules.
.
Its systemd unit runs it as a dynamic user in the group dialout, hardened,
and is installed but not enabled: write /etc/tq7420/gateway.toml, then
enable it.")

  # Files under /etc that an upgrade must not overwrite once edited, and what
  # the maintainer scripts do: reload systemd's view of the unit and restart
  # a running service on upgrade, remove its state on purge.
  list(JOIN TQ_CONFFILES_gateway "\n" tq_conffiles)
  file(WRITE ${TQ_PACKAGING_OUT}/debian/gateway/conffiles "${tq_conffiles}\n")
  foreach(script postinst postrm)
    configure_file(${TQ_PACKAGING_DIR}/debian/tq7420-gateway.${script}
      ${TQ_PACKAGING_OUT}/debian/gateway/${script} COPYONLY)
  endforeach()
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_CONTROL_EXTRA
    ${TQ_PACKAGING_OUT}/debian/gateway/conffiles
    ${TQ_PACKAGING_OUT}/debian/gateway/postinst
    ${TQ_PACKAGING_OUT}/debian/gateway/postrm)
  set(CPACK_DEBIAN_GATEWAY_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
endif()

include(CPack)
