# Whether a distribution build may carry this game server address: players dial it, so an
# address that only reaches the player's own machine is refused (a build folder configured first
# for development keeps its "127.0.0.1:5000" in the cache). Sets `result` to why, or empty.
function(zor_game_server_refusal server result)
  string(STRIP "${server}" address)
  if(address MATCHES "^\\[([^]]*)\\](:[0-9]*)?$")
    set(host "${CMAKE_MATCH_1}")
  elseif(address MATCHES "^([^:]*)(:[0-9]*)?$")
    set(host "${CMAKE_MATCH_1}")
  else()
    set(host "${address}")  # an IPv6 address without brackets
  endif()
  string(TOLOWER "${host}" host)
  string(REGEX REPLACE "\\.$" "" host "${host}")
  set(why "")
  if(host STREQUAL "")
    set(why "names no host")
  elseif(host STREQUAL "localhost" OR host MATCHES "\\.localhost$"
         OR host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$" OR host MATCHES "^::ffff:127\\."
         OR host STREQUAL "::1" OR host MATCHES "^(0:){7}0*1$"
         OR host STREQUAL "0.0.0.0" OR host STREQUAL "::")
    set(why "is the player's own machine")
  endif()
  set(${result} "${why}" PARENT_SCOPE)
endfunction()
