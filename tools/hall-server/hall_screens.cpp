/*
 * Builds the Hall's screens as strings of text and terminal commands, without sending anything or
 * keeping state. Full screens start with title(), which clears the display, while error_line() and
 * notice_line() add to what is already shown. The helpers set the colour back to grey after
 * coloured text, so later text can rely on it.
 */
#include "hall_screens.hpp"

#include <fmt/format.h>

#include <array>

#include "hall_protocol.hpp"

namespace zor::hall {

namespace {

constexpr unsigned char GOLD = 0x0E, CYAN = 0x0B, GREEN = 0x0A, WHITE = 0x0F, GREY = 0x07, RED = 0x0C;

struct HallKey {
  std::string_view key;
  std::string_view action;
};

// The menu, the help screen and the placeholder titles all read this table, so a change here shows
// in each of them. It only describes the keys; acting on them is up to the caller.
constexpr std::array<HallKey, 11> HALL_KEYS = {{
    {"P", "Enter the realms (choose an adventurer and play)"},
    {"W", "Who's online"},
    {"L", "Letters"},
    {"T", "Wayward Blade Tavern (chat)"},
    {"B", "The General Board"},
    {"G", "Guilds"},
    {"H", "Hall of Fame"},
    {"N", "News of the Realm"},
    {"Q", "Leave Duskmere (closes the game window)"},
    {"F1", "Help"},
    {"Esc", "Back"},
}};

std::string title(std::string_view text) {
  return fmt::format("{}{}{}{}{}{}", CLEAR, colour(GOLD), text, colour(GREY), CRLF, CRLF);
}

std::string footer() {
  return fmt::format("{}{}Esc: back to the Hall    Q: leave Duskmere{}", CRLF, colour(CYAN), colour(GREY));
}

std::string key_lines() {
  std::string out;
  for (const auto& k : HALL_KEYS) {
    // The key is padded to four columns so the actions line up. The colour commands stay outside
    // the padded field, where their bytes would otherwise count as width.
    out += fmt::format("  {}{:<4}{} {}{}", colour(WHITE), k.key, colour(GREY), k.action, CRLF);
  }
  return out;
}

}  // namespace

std::string greeting_screen() {
  return title("The Adventurers' Hall of Duskmere") +
         fmt::format("{}(development server){}{}", colour(0x08), colour(GREY), CRLF);
}

std::string menu_screen(std::string_view name) {
  return title("The Adventurers' Hall of Duskmere") +
         fmt::format("Hail, {}{}{}! What will you do?{}{}", colour(WHITE), name, colour(GREY), CRLF, CRLF) +
         key_lines() + fmt::format("{}Your choice: ", CRLF);
}

std::string help_screen() { return title("Help: keys in the Hall") + key_lines() + footer(); }

std::string who_screen(const std::vector<std::string>& names) {
  std::string out = title("Who's online");
  for (const auto& n : names) out += fmt::format("  {}{}", n, CRLF);
  out += fmt::format("{}{} in the Hall.{}", CRLF, names.size(), CRLF);
  return out + footer();
}

// CR is dropped and LF becomes CR LF, so files with either line ending look the same: "a\r\nb" and
// "a\nb" give equal output.
std::string news_screen(std::string_view text) {
  std::string out = title("News of the Realm");
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += CRLF;
    } else if (c != ESC && c != CLEAR) {  // the file's bytes are text, never commands
      out += c;
    }
  }
  return out + std::string(CRLF) + footer();
}

std::string placeholder_screen(char key) {
  for (const auto& k : HALL_KEYS) {
    // The length check keeps 'F' and 'E' from matching "F1" and "Esc". Letters are compared as
    // they are, so 'w' finds nothing while 'W' does.
    if (k.key.size() == 1 && k.key[0] == key) {
      return title(k.action) +
             fmt::format("This development Hall has nothing here yet.{}", CRLF) + footer();
    }
  }
  // An empty string tells the caller that the key is not in the table.
  return {};
}

std::string error_line(std::string_view text) {
  // The leading line break moves the message off a prompt such as "Your choice: ", which leaves
  // the cursor on its line.
  return fmt::format("{}{}{}{}{}", CRLF, colour(RED), text, colour(GREY), CRLF);
}

std::string notice_line(std::string_view text) {
  return fmt::format("{}{}{}{}{}", CRLF, colour(GREEN), text, colour(GREY), CRLF);
}

}  // namespace zor::hall
