# cmake -DPROGRAM=zor-ascendra.exe -P check_windowed_program.cmake
# The launcher's program file must be a windowed (GUI subsystem) 64-bit program with resources.
file(READ ${PROGRAM} dos_header OFFSET 60 LIMIT 4 HEX)
string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" pe_offset_hex ${dos_header})
math(EXPR pe_offset "0x${pe_offset_hex}")
# Signature (4 bytes) and file header (20 bytes), then the optional header.
math(EXPR optional "${pe_offset} + 24")
file(READ ${PROGRAM} magic OFFSET ${optional} LIMIT 2 HEX)
if(NOT magic STREQUAL "0b02")
  message(FATAL_ERROR "not a 64-bit program file (optional header magic ${magic})")
endif()
math(EXPR subsystem_at "${optional} + 68")
file(READ ${PROGRAM} subsystem OFFSET ${subsystem_at} LIMIT 2 HEX)
if(NOT subsystem STREQUAL "0200")
  message(FATAL_ERROR "subsystem is ${subsystem}, not 0200 (windowed)")
endif()
# Data directory 2, the resources: its size is the second 4 bytes.
math(EXPR resources_at "${optional} + 112 + 2 * 8 + 4")
file(READ ${PROGRAM} resources OFFSET ${resources_at} LIMIT 4 HEX)
if(resources STREQUAL "00000000")
  message(FATAL_ERROR "the program file carries no resources")
endif()
message(STATUS "windowed program with resources")
