#pragma once
// Defined in a source the build generates (news_file.cpp.in), so the checkout's path reaches that
// small file alone and the rest of the server compiles the same in any checkout.
#include <string_view>

namespace zor::hall {

// news.txt beside the server's sources: the program's news file when --news is not given.
extern const std::string_view DEFAULT_NEWS_FILE;

}  // namespace zor::hall
