# The Debian package, built by CPack: `cmake --build build --target package`
# (or ./package.sh) leaves build/tq7420-console_VERSION_ARCH.deb.
include(${CMAKE_CURRENT_LIST_DIR}/Install.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The tq7420-console developers")
set(CPACK_PACKAGE_CONTACT "The tq7420-console developers <maintainers@example.com>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console for TQ7420 temperature transmitter modules")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com/tq7420)
# The libraries come from the binaries (dpkg-shlibdeps); the Chinese texts of
# the window need a CJK font that no library names, and the gateway's MQTT
# queue Qt SQL's SQLite driver, a plugin that no binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-dejavu-core, libqt6sql6-sqlite")
# Qt's own texts (file dialogs, message boxes) in Chinese; without them they
# stay English and the program still works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# The synopsis is the summary above; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A desktop window that reads and sets the TQ7420R, TQ7420P and TQ7420K
eight-channel temperature transmitter modules over Modbus RTU on a serial
port or a USB RS-485 adapter: station address and line settings, channel
temperatures, input types, enables and offsets, and the four relay outputs,
with every frame logged as hex text.
.
Also holds tq7420-sim, a simulated module on a pseudo-terminal for trying
the console without hardware.")
if(TARGET tq7420ctl)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
tq7420ctl does the same reads and writes from the command line, and scans,
backs up, compares, restores and provisions modules and logs temperatures.")
endif()

if(TARGET tq7420-gateway)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
tq7420-gateway is a service that keeps every module on every bus polled and
serves their readings as Prometheus metrics; its systemd unit is installed
but not enabled.")
endif()

# Files under /etc that an upgrade must not overwrite once edited.
if(TQ_CONFFILES)
  list(JOIN TQ_CONFFILES "\n" tq_conffiles)
  file(WRITE ${TQ_PACKAGING_OUT}/debian/conffiles "${tq_conffiles}\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TQ_PACKAGING_OUT}/debian/conffiles)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
endif()

include(CPack)
