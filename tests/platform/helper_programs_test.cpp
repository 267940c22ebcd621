/*
 * Checks how the platform layer starts programs, looks them up on PATH and asks for a file or
 * folder through an outside chooser. Real child processes run in each area but the lookup: they
 * write the arguments they received to a file in a temporary folder, and the test compares that
 * file with what it expects. Environment variables steer both the children and the lookup, so they
 * must be set before the call under test. The chooser tests and the script helper are built only
 * off Windows.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/dialogs.hpp"
#include "platform/helper_programs.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

// regex_match needs the whole text to fit and '.' matches no line break, so a message that keeps
// the system's trailing newline fails.
const std::regex SYSTEM_ERROR_TEXT(R"(.+ \(os error \d+\))");

TEST(RunAndWait, PassesArgumentsUnchangedAndReturnsTheExitCode) {
  test::TempDir dir{"run"};
  const auto argdump = test::sibling_program("zor_argdump");
  const std::vector<std::string> args{"plain", "two words", "", "quote \" inside",
                                      "trailing backslash\\", "100% ^&|<> 'x'", "\u00E9\u30B2"};
  std::vector<platform::OsString> os_args;
  for (const auto& a : args) os_args.push_back(platform::os_from_utf8(a));
  {
    test::ScopedEnv out("ZOR_ARGDUMP_OUT", (dir / "args").native());
    const auto code = platform::run_and_wait(argdump, os_args);
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(*code, 0);
  }
  std::string expected;
  // One line per argument: the empty third argument must show up as a blank line, so a dropped or
  // split argument changes the file.
  for (const auto& a : args) expected += a + "\n";
  EXPECT_EQ(test::read(dir / "args"), expected);

  // Without its output variable the stand-in ends with 2.
  test::ScopedEnv no_out("ZOR_ARGDUMP_OUT", std::nullopt);
  // The fallback -1 keeps a program that failed to start from passing as one that ended with 2.
  EXPECT_EQ(platform::run_and_wait(argdump, {}).value_or(-1), 2);

  const auto missing = platform::run_and_wait(dir / "no such program", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::regex_match(missing.error(), SYSTEM_ERROR_TEXT)) << missing.error();
}

#ifdef _WIN32
TEST(FindProgram, FindsTheSystemsOwnProgramsAndNothingElse) {
  for (const char* name : {"cmd", "explorer", "powershell"}) {
    const auto found = platform::find_program(name);
    ASSERT_TRUE(found) << name << ": " << found.error();
    EXPECT_TRUE(found->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*found)) << platform::display(*found);
  }
  const auto missing = platform::find_program("zor-no-such-program");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::regex_match(missing.error(), SYSTEM_ERROR_TEXT)) << missing.error();
}
#else
void make_script(const platform::Path& path, std::string_view body) {
  // An empty body still leaves a valid script, since the interpreter line is always written.
  test::write(path, "#!/bin/sh\n" + std::string(body));
  fs::permissions(path, fs::perms::owner_all);
}

TEST(FindProgram, TakesTheFirstExecutableFileOnAbsolutePathEntries) {
  test::TempDir dir{"path"};
  make_script(dir / "relative/tool", "");
  test::write(dir / "not-executable/tool", "");
  fs::create_directories(dir / "folder/tool");
  make_script(dir / "first/tool", "");
  make_script(dir / "second/tool", "");
  const std::string entries = "relative:" + (dir / "not-executable").native() + ":" +
                              (dir / "folder").native() + ":" + (dir / "first").native() + ":" +
                              (dir / "second").native();
  test::ScopedEnv cwd_path("PATH", entries);
  // The relative entry would be found from the temporary folder; it must be skipped.
  const auto old_cwd = fs::current_path();
  fs::current_path(dir.path());
  const auto found = platform::find_program("tool");
  const auto missing = platform::find_program("other");
  // Restored before the assertions, because a failing ASSERT returns at once and would leave later
  // tests in the temporary folder.
  fs::current_path(old_cwd);
  ASSERT_TRUE(found) << found.error();
  // The earlier entries each fail one condition: relative is not absolute, not-executable/tool
  // lacks the execute bit, folder/tool is a directory. Of the two good ones, first precedes
  // second.
  EXPECT_EQ(*found, dir / "first/tool");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::regex_match(missing.error(), SYSTEM_ERROR_TEXT)) << missing.error();
}

// Stand-in choosers on PATH record their arguments and answer as told by the test, so the
// real command lines are checked without showing a dialog.
struct ChooserTest : ::testing::Test {
  // Must stay the first member: the two below build their values from it, and members are
  // initialized in declaration order.
  test::TempDir dir{"chooser"};
  // Replaces PATH instead of extending it, so a chooser installed on the machine cannot be found.
  test::ScopedEnv path{"PATH", (dir / "bin").native()};
  test::ScopedEnv args_file{"ZOR_CHOOSER_ARGS", (dir / "args").native()};

  void install(const char* name) {
    // '>' truncates the file on each run, so a test that opens two choosers reads only the latest
    // arguments. The exit code is 0 unless the test sets one.
    make_script(dir / "bin" / name,
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$ZOR_CHOOSER_ARGS\"\n"
                "printf '%s' \"$ZOR_CHOOSER_OUTPUT\"\n"
                "exit \"${ZOR_CHOOSER_EXIT:-0}\"\n");
  }
  std::string recorded_args() { return test::read(dir / "args"); }
};

TEST_F(ChooserTest, ZenityIsPreferredAndItsAnswerIsThePath) {
  install("zenity");
  install("kdialog");
  test::ScopedEnv output("ZOR_CHOOSER_OUTPUT", "/home/p/my games/Grimholt 2.22\n");
  const auto folder = platform::choose_folder("The folder with GAME.EXE");
  ASSERT_TRUE(folder) << folder.error();
  // The newline that ended the output is gone, while the spaces inside the path stay.
  EXPECT_EQ(*folder, platform::Path("/home/p/my games/Grimholt 2.22"));
  EXPECT_EQ(recorded_args(), "--file-selection\n--directory\n--title=The folder with GAME.EXE\n");

  const auto zip = platform::choose_zip_file();
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_EQ(recorded_args(), "--file-selection\n--file-filter=Zip file | *.zip *.ZIP\n");
}

TEST_F(ChooserTest, KdialogServesWhenZenityIsMissing) {
  install("kdialog");
  test::ScopedEnv output("ZOR_CHOOSER_OUTPUT", "/tmp/GRIM.ZIP\n");
  const auto zip = platform::choose_zip_file();
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_EQ(*zip, platform::Path("/tmp/GRIM.ZIP"));
  EXPECT_EQ(recorded_args(), "--getopenfilename\n.\n*.zip *.ZIP|Zip file\n");

  ASSERT_TRUE(platform::choose_folder("The folder with GAME.EXE"));
  EXPECT_EQ(recorded_args(), "--title\nThe folder with GAME.EXE\n--getexistingdirectory\n.\n");
}

TEST_F(ChooserTest, CancelGivesNothingAndOtherEndingsAMessage) {
  install("zenity");
  {
    test::ScopedEnv code("ZOR_CHOOSER_EXIT", "1");
    const auto cancelled = platform::choose_folder("t");
    ASSERT_TRUE(cancelled) << cancelled.error();
    // Cancelling is a success that holds no path, so the result has two layers: error or not, then
    // path or nothing.
    EXPECT_EQ(*cancelled, std::nullopt);
  }
  {
    // Ended well but chose nothing.
    const auto empty = platform::choose_zip_file();
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(*empty, std::nullopt);
  }
  test::ScopedEnv code("ZOR_CHOOSER_EXIT", "5");
  const auto failed = platform::choose_folder("t");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The file chooser zenity ended with code 5.");
}

TEST_F(ChooserTest, NeitherChooserInstalledIsSaid) {
  // No install call came first, so PATH names a folder without either chooser.
  for (const auto& result : {platform::choose_folder("t"), platform::choose_zip_file()}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Can't show a file chooser: neither zenity nor kdialog is installed.");
  }
}
#endif

}  // namespace
}  // namespace zor
