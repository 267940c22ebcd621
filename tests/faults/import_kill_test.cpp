// An import killed part-way, by a real child doing it, stopped with SIGKILL while it writes one
// file. That file's staged copy is a FIFO of the test's, shrunk to one page, so the child's write
// waits for the test and the kill lands at a known point; the bytes that got through are then put
// where the FIFO was, as a killed write leaves them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

#include "app/launcher.hpp"
#include "core/data_folder.hpp"
#include "fault_fixture.hpp"
#include "game/copy_readers.hpp"
#include "game/game_copy.hpp"

extern char** environ;

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t PIPE_PAGE = 4096;

// Runs the import in a child until it writes `staged` (a file's ".NEW"), lets the first
// `let_through` bytes of it through and kills the child. False when the child did not get there.
::testing::AssertionResult kill_import_while_writing(const platform::Path& data, const platform::Path& copy,
                                                     const platform::Path& files, const platform::Path& staged,
                                                     std::size_t let_through) {
  fs::create_directories(staged.parent_path());
  if (::mkfifo(staged.c_str(), 0600) != 0) return ::testing::AssertionFailure() << "mkfifo: " << std::strerror(errno);
  // Opened first, so the child's open for writing goes through at once.
  const int fifo = ::open(staged.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) return ::testing::AssertionFailure() << "open fifo: " << std::strerror(errno);
  if (::fcntl(fifo, F_SETPIPE_SZ, static_cast<int>(PIPE_PAGE)) != static_cast<int>(PIPE_PAGE))
    return ::testing::AssertionFailure() << "F_SETPIPE_SZ: " << std::strerror(errno);

  const std::string program = test::sibling_program("zor_import_child").native();
  std::vector<std::string> args = {program, data.native(), copy.native(), files.native()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int r = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); r != 0)
    return ::testing::AssertionFailure() << "posix_spawn: " << std::strerror(r);
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  // Data in the FIFO, or the child's end, whichever comes first.
  pollfd watch[2] = {{fifo, POLLIN, 0}, {pidfd, POLLIN, 0}};
  while (::poll(watch, pidfd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
  }
  std::string through;
  if ((watch[0].revents & POLLIN) != 0) {
    ::fcntl(fifo, F_SETFL, 0);
    char buffer[PIPE_PAGE];
    while (through.size() < let_through) {
      const ssize_t n = ::read(fifo, buffer, std::min(sizeof buffer, let_through - through.size()));
      if (n <= 0) break;
      through.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (pidfd >= 0) ::close(pidfd);
  ::close(fifo);
  fs::remove(staged);
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    return ::testing::AssertionFailure() << "the child ended before it wrote " << platform::display(staged);
  test::write(staged, through);
  return ::testing::AssertionSuccess();
}

// Where the import dies: inside "original" or the game folder, while writing the named file.
struct ImportCut {
  bool in_game_folder;
  std::string name;
};

class KilledImport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::GameFiles::copies_accepted()) GTEST_SKIP() << "the build's digest table is not the synthetic one";
    auto read = read_folder_copy(files.second_copy);
    ASSERT_TRUE(read.has_value());
    stored = *read;
    earlier = *read_folder_copy(files.first_copy);
    earlier[std::string(DISK1_NAME)] = std::string(DISK1_DEFAULT);
  }

  // Every stored file large enough that the child cannot finish it past the one-page FIFO.
  std::vector<ImportCut> every_cut() const {
    std::vector<ImportCut> cuts;
    for (const bool in_game : {false, true})
      for (const auto& [name, content] : stored)
        if (content.size() > 2 * PIPE_PAGE) cuts.push_back({in_game, name});
    return cuts;
  }

  // The launcher at the next start: the files as they are, no memory of the import.
  Launcher next_start(const platform::Path& data) const {
    StartupResult started;
    started.data_dir = data;
    started.settings = load_settings(data);
    started.runtime = files.runtime;
    return Launcher(std::move(started));
  }

  test::TempDir temp{"killed-import"};
  test::GameFiles files;
  FileSet stored;   // the second copy as it is stored
  FileSet earlier;  // the first copy as it is stored
};

// Killed in "original" of a first import, there is no copy yet: the first-run screen, and the
// import again goes through. Killed later, the next start offers PLAY, and PLAY makes the game
// folder whole from "original" first.
TEST_F(KilledImport, FirstCopy) {
  for (const ImportCut& cut : every_cut()) {
    SCOPED_TRACE(fmt::format("killed writing {} in {}", cut.name, cut.in_game_folder ? "the game folder" : "original"));
    const platform::Path data = temp / "data";
    ASSERT_TRUE(platform::remove_tree(data));
    fs::create_directories(data);
    const platform::Path folder = cut.in_game_folder ? game_dir(data) : original_dir(data);
    const platform::Path staged = folder / platform::path_from_utf8(cut.name + ".NEW");
    ASSERT_TRUE(kill_import_while_writing(data, files.second_copy, files.dir / "files", staged,
                                          stored.at(cut.name).size() / 2));

    Launcher launcher = next_start(data);
    EXPECT_EQ(launcher.game_ready(), cut.in_game_folder);
    if (!launcher.game_ready()) {
      launcher.import(files.second_copy);
      EXPECT_EQ(launcher.status(), StatusMessage::ok("Your game files are in. Press Play!"));
      EXPECT_TRUE(launcher.game_ready());
      continue;
    }
    const Status played = files.prepare(data, false);
    ASSERT_TRUE(played.has_value()) << "PLAY: " << played.error();
    for (const auto& [name, content] : stored)
      EXPECT_EQ(test::read(game_dir(data) / platform::path_from_utf8(name)), content) << name;
  }
}

// Over a copy added before, wherever it dies, each file holds the one copy or the other, which
// makes a whole 2.22 copy either way: PLAY stays, keeps the player's own files and runs whole.
TEST_F(KilledImport, OverAnEarlierCopy) {
  for (const ImportCut& cut : every_cut()) {
    SCOPED_TRACE(fmt::format("killed writing {} in {}", cut.name, cut.in_game_folder ? "the game folder" : "original"));
    const platform::Path data = temp / "data";
    ASSERT_TRUE(platform::remove_tree(data));
    files.add_first_copy(data);
    test::write(game_dir(data) / "SAVE1.DAT", "progress");
    const platform::Path folder = cut.in_game_folder ? game_dir(data) : original_dir(data);
    const platform::Path staged = folder / platform::path_from_utf8(cut.name + ".NEW");
    ASSERT_TRUE(kill_import_while_writing(data, files.second_copy, files.dir / "files", staged,
                                          stored.at(cut.name).size() / 2));

    Launcher launcher = next_start(data);
    EXPECT_TRUE(launcher.game_ready());
    EXPECT_TRUE(test::holds_accepted_copy(original_dir(data)));
    const Status played = files.prepare(data, false);
    ASSERT_TRUE(played.has_value()) << "PLAY: " << played.error();
    EXPECT_TRUE(test::holds_accepted_copy(game_dir(data)));
    for (const auto& [name, content] : stored) {
      const std::string now = test::read(game_dir(data) / platform::path_from_utf8(name));
      EXPECT_TRUE(now == content || now == earlier.at(name)) << name << " holds neither copy's file";
    }
    EXPECT_EQ(test::read(game_dir(data) / "SAVE1.DAT"), "progress");
  }
}

}  // namespace
}  // namespace zor
