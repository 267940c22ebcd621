# Linux takes Debian's packages; the Windows cross build takes the static libraries that
# scripts/win-deps.sh builds from Debian source packages into one prefix.
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# g++ 12 has no <format>; fmt is its model. The compiled library keeps every file from
# compiling the formatter again.
find_package(fmt REQUIRED)
# The fuzz build compiles against libc++, which the packaged library (built against libstdc++)
# cannot serve; it compiles the formatter into each file instead.
add_library(zor_fmt INTERFACE)
if(ZOR_BUILD_FUZZ)
  target_link_libraries(zor_fmt INTERFACE fmt::fmt-header-only)
else()
  target_link_libraries(zor_fmt INTERFACE fmt::fmt)
endif()

if(WIN32)
  set(ZOR_PLATFORM_NAME "windows")
  set(ZOR_EXE_SUFFIX ".exe")
  find_package(ZLIB REQUIRED)
  find_package(libzip CONFIG REQUIRED)
  find_library(MBEDCRYPTO_LIB NAMES mbedcrypto REQUIRED)
  find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h REQUIRED)
  add_library(zor_mbedcrypto INTERFACE)
  target_link_libraries(zor_mbedcrypto INTERFACE ${MBEDCRYPTO_LIB} bcrypt)
  target_include_directories(zor_mbedcrypto SYSTEM INTERFACE ${MBEDTLS_INCLUDE_DIR})
else()
  set(ZOR_PLATFORM_NAME "linux")
  set(ZOR_EXE_SUFFIX "")
  # Debian's libzip CMake package insists on the zip tools being installed; pkg-config does not.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
  find_library(MBEDCRYPTO_LIB NAMES mbedcrypto REQUIRED)
  find_path(MBEDTLS_INCLUDE_DIR mbedtls/md5.h REQUIRED)
  add_library(zor_mbedcrypto INTERFACE)
  target_link_libraries(zor_mbedcrypto INTERFACE ${MBEDCRYPTO_LIB})
  target_include_directories(zor_mbedcrypto SYSTEM INTERFACE ${MBEDTLS_INCLUDE_DIR})
endif()
