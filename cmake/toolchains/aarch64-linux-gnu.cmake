# arm64 (Raspberry Pi-class boards, ARM industrial PCs) from this machine:
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(TQ_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
# The build's own tools (the manual pages' generator) are arm64 programs
# too: they run under qemu-user with the arm64 libraries from multiarch.
find_program(TQ_QEMU_AARCH64 qemu-aarch64)
if(TQ_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TQ_QEMU_AARCH64} -L /)
endif()
