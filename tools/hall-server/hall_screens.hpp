#pragma once
// What the development Hall shows: simple screens in the screen stream of hall_protocol.hpp.
#include <string>
#include <string_view>
#include <vector>

namespace zor::hall {

std::string greeting_screen();
std::string menu_screen(std::string_view name);
std::string help_screen();
std::string who_screen(const std::vector<std::string>& names);
// The news file's text with its line ends made CR LF, or the reason it cannot be shown.
std::string news_screen(std::string_view text);
// P, L, T, B, G and H: a title and a line saying what the real Hall has there.
std::string placeholder_screen(char key);

std::string error_line(std::string_view text);
std::string notice_line(std::string_view text);

}  // namespace zor::hall
