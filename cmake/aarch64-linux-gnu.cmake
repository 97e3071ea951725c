# Cross-builds for 64-bit ARM with Debian's cross toolchain (crossbuild-essential-arm64) and the arm64
# libraries from Debian's multiarch (libsdl2-dev:arm64 and the rest). Use:
#   cmake -S . -B build/arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DDENTAL_TESTS=OFF -DDENTAL_BENCH=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Libraries and their CMake packages come from /usr/lib/aarch64-linux-gnu (multiarch), headers from
# /usr/include, programs (rsvg-convert) from the build machine.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)  # the arm64 loader and libraries come from multiarch
set(DENTAL_DEB_ARCHITECTURE arm64)
