# Cross compiling for 64-bit Windows with Debian's MinGW-w64 GCC, the POSIX
# threads flavour (Qt and std::thread need it). Used for Qt's own build and
# for the programs' build by ./package.sh windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TQ_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TQ_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TQ_MINGW})
# Programs (moc, rcc, lrelease) come from the host, libraries and headers
# from the target's root and the Qt built for it.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
