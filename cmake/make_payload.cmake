# Builds the runtime archive: dosbox/ from a DOSBox Staging release folder (optional), then
# files/ with the three DOS programs, then the notices file (optional) beside them. Writes the
# archive and a header with its id.
# Inputs: DOSBOX_DIR, FILES_DIR, STAGE, OUTPUT, ID_HEADER, ZIP, NOTICES, and KEY_FILES: the entries the
# launcher takes from the unpacked payload, separated by commas. An archive without one of them
# is refused: the launcher would unpack it again at every start.
set(stage "${STAGE}")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/files")
set(entries "")
if(DOSBOX_DIR)
  if(NOT EXISTS "${DOSBOX_DIR}")
    message(FATAL_ERROR "DOSBox folder ${DOSBOX_DIR} does not exist")
  endif()
  file(COPY "${DOSBOX_DIR}/" DESTINATION "${stage}/dosbox")
  file(GLOB_RECURSE dosbox_all LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/dosbox/*")
  list(SORT dosbox_all)
  list(APPEND entries "dosbox/")
  foreach(p IN LISTS dosbox_all)
    if(IS_DIRECTORY "${stage}/${p}")
      list(APPEND entries "${p}/")
    else()
      list(APPEND entries "${p}")
    endif()
  endforeach()
endif()
list(APPEND entries "files/")
foreach(name ZORSETUP.COM ZOR.COM HALL.DAX)
  if(NOT EXISTS "${FILES_DIR}/${name}")
    message(FATAL_ERROR "${FILES_DIR}/${name} is missing")
  endif()
  file(COPY "${FILES_DIR}/${name}" DESTINATION "${stage}/files")
  list(APPEND entries "files/${name}")
endforeach()
if(NOTICES)
  get_filename_component(notices_name "${NOTICES}" NAME)
  file(COPY "${NOTICES}" DESTINATION "${stage}")
  list(APPEND entries "${notices_name}")
endif()
# Fixed times and modes so that the same inputs give the same archive, and so the same id, on
# any machine: a time of the commit would change the id, and every player would unpack it all
# again, with each release. Modes whatever the umask was (executables stay executable). Symbolic
# links (the Linux build's lib/libiir.so.1) get the time themselves (-h) and travel as links (zip -y).
file(GLOB_RECURSE all_staged LIST_DIRECTORIES true "${stage}/*")
execute_process(COMMAND chmod -R u=rwX,go=rX "${stage}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND env TZ=UTC touch -h -d "2000-01-01 00:00:00" ${all_staged} COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "," ";" key_files "${KEY_FILES}")
foreach(key IN LISTS key_files)
  list(FIND entries "${key}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The payload would not hold ${key}, which the launcher looks for at every start "
                        "(DOSBox folder: \"${DOSBOX_DIR}\")")
  endif()
endforeach()
list(JOIN entries "\n" entry_list)
file(WRITE "${stage}.list" "${entry_list}\n")
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND sh -c "TZ=UTC \"${ZIP}\" -q -X -y -9 \"${OUTPUT}\" -@ < \"${stage}.list\""
  WORKING_DIRECTORY "${stage}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "zip failed (${rc})")
endif()
file(MD5 "${OUTPUT}" digest)
string(SUBSTRING "${digest}" 0 12 id)
file(WRITE "${ID_HEADER}.new" "#pragma once\n#include <string_view>\nnamespace zor {\ninline constexpr std::string_view PAYLOAD_ID = \"${id}\";\n}  // namespace zor\n")
file(COPY_FILE "${ID_HEADER}.new" "${ID_HEADER}" ONLY_IF_DIFFERENT)
message(STATUS "payload ${OUTPUT}: id ${id}")
