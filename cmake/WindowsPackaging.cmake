# The Windows programs' resources and install tree: the programs with their
# version resource and icon, the Qt DLLs and plugins they load, Qt's Chinese
# translations, MinGW's run-time DLLs and the manual. ./package.sh windows
# installs this tree into a folder and makes the installer and the zip of it.
set(TQ_PACKAGE_NAME tq7420-console)
set(TQ_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/packaging/windows)

# tq_windows_resource(PROGRAM DESCRIPTION)
function(tq_windows_resource program description)
  set(TQ_RC_PROGRAM ${program})
  set(TQ_RC_DESCRIPTION ${description})
  set(TQ_RC_ICON ${TQ_WINDOWS_DIR}/tq7420-console.ico)
  set(rc ${PROJECT_BINARY_DIR}/packaging/${program}.rc)
  configure_file(${TQ_WINDOWS_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${program} PRIVATE ${rc})
endfunction()
tq_windows_resource(tq7420-console "TQ7420 console")
tq_windows_resource(tq7420ctl "TQ7420 command-line tool")
tq_windows_resource(tq7420-sim "TQ7420 module simulator")
# The window is a GUI program: no console window opens with it.
set_target_properties(tq7420-console PROPERTIES WIN32_EXECUTABLE ON)
# The C++ and threads run-time from MinGW's DLLs, as Qt's own DLLs use them.

install(TARGETS tq7420-console tq7420ctl tq7420-sim RUNTIME DESTINATION .)

# Qt's own files, from the Qt built for Windows that this build found.
get_filename_component(TQ_QT_WIN_PREFIX ${Qt6_DIR}/../../.. ABSOLUTE)
foreach(module Core Gui Widgets Network SerialPort)
  install(FILES ${TQ_QT_WIN_PREFIX}/bin/Qt6${module}.dll DESTINATION .)
endforeach()
install(FILES ${TQ_QT_WIN_PREFIX}/plugins/platforms/qwindows.dll DESTINATION plugins/platforms)
install(FILES ${TQ_QT_WIN_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION plugins/styles)
install(FILES ${TQ_WINDOWS_DIR}/qt.conf DESTINATION .)
# Qt's texts (file dialogs, message boxes) in Chinese: Debian's
# qt6-translations-l10n, the same file the Linux window loads.
install(FILES /usr/share/qt6/translations/qtbase_zh_CN.qm DESTINATION translations)

# MinGW's run-time DLLs, as the compiler finds them.
foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    message(FATAL_ERROR "MinGW's ${dll} not found")
  endif()
  install(FILES ${found} DESTINATION .)
endforeach()

# The manual of 帮助 → 使用说明, also for the Start menu, and the licence.
install(FILES ${PROJECT_SOURCE_DIR}/src/app/manual/manual.html
  ${PROJECT_SOURCE_DIR}/src/app/manual/manual_en.html DESTINATION manual)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
