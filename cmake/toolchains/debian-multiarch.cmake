# A cross build on Debian with multiarch: the target's libraries and their
# CMake and pkg-config files are installed beside the host's in /usr (the
# `:ARCH` packages), the compilers are Debian's cross compilers, and Qt's
# tools (moc, rcc, lrelease) are the host's own. Included by a toolchain
# file that sets TQ_CROSS_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TQ_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TQ_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TQ_CROSS_TRIPLET})

# Only the target's libraries and headers; programs are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads the target's .pc files alone.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${TQ_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Qt 6 takes its build tools from a Qt for the host.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
  OUTPUT_VARIABLE tq_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(QT_HOST_PATH /usr CACHE PATH "The host's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${tq_build_multiarch}/cmake CACHE PATH "The host's Qt's CMake files")
