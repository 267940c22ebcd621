#pragma once
// The bytes between ZOR.COM and a Hall server (docs/hall-protocol.md). The server sends a
// screen stream: text in code page 437 with CR, LF, BS, TAB and FF (clear), ESC 'A' colour,
// ESC 'G' row col, and the commands below. The client sends keys: a character as its byte,
// a key without one as 0 and its scan code; answers to N, C and S are lines ending in CR.
#include <string>
#include <string_view>

namespace zor::hall {

inline constexpr char ESC = '\x1b';
inline constexpr char CLEAR = '\x0c';
inline constexpr std::string_view CRLF = "\r\n";

inline constexpr std::string_view ASK_NAME = "\x1bN";   // client answers with the name, CR
inline constexpr std::string_view CHALLENGE = "\x1b" "C";  // + 32 characters; answer: 64 hex, CR
inline constexpr std::string_view NEW_SECRET = "\x1bS";  // client answers with a new login key
inline constexpr std::string_view RESTART = "\x1bR";     // client ends with exit code 6
inline constexpr std::string_view LEAVE = "\x1bQ";       // client ends with exit code 0

inline constexpr std::size_t CHALLENGE_LEN = 32;
inline constexpr unsigned char KEY_ESC = 27;
inline constexpr unsigned char SCAN_F1 = 0x3B;

// Colours: ESC 'A' and a text attribute (background * 16 + foreground).
inline std::string colour(unsigned char attribute) { return std::string{ESC, 'A', static_cast<char>(attribute)}; }

}  // namespace zor::hall
