# The Windows program file: a windowed program (no console) carrying a version resource, the
# icon group made from the window icon at build time and the manifest that makes it aware of
# each monitor's scale. Included by CMakeLists.txt after the
# zor_ascendra target.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

set_target_properties(zor_ascendra PROPERTIES WIN32_EXECUTABLE ON)

# The icon packer runs on the build machine: a cross build makes it in a host build of its own.
set(icon_group_file ${CMAKE_CURRENT_BINARY_DIR}/zor-ascendra.ico)
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(icon_pack_dir ${CMAKE_BINARY_DIR}/host-tools/icon-pack)
  # Through the same compiler cache as the rest (the launcher is a list, hence the separator).
  string(REPLACE ";" "|" icon_pack_launcher "${ZOR_COMPILER_LAUNCHER}")
  ExternalProject_Add(zor_icon_pack_host
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/icon-pack
    BINARY_DIR ${icon_pack_dir}
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER=${icon_pack_launcher}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${icon_pack_dir}/zor-icon-pack)
  set(icon_pack_program ${icon_pack_dir}/zor-icon-pack)
  set(icon_pack_target zor_icon_pack_host)
else()
  set(icon_pack_program $<TARGET_FILE:zor_icon_pack>)
  set(icon_pack_target zor_icon_pack)
endif()
add_custom_command(
  OUTPUT ${icon_group_file}
  COMMAND ${icon_pack_program} ${icon_group_file}
  DEPENDS ${icon_pack_target} ${PROJECT_SOURCE_DIR}/src/core/assets/window_icon_pixels.inc
  COMMENT "Making the program file's icon group")

# Four numbers: the version's own, padded with zeros (a suffix such as "-rc1" has no place here).
string(REGEX REPLACE "-.*" "" version_numbers "${ZOR_VERSION}")
string(REPLACE "." ";" version_numbers "${version_numbers}")
list(APPEND version_numbers 0 0 0 0)
list(SUBLIST version_numbers 0 4 version_numbers)
list(JOIN version_numbers "," ZOR_VERSION_COMMAS)
set(program_manifest ${CMAKE_CURRENT_SOURCE_DIR}/zor-ascendra.manifest)
configure_file(program_file.rc.in ${CMAKE_CURRENT_BINARY_DIR}/program_file.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/program_file.rc
                            PROPERTIES OBJECT_DEPENDS "${icon_group_file};${program_manifest}")
# An object library, so a test program can carry the same resources and read them back.
add_library(zor_program_file OBJECT ${CMAKE_CURRENT_BINARY_DIR}/program_file.rc)
target_link_libraries(zor_ascendra PRIVATE zor_program_file)
