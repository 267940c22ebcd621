# Cross toolchain for 64-bit Windows with Debian's MinGW-w64 (posix thread model).
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake ...
# Static dependencies come from scripts/win-deps.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_zor_triple x86_64-w64-mingw32)
# The -posix variants provide std::thread / std::mutex via winpthreads.
set(CMAKE_C_COMPILER   ${_zor_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_zor_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_zor_triple}-windres)
set(CMAKE_AR           ${_zor_triple}-ar     CACHE FILEPATH "")
set(CMAKE_RANLIB       ${_zor_triple}-ranlib CACHE FILEPATH "")
# A distribution build splits the debug information off the program with these.
set(CMAKE_OBJCOPY      ${_zor_triple}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP        ${_zor_triple}-strip   CACHE FILEPATH "")

# The environment wins (win-deps.sh exports it for a relocated cache); otherwise
# -DZOR_WIN_PREFIX=... or the cache that win-deps.sh fills, $ZOR_CACHE as it does.
if(DEFINED ENV{ZOR_WIN_PREFIX} AND NOT "$ENV{ZOR_WIN_PREFIX}" STREQUAL "")
  set(ZOR_WIN_PREFIX "$ENV{ZOR_WIN_PREFIX}" CACHE PATH "Static Windows dependency prefix" FORCE)
elseif(DEFINED ENV{ZOR_CACHE} AND NOT "$ENV{ZOR_CACHE}" STREQUAL "")
  set(ZOR_WIN_PREFIX "$ENV{ZOR_CACHE}/win64/prefix" CACHE PATH "Static Windows dependency prefix")
else()
  set(ZOR_WIN_PREFIX "/var/cache/zor-ascendra/win64/prefix" CACHE PATH "Static Windows dependency prefix")
endif()
# try_compile projects start with an empty cache; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZOR_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_zor_triple} "${ZOR_WIN_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The Windows-GNU platform module, loaded after this file, prefers libfoo.dll.a over
# libfoo.a, so setting the suffix order here has no effect. zlib (libz-mingw-w64-dev ships
# both) is steered to the archive through FindZLIB's own switch instead.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config must look only at the Windows prefix, never at the host's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${ZOR_WIN_PREFIX}/lib/pkgconfig:/usr/${_zor_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Fold libgcc, libstdc++ and winpthread into the .exe so it runs without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# ctest and try_run execute the .exe through Wine.
get_filename_component(_zor_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
# Run through bash so a checkout that lost the executable bit still works.
set(CMAKE_CROSSCOMPILING_EMULATOR /bin/bash "${_zor_root}/scripts/wine-run.sh")
