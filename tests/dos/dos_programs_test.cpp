// ZOR.COM, ZORSETUP.COM and the login-key code they share, run in classic dosbox.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "dos_run.hpp"
#include "hall_fixture.hpp"
#include "login_key.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"

namespace zor::test {
namespace {

using namespace std::chrono_literals;

const platform::Path BUILT{DOS_FILES};
const platform::Path TEST_PROGRAMS{DOS_TEST_FILES};

// PORT=1 and its CR LF must stay first and 8 characters long: the case of the port without a UART
// cuts them off with substr(8) to put PORT=4 there.
std::string launcher_lines(std::string_view phone) {
  return fmt::format("PORT=1\r\nCONNECT=INTERNET\r\nPHONE={}\r\nSPEED=19200\r\n", phone);
}

// A failed derivation is recorded as a test failure and an all-default key is used, so the caller
// can go on to its own comparison.
std::string key_of(std::string_view name, std::string_view password) {
  auto key = hall::derive_login_key(name, password);
  EXPECT_TRUE(key) << key.error();
  return hall::key_text(key.value_or(hall::LoginKey{}));
}

// A folder mounted as X: holding the programs a test names, run by a script.
class DosPrograms : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, which is why run may dereference dosbox_
  // without a check.
  void SetUp() override {
    dosbox_ = find_dosbox();
    if (!dosbox_) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    std::filesystem::create_directories(folder_);
  }

  // copy_file without options refuses to overwrite, so a program can be copied in once per test;
  // the folder is new for each test.
  void copy_in(const platform::Path& from, std::string_view name) {
    std::error_code ec;
    std::filesystem::copy_file(from / std::string(name), folder_ / std::string(name), ec);
    ASSERT_FALSE(ec) << platform::error_text(ec);
  }

  // The scripted keys for ZORKEYS; every character shown is captured in SCREEN.TXT.
  DosboxRun run(const std::vector<std::string>& script, std::string_view keys, std::chrono::seconds limit = 30s) {
    // The two SET lines go ahead of the script because the programs read their environment when
    // they start. KEYS.TXT is rewritten for each run, so every run plays its keys from the
    // beginning.
    write(folder_ / "KEYS.TXT", keys);
    std::vector<std::string> lines = {"SET ZORKEYS=X:\\KEYS.TXT", "SET ZORLOG=X:\\SCREEN.TXT"};
    lines.insert(lines.end(), script.begin(), script.end());
    write(dir_ / "classic.conf", classic_config_for(folder_, lines));
    return run_dosbox(*dosbox_, dir_ / "classic.conf", dir_.path(), limit);
  }

  // Runs a program and returns its exit code, which a batch file writes out.
  int exit_code_of(std::string_view program, std::string_view keys) {
    std::string batch = fmt::format("@ECHO OFF\r\n{}\r\n", program);
    // IF ERRORLEVEL n holds for n and for anything higher, so the tests must go from 9 down. Exit
    // code 3 falls through 9 to 4 and jumps to E3; in ascending order it would already stop at E1.
    // Code 0 matches none of them and reaches the CODE0 line, and codes above 9 are reported as 9.
    for (int n = 9; n >= 1; --n) batch += fmt::format("IF ERRORLEVEL {0} GOTO E{0}\r\n", n);
    batch += "ECHO CODE0>RC.TXT\r\nGOTO END\r\n";
    for (int n = 1; n <= 9; ++n) batch += fmt::format(":E{0}\r\nECHO CODE{0}>RC.TXT\r\nGOTO END\r\n", n);
    batch += ":END\r\n";
    write(folder_ / "RUNRC.BAT", batch);
    const DosboxRun result = run({"CALL RUNRC.BAT"}, keys);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // "CODE3" gives the character at index 4, so 3. A missing file or one without the marker gives
    // -1, which no expected code equals.
    const std::string rc = read_optional("RC.TXT");
    const auto at = rc.find("CODE");
    return at == std::string::npos || at + 4 >= rc.size() ? -1 : rc[at + 4] - '0';
  }

  // A missing file reads as empty, so the caller's comparison fails with its own message.
  std::string read_optional(std::string_view name) {
    auto text = platform::read_file(folder_ / std::string(name));
    return text.value_or("");
  }

  std::optional<platform::Path> dosbox_;
  TempDir dir_;
  // A folder below dir_, so the configuration and dosbox's output, written to dir_ itself, stay
  // outside the drive the programs see. It is built from dir_ and must be declared after it.
  platform::Path folder_ = dir_ / "x";
};

// The server's side of the 'P' cases, as the same hex text the DOS program is expected to write.
std::string raw_pbkdf2(std::string_view password, std::string_view salt, unsigned rounds) {
  auto key = hall::pbkdf2_sha256(password, salt, rounds);
  EXPECT_TRUE(key) << key.error();
  return hall::key_text(key.value_or(hall::LoginKey{}));
}

TEST_F(DosPrograms, LoginKeyInDosMatchesTheServer) {
  copy_in(TEST_PROGRAMS, "KDFTEST.COM");
  struct Case {
    char kind;  // P: raw PBKDF2 with the salt; L: the login key of name and password
    std::string a, b;
    unsigned rounds;
  };
  // The inputs sit at the edges: a 64-byte password fills one SHA-256 block exactly, and salt and
  // password are each empty once. The 'L' cases carry 0 rounds because key_of takes no count.
  const std::vector<Case> cases = {
      {'P', "passwd", "salt", 1},  // RFC 7914's PBKDF2-HMAC-SHA-256 example
      {'P', std::string(64, 'k'), std::string(40, 's'), 3},  // a key filling the HMAC block
      {'P', "x", "", 2},
      {'L', "alice", "secret", 0},
      {'L', "Sir Tom", std::string(32, 'p'), 0},
      {'L', "1234567890123456", "", 0},
  };
  // Each case becomes four lines: kind, a, b and rounds. An empty salt or password still takes its
  // own line, which keeps the following cases aligned.
  std::string input;
  for (const auto& c : cases) input += fmt::format("{}\r\n{}\r\n{}\r\n{}\r\n", c.kind, c.a, c.b, c.rounds);
  write(folder_ / "KDFIN.TXT", input);
  const DosboxRun result = run({"KDFTEST"}, "");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string out = read_optional("KDFOUT.TXT");
  // Each result takes 66 bytes: 64 hex digits for a 32-byte key and 2 bytes after them. Six cases
  // make 396 bytes, and case 2 starts at byte 132. Checking the size first keeps the substr calls
  // below in range.
  ASSERT_EQ(out.size(), cases.size() * 66) << out;
  // The first key is also compared with a constant, since the loop would miss a mistake that the
  // DOS code and the server share.
  EXPECT_EQ(out.substr(0, 64), "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    const std::string expected = c.kind == 'P' ? raw_pbkdf2(c.a, c.b, c.rounds) : key_of(c.a, c.b);
    EXPECT_EQ(out.substr(i * 66, 64), expected) << "case " << i;
  }
}

// One run of ZORSETUP: the file it finds, the keys it is given and what both files must hold
// afterwards.
struct SetupCase {
  std::string_view label;
  std::string zor_cfg;
  std::string keys;
  std::string expected_cfg;
  char picture;  // line 2 of GAME.CFG afterwards
};

// Cursor keys arrive as two bytes, a zero and then the scan code. The explicit length 2 is needed
// because a string built from the bare literal would end at the zero.
const std::string ENTER = "\r", ESC = "\x1b", DOWN = std::string("\0\x50", 2), RIGHT = std::string("\0\x4d", 2);
// Five backspaces clear "Alice", the name in the cases that replace one.
const std::string ERASE5 = std::string(5, '\b');
// A made-up value of a key's length; finding it again afterwards shows that the saved line was
// carried over and not derived anew.
const std::string KEY_A = std::string(64, 'a');

TEST_F(DosPrograms, SetupSavesItsOwnLinesAndKeepsEveryOther) {
  copy_in(BUILT, "ZORSETUP.COM");
  const std::string launcher = launcher_lines("hall.example:5000");
  const std::string game_cfg = "2.22\r\nE\r\nP\r\n\r\nF\r\nX:\\ZOR\\\r\nN\r\nY\r\nY\r\n4\r\n";
  // The keys follow the form from the top: ENTER opens and closes a field, DOWN goes to the next
  // one, RIGHT changes the picture setting, S saves and ESC leaves. One RIGHT turns E into C and
  // two turn it into T. Carol's key is expected to equal that of "carol", so the letter case of a
  // name must not affect the key.
  const std::vector<SetupCase> cases = {
      {"new name, password and pictures replace the old lines in place",
       "; mine\r\nACCOUNT=Alice\r\nKEY=" + KEY_A + "\r\nFOO=bar\r\n" + launcher,
       ENTER + ERASE5 + "Bob" + ENTER + DOWN + ENTER + "pw123" + ENTER + DOWN + RIGHT + "S" + ESC,
       "; mine\r\nACCOUNT=Bob\r\nKEY=" + key_of("Bob", "pw123") + "\r\nFOO=bar\r\n" + launcher, 'C'},
      {"a file with only the launcher's lines gets the account before them",
       "; Grimholt Ascendra - written by the launcher\r\n" + launcher,
       ENTER + "Carol" + ENTER + DOWN + ENTER + "x" + ENTER + DOWN + RIGHT + RIGHT + "S" + ESC,
       "; Grimholt Ascendra - written by the launcher\r\nACCOUNT=Carol\r\nKEY=" + key_of("carol", "x") +
           "\r\n" + launcher,
       'T'},
      {"another name without a new password drops the saved key",
       "ACCOUNT=Alice\r\nKEY=" + KEY_A + "\r\n" + launcher,
       ENTER + ERASE5 + "Dave" + ENTER + "S" + ESC, "ACCOUNT=Dave\r\n" + launcher, 'E'},
      {"the same name in other letters keeps the key; a line ended by LF alone stays, with CR LF",
       "ACCOUNT=Alice\r\nKEY=" + KEY_A + "\r\nLF=1\nOWN=1\r\n" + launcher,
       ENTER + ERASE5 + "ALICE" + ENTER + "s" + ESC,
       "ACCOUNT=ALICE\r\nKEY=" + KEY_A + "\r\nLF=1\r\nOWN=1\r\n" + launcher, 'E'},
      {"an emptied password removes the saved key",
       "ACCOUNT=Alice\r\nKEY=" + KEY_A + "\r\n" + launcher,
       DOWN + ENTER + ENTER + "S" + ESC, "ACCOUNT=Alice\r\n" + launcher, 'E'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both files are written afresh for each case because ZORSETUP changes them in the folder, and
    // one case's result must not become the next one's input.
    write(folder_ / "ZOR.CFG", c.zor_cfg);
    write(folder_ / "GAME.CFG", game_cfg);
    const DosboxRun result = run({"ZORSETUP"}, c.keys);
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(read(folder_ / "ZOR.CFG"), c.expected_cfg);
    std::string expected_game = game_cfg;
    expected_game[6] = c.picture;
    EXPECT_EQ(read(folder_ / "GAME.CFG"), expected_game);
  }
}

TEST_F(DosPrograms, SetupClosedWithoutSavingWritesNothing) {
  copy_in(BUILT, "ZORSETUP.COM");
  const std::string cfg = "ACCOUNT=Alice\r\n" + launcher_lines("hall.example:5000");
  write(folder_ / "ZOR.CFG", cfg);
  write(folder_ / "GAME.CFG", "2.22\r\nE\r\n");
  // The name and the picture setting are both changed before ESC, so an unwanted save would show
  // in either file.
  const DosboxRun result = run({"ZORSETUP"}, ENTER + "Zed" + ENTER + DOWN + DOWN + RIGHT + ESC);
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(read(folder_ / "ZOR.CFG"), cfg);
  EXPECT_EQ(read(folder_ / "GAME.CFG"), "2.22\r\nE\r\n");
}

TEST_F(DosPrograms, HallProgramFailuresEndWithTheirCodeAndSaySo) {
  // HALL.DAX has to be there: without it ZOR.COM ends with code 3 as well, and the configuration
  // cases would pass for the wrong reason.
  for (const auto* name : {"ZOR.COM", "HALL.DAX"}) copy_in(BUILT, name);
  struct Case {
    std::string_view label;
    std::string zor_cfg;
    int code;
    std::string_view shown;
  };
  const std::string refused = fmt::format("127.0.0.1:{}", closed_port());
  // Three of the cases share exit code 3, so the text on the screen is what tells them apart.
  const std::vector<Case> cases = {
      {"refused call", launcher_lines(refused), 2, "The call failed: NO CARRIER"},
      {"no PHONE line", "PORT=1\r\nSPEED=19200\r\n", 3, "has no usable PHONE line"},
      {"PHONE with modem commands", launcher_lines("127.0.0.1:5000;ATH"), 3, "has no usable PHONE line"},
      {"port without a UART", "PORT=4\r\n" + launcher_lines("127.0.0.1:9").substr(8), 3, "no serial port COM4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    write(folder_ / "ZOR.CFG", c.zor_cfg);
    // Without this, text left by the previous case could satisfy the search below.
    std::filesystem::remove(folder_ / "SCREEN.TXT");
    EXPECT_EQ(exit_code_of("ZOR", "x"), c.code);
    EXPECT_NE(read_optional("SCREEN.TXT").find(c.shown), std::string::npos) << read_optional("SCREEN.TXT");
  }
}

TEST_F(DosPrograms, HallProgramWithoutItsDataFileStops) {
  copy_in(BUILT, "ZOR.COM");
  // The configuration is well formed, which leaves the absent HALL.DAX as the reason for code 3.
  write(folder_ / "ZOR.CFG", launcher_lines("127.0.0.1:9"));
  EXPECT_EQ(exit_code_of("ZOR", ""), 3);
}

}  // namespace
}  // namespace zor::test
