// The launcher's shortcut script, run by the PowerShell stand-in on the system's WScript.Shell
// object, and the shortcuts it writes read back through the shell's link object. Then what
// the stand-in refuses: a script it cannot run in full must never pass.
#include <gtest/gtest.h>

#include <set>

#include "platform/helper_programs.hpp"
#include "platform/shortcut_texts.hpp"
#include "support/shortcut_file.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;
using platform::Path;

int run_standin(const std::vector<platform::OsString>& args) {
  const auto code = platform::run_and_wait(test::sibling_program("powershell-standin/powershell"), args);
  EXPECT_TRUE(code) << code.error();
  return code.value_or(-1);
}

// As the launcher starts PowerShell.
int run_script(const std::string& script) {
  return run_standin({L"-NoProfile", L"-NonInteractive", L"-Command", platform::os_from_utf8(script)});
}

std::set<std::string> files_in(const Path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(platform::display(entry.path().filename()));
  return names;
}

// Quotes of both kinds, '$' and '`' that a double-quoted string would expand, and the
// separators of statements and commands: each place of the script takes them literally.
TEST(ShortcutScript, EveryShortcutLeadsToTheProgramWithTheDataFolderAsItsWorkingFolder) {
  for (const std::string name : {"D\u00E4t\u00E4 O'Brien", "it\u2019s \u2018quoted\u2019 \u201Alow\u201B ''",
                                 "$env:TEMP `n $(exit 3) @a; b & c", "\u30B2\u30FC\u30E0"}) {
    test::TempDir dir{"script"};
    // The user's own folders may hold such names as well as the data folder.
    const Path root = dir / name;
    const Path data = root / "data";
    const std::vector<Path> shortcuts{root / "Desktop/Grimholt Ascendra.lnk",
                                      root / "Start Menu/Programs/Grimholt Ascendra.lnk"};
    for (const auto& shortcut : shortcuts) fs::create_directories(shortcut.parent_path());
    // The second run overwrites the shortcuts of the first.
    for (const std::string program_name : {"old.exe", "ZOR Ascendra.exe"}) {
      const Path program = data / program_name;
      test::write(program, "a program");
      ASSERT_EQ(run_script(platform::shortcut_script(shortcuts, program, data)), 0) << name;
      for (const auto& shortcut : shortcuts) {
        const auto read = test::read_shortcut(shortcut);
        ASSERT_TRUE(read) << platform::display(shortcut) << ": " << read.error();
        EXPECT_EQ(platform::display_os(read->target), platform::display(program));
        EXPECT_EQ(platform::display_os(read->working_dir), platform::display(data));
      }
    }
  }
}

TEST(PowerShellStandIn, RunsNothingItDoesNotUnderstandAndExitsAsPowerShellDoes) {
  test::TempDir dir{"standin"};
  const Path program = dir / "program.exe";
  test::write(program, "a program");
  fs::create_directory(dir / "links");
  const auto quoted = [&](const Path& path) { return platform::powershell_string(path); };
  const std::string shell = "$w = New-Object -ComObject WScript.Shell;";
  const auto shortcut = [&](const Path& file) {
    return "$s = $w.CreateShortcut(" + quoted(file) + "); $s.TargetPath = " + quoted(program) + "; $s.Save();";
  };
  const std::string good = shortcut(dir / "links/good.lnk");
  const std::string unsaveable = shortcut(dir / "no such folder/lost.lnk");
  const std::vector<platform::OsString> launcher_options{L"-NoProfile", L"-NonInteractive", L"-Command"};
  const auto with = [](std::vector<platform::OsString> args, const std::string& script) {
    args.push_back(platform::os_from_utf8(script));
    return args;
  };

  struct Case {
    const char* what;
    std::vector<platform::OsString> args;
    int code;
    std::set<std::string> written;
  };
  const std::vector<Case> cases{
      {"the launcher's script for no shortcut", with(launcher_options, shell), 0, {}},
      {"a quote not doubled ends the string early",
       with(launcher_options, shell + "$s = $w.CreateShortcut('" + platform::display(dir / "links/it's.lnk") +
                                  "'); $s.Save();"),
       1, {}},
      {"a command it does not know, after statements it knows",
       with(launcher_options, shell + good + " Remove-Item " + quoted(dir / "links") + ";"), 1, {}},
      {"a property it does not know", with(launcher_options, shell + good + " $s.Description = 'x';"), 1, {}},
      {"a shortcut name Windows refuses",
       with(launcher_options, shell + "$s = $w.CreateShortcut(" + quoted(dir / "links/good.txt") + "); $s.Save();"),
       1, {}},
      {"a double-quoted string", with(launcher_options, shell + "$s = $w.CreateShortcut(\"x.lnk\");"), 1, {}},
      {"a method called with a blank before its parentheses",
       with(launcher_options, shell + "$s = $w.CreateShortcut(" + quoted(dir / "links/good.lnk") + "); $s.Save ();"),
       1, {}},
      {"an option the launcher does not give",
       with({L"-NoProfile", L"-ExecutionPolicy", L"Bypass", L"-Command"}, shell + good), 1, {}},
      {"no script", {L"-NoProfile", L"-NonInteractive"}, 1, {}},
      // A statement that fails when run does not stop the next, and only the last one's
      // outcome reaches the exit code.
      {"a failed Save followed by one that works", with(launcher_options, shell + unsaveable + good), 0, {"good.lnk"}},
      {"a failed Save at the end", with(launcher_options, shell + good + unsaveable), 1, {"good.lnk"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "links");
    fs::create_directory(dir / "links");
    EXPECT_EQ(run_standin(c.args), c.code) << c.what;
    EXPECT_EQ(files_in(dir / "links"), c.written) << c.what;
  }
}

}  // namespace
}  // namespace zor
