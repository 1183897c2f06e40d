# The panel's own CPU: 32-bit ARM with hard float, on Debian's cross compiler
# (crossbuild-essential-armhf) and Debian's multi-arch armhf libraries:
#
#     cmake -S . -B build-arm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-linux-gnueabihf.cmake
#
# Libraries and headers come from the armhf multi-arch folders; the tools
# that run at build time (moc, rcc, protoc) are the build machine's own.
# Programs the build makes and then runs itself are built for the build
# machine apart (cmake/KelvaraHostTools.cmake). Tests run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The multi-arch libraries sit at their usual paths, so the emulator's root
# is the machine's own; the cross toolchain's private C library under
# /usr/arm-linux-gnueabihf must not be mixed in at run time.
find_program(KELVARA_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVARA_QEMU_ARM} -L /)

# pkg-config reads the armhf .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
