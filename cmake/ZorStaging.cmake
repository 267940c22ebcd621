# Builds of DOSBox Staging 0.83 made for the tests, kept as archives outside the repository
# (ZOR_STAGING_ARCHIVES) and unpacked into the build folder at configure time.
# A copy of the checkout elsewhere (CI builds one) names the folder through the environment.
if(NOT "$ENV{ZOR_STAGING_ARCHIVES}" STREQUAL "")
  set(_zor_staging_default "$ENV{ZOR_STAGING_ARCHIVES}")
else()
  set(_zor_staging_default "${PROJECT_SOURCE_DIR}/../shared/dosbox-staging")
endif()
set(ZOR_STAGING_ARCHIVES "${_zor_staging_default}" CACHE PATH
    "Folder holding the DOSBox Staging builds windows-0.83.tar.xz and linux-0.83.tar.xz")
# What the notices say of them (the archives' README says which source they are made from).
set(ZOR_STAGING_SOURCE
    "a test build of DOSBox Staging 0.83 (0.83.0-RC1), made from commit d180246c80da79c1425b00ff2604ad6c1649dd02 "
    "of https://github.com/dosbox-staging/dosbox-staging (branch release/0.83.x) with the project's windows-build.patch")
string(JOIN "" ZOR_STAGING_SOURCE ${ZOR_STAGING_SOURCE})
set(ZOR_STAGING_WINDOWS_ARCHIVE windows-0.83.tar.xz)
set(ZOR_STAGING_LINUX_ARCHIVE linux-0.83.tar.xz)

# zor_unpack_staging(ARCHIVE_NAME OUT_VAR)
# Unpacks ARCHIVE_NAME from ZOR_STAGING_ARCHIVES into ${CMAKE_BINARY_DIR}/staging/<name> and sets
# OUT_VAR to the release folder in it (dosbox-staging/). A changed archive makes the build
# configure again, and a digest stamp makes that configure unpack it afresh.
function(zor_unpack_staging archive_name out_var)
  set(archive "${ZOR_STAGING_ARCHIVES}/${archive_name}")
  if(NOT EXISTS "${archive}")
    message(FATAL_ERROR "DOSBox Staging archive ${archive} is missing: set ZOR_STAGING_ARCHIVES to the "
                        "folder holding ${archive_name}, or ZOR_DOSBOX_DIR to an unpacked release folder")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${archive}")
  string(REGEX REPLACE "\\.tar\\.xz$" "" stem "${archive_name}")
  set(place "${CMAKE_BINARY_DIR}/staging/${stem}")
  set(folder "${place}/dosbox-staging")
  set(stamp "${place}.sha256")
  file(SHA256 "${archive}" digest)
  set(unpacked_digest "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" unpacked_digest)
  endif()
  if(NOT unpacked_digest STREQUAL digest OR NOT IS_DIRECTORY "${folder}")
    file(REMOVE_RECURSE "${place}" "${stamp}")
    # Keeps the program's executable bits and lib/'s symbolic link.
    file(ARCHIVE_EXTRACT INPUT "${archive}" DESTINATION "${place}")
    if(NOT IS_DIRECTORY "${folder}")
      message(FATAL_ERROR "${archive} holds no dosbox-staging/ folder")
    endif()
    file(WRITE "${stamp}" "${digest}")
    message(STATUS "DOSBox Staging: unpacked ${archive_name} into ${folder}")
  endif()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()
