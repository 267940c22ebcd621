# Writes the notices of what the program carries: the Debian copyright file of every library
# linked into it and of every font embedded in it (cmake/ZorNotices.cmake), each named by its
# Debian package and version, DOSBox Staging's licence with the release it is and where its source
# is, and the texts of the licences those files name in /usr/share/common-licenses, which a
# player's machine does not have. No folder of the build machine goes into the file: the payload
# carries it, so the program would change with the folder the libraries were found in.
# Inputs: PLATFORM (windows or linux), WIN_PREFIX, OUTPUT, DOSBOX_DIR (may be empty),
# DOSBOX_SOURCE (which Staging release and where its source is).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ZorNotices.cmake)
zor_notice_libraries("${PLATFORM}" "${WIN_PREFIX}" libraries)

set(rule "================================================================================")
set(names "")
set(font_names "")
set(body "")
set(common "")
# Adds the common licences the text in the variable named text_var refers to.
function(take_common text_var)
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" referred "${${text_var}}")
  set(common ${common} ${referred} PARENT_SCOPE)
endfunction()
foreach(entry IN LISTS libraries)
  string(REPLACE "|" ";" cells "${entry}")
  list(GET cells 0 name)
  list(GET cells 2 copyright)
  list(GET cells 4 kind)
  if(NOT EXISTS "${copyright}")
    message(FATAL_ERROR "No copyright file for ${name}: ${copyright} is missing (scripts/setup.sh installs it)")
  endif()
  zor_notice_origin("${entry}" origin)
  if(origin STREQUAL "")
    message(FATAL_ERROR "No version known for ${name}'s Debian package (${entry}): install it, or run "
                        "scripts/win-deps.sh, which keeps the version beside ${copyright}")
  endif()
  file(READ "${copyright}" text)
  take_common(text)
  if(kind STREQUAL "font")
    list(APPEND font_names "${name}")
  else()
    list(APPEND names "${name}")
  endif()
  string(APPEND body "${rule}\n${name}\n(Debian's copyright file of ${origin})\n${rule}\n\n${text}\n")
endforeach()

set(dosbox_part "")
if(DOSBOX_DIR)
  set(licence "")
  foreach(candidate LICENSE.txt LICENSE COPYING COPYING.txt doc/LICENSE doc/LICENSE.txt doc/COPYING)
    if(EXISTS "${DOSBOX_DIR}/${candidate}" AND NOT IS_DIRECTORY "${DOSBOX_DIR}/${candidate}")
      set(licence "${candidate}")
      break()
    endif()
  endforeach()
  if(licence STREQUAL "")
    message(FATAL_ERROR "The DOSBox folder ${DOSBOX_DIR} holds no licence text (LICENSE.txt, doc/LICENSE)")
  endif()
  if(DOSBOX_SOURCE STREQUAL "")
    set(DOSBOX_SOURCE "not stated (a development build)")
  endif()
  file(READ "${DOSBOX_DIR}/${licence}" text)
  take_common(text)
  string(APPEND dosbox_part
    "${rule}\nDOSBox Staging (the folder dosbox/)\n${rule}\n\n"
    "DOSBox Staging is free software under the GNU General Public License, version 2 or later.\n"
    "The release carried here, and where its source is: ${DOSBOX_SOURCE}\n"
    "Its licence (dosbox/${licence}) follows; the notices of the libraries in it are in dosbox/.\n\n"
    "${text}\n")
endif()

set(common_part "")
list(REMOVE_DUPLICATES common)
list(SORT common)
foreach(path IN LISTS common)
  if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
    file(READ "${path}" text)
    string(APPEND common_part "${rule}\nThe licence text named above as ${path}\n${rule}\n\n${text}\n")
  endif()
endforeach()

list(JOIN names ", " name_list)
list(JOIN font_names ", " font_list)
string(CONCAT head "Notices of what ZOR Ascendra carries\n\n"
       "The program is built with: ${name_list}.\n"
       "It carries the fonts: ${font_list}.\n"
       "Each one's copyright and licence follow as Debian ships them")
if(DOSBOX_DIR)
  string(APPEND head "; then DOSBox Staging's")
endif()
string(APPEND head "; then the licence texts they name.\n\n")
file(WRITE "${OUTPUT}.new" "${head}${body}${dosbox_part}${common_part}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
