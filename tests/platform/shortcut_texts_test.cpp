#include <gtest/gtest.h>

#include "core/build_constants.hpp"
#include "platform/shortcut_texts.hpp"
#include "platform/helper_programs.hpp"
#include "platform/posix/captured_run.hpp"
#include "support/temp_dir.hpp"

namespace zor::platform {
namespace {

constexpr AppNames NAMES{APP_NAME, APP_ID};

// Reads the single-quoted string starting at `at` the way PowerShell does: any of the five
// single-quote characters ends it unless the next character is one too, in which case the
// pair stands for the second one.
std::string read_powershell_string(std::string_view text, std::size_t& at) {
  const auto quote_length = [&](std::size_t i) -> std::size_t {
    if (i >= text.size()) return 0;
    if (text[i] == '\'') return 1;
    for (const std::string_view q : {"\u2018", "\u2019", "\u201A", "\u201B"})
      if (text.substr(i, q.size()) == q) return q.size();
    return 0;
  };
  std::string out;
  std::size_t q = quote_length(at);
  EXPECT_GT(q, 0u) << "no string at " << at << " in " << text;
  at += q;
  while (at < text.size()) {
    if (const std::size_t first = quote_length(at); first > 0) {
      const std::size_t second = quote_length(at + first);
      if (second == 0) {
        at += first;
        return out;
      }
      out += text.substr(at + first, second);
      at += first + second;
    } else {
      out += text[at++];
    }
  }
  ADD_FAILURE() << "unterminated string in " << text;
  return out;
}

// Undoes the escapes of a desktop entry's string value.
std::string read_entry_string(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char c = value[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
  }
  return out;
}

// Reads an Exec value that must be one double-quoted argument followed by the field code
// " %f" alone, and gives back that argument.
std::string read_exec_program(std::string_view value) {
  const std::string line = read_entry_string(value);
  if (line.size() < 5 || !line.starts_with('"') || !line.ends_with("\" %f")) {
    ADD_FAILURE() << "not one quoted program and %f: " << line;
    return {};
  }
  const std::string_view quoted = std::string_view(line).substr(1, line.size() - 5);
  std::string arg;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"' || c == '`' || c == '$') ADD_FAILURE() << "unescaped " << c << " in " << line;
    if (c == '\\') c = quoted[++i];
    if (c == '%') {
      EXPECT_EQ(quoted[i + 1], '%') << "field code in " << line;
      ++i;
    }
    arg += c;
  }
  return arg;
}

std::string entry_value(const std::string& entry, std::string_view key) {
  const std::string prefix = "\n" + std::string(key) + "=";
  const auto start = entry.find(prefix);
  if (start == std::string::npos) return "<missing " + std::string(key) + ">";
  const auto from = start + prefix.size();
  return entry.substr(from, entry.find('\n', from) - from);
}

const char* const TRICKY_NAMES[] = {
    "plain",
    "with spaces",
    "O'Brien's games",
    "typographic \u2018one\u2019 \u201Atwo\u201B",
    "double \u201Cquotes\u201D stay",
    "100% ^caret & amp $env:TEMP $(Get-Item x) `tick`",
    "back\\slash and \"quote\"",
    "Spi\u00EBle \u30B2\u30FC\u30E0 \U0001F3AE",
    "tab\tand\nline",
};

TEST(ShortcutTexts, PowerShellStringsGiveBackEveryPathUnchanged) {
  for (const char* name : TRICKY_NAMES) {
#ifdef _WIN32
    // Windows names cannot hold these; the other cases still run.
    if (std::string_view(name).find_first_of("\"\t\n") != std::string_view::npos) continue;
#endif
    const auto path = path_from_utf8(name);
    const std::string quoted = powershell_string(path);
    std::size_t at = 0;
    EXPECT_EQ(read_powershell_string(quoted, at), name);
    EXPECT_EQ(at, quoted.size()) << quoted;
  }
}

TEST(ShortcutTexts, PowerShellStringShowsBrokenNamesWithReplacementCharacter) {
#ifdef _WIN32
  const Path broken(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b'});
#else
  const Path broken("a\xFF" "b");
#endif
  EXPECT_EQ(powershell_string(broken), "'a\uFFFDb'");
}

TEST(ShortcutTexts, ScriptWritesEachShortcutInOrder) {
  const auto installed = path_from_utf8("C:/Data/ZOR Ascendra.exe");
  const auto data = path_from_utf8("C:/Data");
  EXPECT_EQ(shortcut_script({}, installed, data), "$w = New-Object -ComObject WScript.Shell;");
  EXPECT_EQ(shortcut_script({path_from_utf8("D/a.lnk"), path_from_utf8("S/b.lnk")}, installed, data),
            "$w = New-Object -ComObject WScript.Shell;"
            "$s = $w.CreateShortcut('D/a.lnk'); $s.TargetPath = 'C:/Data/ZOR Ascendra.exe'; "
            "$s.WorkingDirectory = 'C:/Data'; $s.Save();"
            "$s = $w.CreateShortcut('S/b.lnk'); $s.TargetPath = 'C:/Data/ZOR Ascendra.exe'; "
            "$s.WorkingDirectory = 'C:/Data'; $s.Save();");

  // Every string of a script built from awkward paths reads back as the path it came from.
  const auto odd = path_from_utf8("C:/O'Brien \u2019s/100% & ^x");
  const std::string script = shortcut_script({odd / "a.lnk", odd / "b.lnk"}, odd / "p.exe", odd);
  std::vector<std::string> strings;
  std::size_t at = 0;
  for (int shortcut = 0; shortcut < 2; ++shortcut) {
    for (const std::string_view before : {"CreateShortcut(", "TargetPath = ", "WorkingDirectory = "}) {
      at = script.find(before, at);
      ASSERT_NE(at, std::string::npos) << script;
      at += before.size();
      strings.push_back(read_powershell_string(script, at));
    }
  }
  const std::vector<std::string> expected{
      display(odd / "a.lnk"), display(odd / "p.exe"), display(odd),
      display(odd / "b.lnk"), display(odd / "p.exe"), display(odd)};
  EXPECT_EQ(strings, expected) << script;
}

TEST(ShortcutTexts, DesktopEntryQuotesProgramAndFolderForItsReader) {
  for (const char* name : TRICKY_NAMES) {
    const auto folder = path_from_utf8(std::string("/home/p/") + name);
    const auto program = folder / "ZOR Ascendra";
    const std::string entry = desktop_entry(program, folder, NAMES);
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\nName=Grimholt Ascendra\n"))
        << entry;
    EXPECT_EQ(read_exec_program(entry_value(entry, "Exec")), display(program)) << entry;
    EXPECT_EQ(read_entry_string(entry_value(entry, "Path")), display(folder)) << entry;
    // Nine lines: an escaped line break must not start a line of its own.
    EXPECT_EQ(std::count(entry.begin(), entry.end(), '\n'), 9) << entry;
  }
  const std::string entry = desktop_entry(path_from_utf8("/a b/100%"), path_from_utf8("/a b"), NAMES);
  EXPECT_EQ(entry_value(entry, "Exec"), "\"/a b/100%%\" %f");
  // The icon theme's name for the window icon, and the class the window is given.
  EXPECT_EQ(entry_value(entry, "Icon"), "zor-ascendra");
  EXPECT_EQ(entry_value(entry, "StartupWMClass"), "zor-ascendra");
}

#ifndef _WIN32
// The desktop's own checker reads the entry as menus do, Exec quoting included.
TEST(ShortcutTexts, DesktopEntryPassesTheDesktopFileValidator) {
  const auto validator = find_program("desktop-file-validate");
  if (!validator) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
  test::TempDir dir{"entry"};
  const auto file = dir / "Grimholt Ascendra.desktop";
  for (const char* name : TRICKY_NAMES) {
    const auto folder = path_from_utf8(std::string("/home/p/") + name);
    test::write(file, desktop_entry(folder / "ZOR Ascendra", folder, NAMES));
    const auto run = run_and_capture(*validator, {file.native()});
    ASSERT_TRUE(run) << run.error();
    // It exits 0 for hints and warnings too; those are faults of the entry all the same.
    EXPECT_EQ(run->exit_code, 0) << name << "\n" << run->output;
    EXPECT_EQ(run->output, "") << name;
  }
}
#endif

}  // namespace
}  // namespace zor::platform
