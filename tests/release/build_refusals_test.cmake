# What a build for players refuses, run as a CMake script: the game server a development build
# left in the cache, and a payload without the files the launcher looks for at every start.
# Inputs: SOURCE_DIR (the checkout), WORK_DIR (emptied), ZIP.
cmake_minimum_required(VERSION 3.25)
include(${SOURCE_DIR}/cmake/ZorGameServer.cmake)
set(failures 0)
macro(failed text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# address | refused
foreach(case
    "127.0.0.1:5000|yes" "127.8.0.1:6000|yes" "localhost:5000|yes" "LocalHost.:5000|yes"
    "[::1]:5000|yes" "::1|yes" "0.0.0.0:5000|yes" " :5000|yes" "|yes"
    "hall.zorascendra.net:5000|no" "play.example.net|no" "128.0.0.1:5000|no" "[2001:db8::1]:5000|no"
    "localhost.example.net:5000|no")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 address)
  list(GET parts 1 refused)
  zor_game_server_refusal("${address}" why)
  if(refused STREQUAL "yes" AND NOT why)
    failed("\"${address}\" was accepted")
  elseif(refused STREQUAL "no" AND why)
    failed("\"${address}\" was refused: ${why}")
  endif()
endforeach()

# A DOSBox release folder whose program has another name than the launcher looks for.
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${WORK_DIR}/dosbox/dosbox-staging.exe" "program")
foreach(name ZOR.COM ZORSETUP.COM HALL.DAX)
  file(WRITE "${WORK_DIR}/files/${name}" "${name}")
endforeach()
function(make_payload result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DDOSBOX_DIR=${WORK_DIR}/dosbox -DFILES_DIR=${WORK_DIR}/files
            -DSTAGE=${WORK_DIR}/stage -DOUTPUT=${WORK_DIR}/payload.zip -DID_HEADER=${WORK_DIR}/payload_id.hpp
            -DZIP=${ZIP} -DKEY_FILES=files/ZOR.COM,files/ZORSETUP.COM,files/HALL.DAX,dosbox/dosbox.exe
            -P ${SOURCE_DIR}/cmake/make_payload.cmake
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result_var} "${rc}" PARENT_SCOPE)
  set(${output_var} "${out}" PARENT_SCOPE)
endfunction()
make_payload(rc out)
if(rc EQUAL 0 OR NOT out MATCHES "would not hold dosbox/dosbox.exe")
  failed("a payload without dosbox/dosbox.exe was made (${rc}): ${out}")
endif()
file(RENAME "${WORK_DIR}/dosbox/dosbox-staging.exe" "${WORK_DIR}/dosbox/dosbox.exe")
make_payload(rc out)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK_DIR}/payload.zip")
  failed("a payload with its key files was refused (${rc}): ${out}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the build's refusals did not hold")
endif()
