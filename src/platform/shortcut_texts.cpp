#include "platform/shortcut_texts.hpp"

#include <fmt/format.h>


namespace zor::platform {
namespace {

// One UTF-8 character starting at `at` (the text is valid UTF-8: it comes from display()).
std::string_view character_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.substr(at, length);
}

bool is_single_quote(std::string_view ch) {
  return ch == "'" || ch == "\u2018" || ch == "\u2019" || ch == "\u201A" || ch == "\u201B";
}

// Escapes of a string value in a desktop entry; the entry's reader undoes them first.
std::string desktop_string(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// One Exec argument in double quotes: inside them '"', '`', '$' and '\' take a backslash, and
// '%' is written "%%" since a single one starts a field code.
std::string desktop_exec_argument(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return desktop_string(quoted);
}

}  // namespace

std::string powershell_string(const Path& path) {
  const std::string text = display(path);
  std::string out = "'";
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view ch = character_at(text, at);
    out += ch;
    if (is_single_quote(ch)) out += ch;
    at += ch.size();
  }
  out += "'";
  return out;
}

std::string shortcut_script(const std::vector<Path>& shortcuts,
                            const Path& installed_program,
                            const Path& data_dir) {
  std::string script = "$w = New-Object -ComObject WScript.Shell;";
  for (const auto& shortcut : shortcuts)
    script += fmt::format(
        "$s = $w.CreateShortcut({}); $s.TargetPath = {}; $s.WorkingDirectory = {}; $s.Save();",
        powershell_string(shortcut), powershell_string(installed_program),
        powershell_string(data_dir));
  return script;
}

std::string desktop_entry(const Path& installed_program, const Path& data_dir, const AppNames& names) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Exec={} %f\n"
      "Path={}\n"
      "Icon={}\n"
      "StartupWMClass={}\n"
      "Terminal=false\n"
      "Categories=Game;\n",
      names.name, desktop_exec_argument(display(installed_program)), desktop_string(display(data_dir)),
      names.id, names.id);
}

}  // namespace zor::platform
