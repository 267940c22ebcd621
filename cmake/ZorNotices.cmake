# The libraries linked into the launcher and where the Debian copyright file of each is: the
# one of the source package scripts/win-deps.sh built it from (it keeps them in the prefix's
# share/doc), or of the Debian package the build takes it from.
#
# zor_notice_libraries(PLATFORM WIN_PREFIX OUT_VAR) sets OUT_VAR to entries
# "NAME|ARCHIVES|COPYRIGHT": ARCHIVES a regular expression matched against the full path of
# each archive on the Windows link (empty: headers only, nothing to match), COPYRIGHT the file.
# A library without a copyright file for the platform is left out (the MinGW runtime on Linux).
# The first entry whose expression matches claims an archive; tests/release/notices_test.cmake
# checks that every archive of the link is claimed.
function(zor_notice_libraries platform win_prefix out_var)
  set(w "${win_prefix}/share/doc")
  set(mingw /usr/x86_64-w64-mingw32/lib)
  # name | archives | Windows copyright | Linux copyright
  set(table
    "Dear ImGui|/libzor_imgui[a-z_]*\\.a$|${w}/imgui/copyright|/usr/share/doc/libimgui-dev/copyright"
    "FreeType|/libfreetype\\.a$|${w}/freetype/copyright|/usr/share/doc/libfreetype6/copyright"
    "GLFW|/libglfw3\\.a$|${w}/glfw3/copyright|/usr/share/doc/libglfw3/copyright"
    "libcurl|/libcurl\\.a$|${w}/curl/copyright|/usr/share/doc/libcurl4/copyright"
    "Mbed TLS|/libmbed[a-z0-9]+\\.a$|${w}/mbedtls/copyright|/usr/share/doc/libmbedcrypto7/copyright"
    "libzip|/libzip\\.a$|${w}/libzip/copyright|/usr/share/doc/libzip4/copyright"
    "zlib|^${mingw}/libz\\.a$|/usr/share/doc/libz-mingw-w64-dev/copyright|/usr/share/doc/zlib1g/copyright"
    "{fmt}|/libfmt\\.a$|${w}/fmtlib/copyright|/usr/share/doc/libfmt-dev/copyright"
    "JSON for Modern C++ (nlohmann/json)||${w}/nlohmann-json3/copyright|/usr/share/doc/nlohmann-json3-dev/copyright"
    "MinGW-w64 runtime and Windows import libraries|^${mingw}/lib[^/]*\\.a$|/usr/share/doc/mingw-w64-x86-64-dev/copyright|"
    "GCC runtime libraries (libstdc++, libgcc)|^/usr/lib/gcc/x86_64-w64-mingw32/|/usr/share/doc/g++-mingw-w64-x86-64-posix/copyright|")
  set(entries "")
  foreach(row IN LISTS table)
    string(REPLACE "|" ";" cells "${row}")
    list(GET cells 0 name)
    list(GET cells 1 archives)
    if(platform STREQUAL "windows")
      list(GET cells 2 copyright)
    else()
      list(GET cells 3 copyright)
    endif()
    if(NOT copyright STREQUAL "")
      list(APPEND entries "${name}|${archives}|${copyright}")
    endif()
  endforeach()
  set(${out_var} "${entries}" PARENT_SCOPE)
endfunction()

# The file name of the notices, in the payload beside dosbox/ and files/ and in a release
# beside the program.
set(ZOR_NOTICES_NAME "NOTICES.txt")
