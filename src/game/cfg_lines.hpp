#pragma once
// The lines of the DOS-side configuration files (GAME.CFG, ZOR.CFG) and the white space around
// the values the launcher reads there. Lines are bytes in whatever code page wrote them.
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// Without white space at either end: ASCII white space and the other Unicode White_Space
// characters in their UTF-8 form (no-break space, ideographic space...). Bytes that are not
// UTF-8 are never taken for white space.
std::string_view trim_white_space(std::string_view text);

// A line ends at LF; one CR before it goes too; a final LF starts no empty line.
std::vector<std::string> split_lines(std::string_view text);

// Every line ended by CR LF.
std::string join_dos_lines(const std::vector<std::string>& lines);

}  // namespace zor
