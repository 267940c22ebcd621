# What the launcher carries of others' work, and whose Debian copyright file gives each one's
# notice: for a Windows library, the one of the source package scripts/win-deps.sh built it from
# (kept in the prefix's share/doc/PACKAGE with the version built), else the one of the installed
# Debian package the build takes the file from. The notices name the package and its version,
# never a folder of the build machine.
#
# zor_notice_libraries(PLATFORM WIN_PREFIX OUT_VAR) sets OUT_VAR to entries
# "NAME|ARCHIVES|COPYRIGHT|ORIGIN|KIND":
#   ARCHIVES   a regular expression matched against the full path of each archive on the link
#              (empty: nothing to match by name; tests/release/notices_test.cmake also claims a
#              linked or embedded file by the Debian package it belongs to)
#   COPYRIGHT  the copyright file on this machine
#   ORIGIN     "source PACKAGE" (a source package win-deps.sh built) or "package PACKAGE"
#   KIND       "library" or "font"
# A library without an origin for the platform is left out: the MinGW runtime on Linux; on
# Windows, libpng (the Linux icon files alone use it) and stb (Dear ImGui's source package
# carries the parts it uses, under its own copyright file).
function(zor_notice_libraries platform win_prefix out_var)
  set(mingw /usr/x86_64-w64-mingw32/lib)
  # name | archives | Windows origin | Linux origin
  set(libraries
    "Dear ImGui|/libzor_imgui[a-z_]*\\.a$|source imgui|package libimgui-dev"
    "FreeType|/libfreetype\\.a$|source freetype|package libfreetype6"
    "GLFW|/libglfw3\\.a$|source glfw3|package libglfw3"
    "libcurl|/libcurl\\.a$|source curl|package libcurl3-gnutls"
    "Mbed TLS|/libmbed[a-z0-9]+\\.a$|source mbedtls|package libmbedcrypto7"
    "libzip|/libzip\\.a$|source libzip|package libzip4"
    "zlib|^${mingw}/libz\\.a$|package libz-mingw-w64-dev|package zlib1g"
    "{fmt}|/libfmt\\.a$|source fmtlib|package libfmt9"
    "JSON for Modern C++ (nlohmann/json)||source nlohmann-json3|package nlohmann-json3-dev"
    "libpng|||package libpng16-16"
    "stb|||package libstb0"
    "MinGW-w64 runtime and Windows import libraries|^${mingw}/lib[^/]*\\.a$|package mingw-w64-x86-64-dev|"
    "GCC runtime libraries (libstdc++, libgcc)|^/usr/lib/gcc/x86_64-w64-mingw32/|package g++-mingw-w64-x86-64-posix|")
  # The fonts the look embeds (src/look), the same files on both platforms.
  set(fonts
    "Open Sans||package fonts-open-sans|package fonts-open-sans"
    "DejaVu Sans Mono||package fonts-dejavu-core|package fonts-dejavu-core")
  set(entries "")
  foreach(kind library font)
    if(kind STREQUAL "library")
      set(table ${libraries})
    else()
      set(table ${fonts})
    endif()
    foreach(row IN LISTS table)
      string(REPLACE "|" ";" cells "${row}")
      list(GET cells 0 name)
      list(GET cells 1 archives)
      if(platform STREQUAL "windows")
        list(GET cells 2 origin)
      else()
        list(GET cells 3 origin)
      endif()
      if(origin STREQUAL "")
        continue()
      endif()
      string(REPLACE " " ";" origin_cells "${origin}")
      list(GET origin_cells 0 origin_kind)
      list(GET origin_cells 1 package)
      if(origin_kind STREQUAL "source")
        set(copyright "${win_prefix}/share/doc/${package}/copyright")
      else()
        set(copyright "/usr/share/doc/${package}/copyright")
      endif()
      list(APPEND entries "${name}|${archives}|${copyright}|${origin}|${kind}")
    endforeach()
  endforeach()
  set(${out_var} "${entries}" PARENT_SCOPE)
endfunction()

# zor_notice_origin(ENTRY OUT_VAR): the words that name where the entry's copyright file comes
# from, "the source package imgui 1.86+ds-1" or "the package zlib1g 1:1.2.13.dfsg-1"; empty when
# the version is not known (the package is not installed, or win-deps.sh wrote no version).
function(zor_notice_origin entry out_var)
  string(REPLACE "|" ";" cells "${entry}")
  list(GET cells 2 copyright)
  list(GET cells 3 origin)
  string(REPLACE " " ";" origin_cells "${origin}")
  list(GET origin_cells 0 kind)
  list(GET origin_cells 1 package)
  set(version "")
  if(kind STREQUAL "source")
    get_filename_component(doc "${copyright}" DIRECTORY)
    if(EXISTS "${doc}/version")
      file(STRINGS "${doc}/version" version LIMIT_COUNT 1)
    endif()
  else()
    execute_process(COMMAND dpkg-query -W -f=\${Version}\\n ${package}
                    OUTPUT_VARIABLE version RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0)
      # A package installed for several architectures is listed once for each.
      string(REGEX REPLACE "\n.*" "" version "${version}")
    else()
      set(version "")
    endif()
  endif()
  if(version STREQUAL "")
    set(${out_var} "" PARENT_SCOPE)
  elseif(kind STREQUAL "source")
    set(${out_var} "the source package ${package} ${version}" PARENT_SCOPE)
  else()
    set(${out_var} "the package ${package} ${version}" PARENT_SCOPE)
  endif()
endfunction()

# zor_notice_inputs(ENTRIES OUT_VAR): the files the notices are made from, so that they are made
# again when a package changes: each copyright file, the version file win-deps.sh keeps beside a
# source package's, and dpkg's list of an installed package's files, which dpkg writes anew at
# every install of the package.
function(zor_notice_inputs entries out_var)
  set(inputs "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" cells "${entry}")
    list(GET cells 2 copyright)
    list(GET cells 3 origin)
    list(APPEND inputs "${copyright}")
    string(REPLACE " " ";" origin_cells "${origin}")
    list(GET origin_cells 0 kind)
    list(GET origin_cells 1 package)
    if(kind STREQUAL "source")
      # One not yet written comes with a new copyright file, which is an input already.
      get_filename_component(doc "${copyright}" DIRECTORY)
      if(EXISTS "${doc}/version")
        list(APPEND inputs "${doc}/version")
      endif()
    else()
      file(GLOB lists /var/lib/dpkg/info/${package}.list /var/lib/dpkg/info/${package}:*.list)
      list(APPEND inputs ${lists})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES inputs)
  set(${out_var} "${inputs}" PARENT_SCOPE)
endfunction()

# What is the project's own and needs no notice: its archives (in the build folder), the files
# the program embeds (in the checkout, or made in the build folder from the project's own
# sources) and the payload's entries besides the notices and dosbox/. Nothing else in the build
# folder is taken as the project's: an archive built there from others' sources is claimed by
# its library above.
set(ZOR_OWN_ARCHIVES
  src/platform/libzor_platform.a src/core/libzor_core.a src/look/libzor_look.a src/game/libzor_game.a
  src/update/libzor_update.a src/app/libzor_app.a src/ui/libzor_ui.a src/ui/libzor_window.a
  src/main/libzor_payload_blob.a)
set(ZOR_OWN_ASSETS src/look/assets/hall0.txt src/look/assets/hall1.txt src/look/assets/hall2.txt
                   src/look/assets/hall3.txt src/main/zor-ascendra.manifest)
# The icon group, packed from the window icon's pixels (src/core/assets).
set(ZOR_OWN_BUILT_ASSETS src/main/zor-ascendra.ico)
# The game's DOS programs, built from dos/.
set(ZOR_OWN_PAYLOAD_ENTRIES files/ files/ZOR.COM files/ZORSETUP.COM files/HALL.DAX)

# The file name of the notices, in the payload beside dosbox/ and files/ and in a release
# beside the program.
set(ZOR_NOTICES_NAME "NOTICES.txt")
