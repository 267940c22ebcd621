#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <regex>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

#include "platform/file_copy.hpp"
#include "platform/memory.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "platform/shared_library.hpp"
#include "platform/utf8.hpp"
#include "support/children.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

TEST(Utf8, SanitizeReplacesEachBadSubpart) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},                 // overlong
      {"\xED\xA0\x80", R + R + R},         // surrogate
      {"\xE2\x82", R},                     // truncated at the end
      {"\xF4\x90\x80\x80", R + R + R + R}, // above U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::sanitize(c.in), c.out);
    EXPECT_EQ(utf8::is_valid(c.in), c.in == c.out);
  }
}

TEST(Platform, ErrorTextsHaveTheOsErrorForm) {
  test::TempDir dir;
  const std::regex form(R"(.+ \(os error \d+\))");
  auto missing = platform::read_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::regex_match(missing.error(), form)) << missing.error();
  auto folder = platform::write_file(dir / "no/such/folder/file", "x");
  ASSERT_FALSE(folder);
  EXPECT_TRUE(std::regex_match(folder.error(), form)) << folder.error();
  auto is_dir = platform::read_file(dir.path());
  ASSERT_FALSE(is_dir);
  EXPECT_TRUE(std::regex_match(is_dir.error(), form)) << is_dir.error();
  EXPECT_TRUE(std::regex_match(platform::os_error_text(2), form));
}

#ifdef _WIN32
// The system's sentence whole, with its full stop, less the line break it comes with; Windows's
// own wording or Wine's, where the tests run.
TEST(Platform, WindowsErrorTextsAreTheSystemsOwnSentences) {
  struct Case {
    int code;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, {"Access is denied. (os error 5)", "Access denied. (os error 5)"}},
      {ERROR_FILE_NOT_FOUND,
       {"The system cannot find the file specified. (os error 2)", "File not found. (os error 2)"}},
      {ERROR_SHARING_VIOLATION,
       {"The process cannot access the file because it is being used by another process. (os error 32)",
        "Sharing violation. (os error 32)"}},
  };
  for (const auto& c : cases) {
    const std::string text = platform::os_error_text(c.code);
    EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), text), c.texts.end()) << text;
  }
  test::TempDir dir;
  const auto copied = platform::copy_file(dir / "missing", dir / "copy");
  ASSERT_FALSE(copied);
  EXPECT_NE(std::find(cases[1].texts.begin(), cases[1].texts.end(), copied.error()), cases[1].texts.end())
      << copied.error();
}
#endif

TEST(Platform, FilesRoundTripBytesAndNonAsciiNames) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7);
  const auto path = dir / "ünï 'cödé' file";
  ASSERT_TRUE(platform::write_file(path, bytes));
  EXPECT_EQ(platform::read_file(path).value_or(""), bytes);
  ASSERT_TRUE(platform::write_file(path, "short"));
  EXPECT_EQ(platform::read_file(path).value_or(""), "short");
  EXPECT_EQ(platform::display(path).substr(platform::display(dir.path()).size() + 1),
            "ünï 'cödé' file");
}

TEST(Platform, EnvironmentKeepsEmptyValues) {
  test::ScopedEnv empty("ZOR_TEST_EMPTY", platform::OsString());
  ASSERT_TRUE(platform::get_env("ZOR_TEST_EMPTY").has_value());
  EXPECT_TRUE(platform::get_env("ZOR_TEST_EMPTY")->empty());
  test::ScopedEnv gone("ZOR_TEST_GONE", std::nullopt);
  EXPECT_FALSE(platform::get_env("ZOR_TEST_GONE").has_value());
  test::ScopedEnv text("ZOR_TEST_TEXT", platform::os_from_utf8("å b"));
  EXPECT_EQ(platform::display_os(*platform::get_env("ZOR_TEST_TEXT")), "å b");
}

TEST(Platform, OwnProgramAndKnownFolders) {
  auto own = platform::own_program_path();
  ASSERT_TRUE(own);
  EXPECT_TRUE(std::filesystem::is_regular_file(*own));
  EXPECT_TRUE(platform::known_folder(platform::KnownFolder::LocalAppData).has_value());
}

// A library opened at run time: a system one gives its functions and null for a name it lacks;
// one that is not there gives the loader's reason, naming it.
TEST(Platform, SharedLibraryGivesItsSymbolsOrTheLoadersReason) {
#ifdef _WIN32
  const std::string system = "kernel32.dll", function = "GetTickCount";
#else
  const std::string system = "libc.so.6", function = "getpid";
#endif
  const auto library = platform::SharedLibrary::open(system);
  ASSERT_TRUE(library) << library.error();
  EXPECT_NE(library->symbol(function.c_str()), nullptr);
  EXPECT_EQ(library->symbol("zor_no_such_function"), nullptr);

  const auto missing = platform::SharedLibrary::open("libzor-no-such-library.so.1");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("libzor-no-such-library.so.1"), std::string::npos) << missing.error();

  // One that is loaded is opened again; one that is not stays so.
  const auto loaded = platform::SharedLibrary::open_loaded(system);
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded->symbol(function.c_str()), nullptr);
#ifdef _WIN32
  const std::string not_loaded = "winhttp.dll";
#else
  const std::string not_loaded = "libzstd.so.1";
#endif
  EXPECT_FALSE(platform::SharedLibrary::open_loaded(not_loaded));
  EXPECT_TRUE(platform::SharedLibrary::open(not_loaded)) << "the test's library must exist to show open_loaded skipped it";
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The resident pages of this process, from the kernel.
long resident_pages() {
  long size = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident;
}

// Memory freed between blocks still in use stays with the allocator until it is asked to give
// it back.
TEST(Platform, FreeMemoryGoesBackToTheSystem) {
  constexpr std::size_t BLOCKS = 64 * 1024;
  constexpr std::size_t KEPT_EVERY = 64;  // about one block in use every 64 KiB
  std::vector<char*> blocks;
  for (std::size_t i = 0; i < BLOCKS; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(1000)));
    std::fill_n(blocks.back(), 1000, char(1));
    asm volatile("" : : "r"(blocks.back()) : "memory");  // the compiler may not leave the block out
  }
  for (std::size_t i = 0; i < BLOCKS; ++i)
    if (i % KEPT_EVERY != 0) std::free(std::exchange(blocks[i], nullptr));
  const long before = resident_pages();
  platform::release_free_memory();
  const long after = resident_pages();
  for (char* block : blocks) std::free(block);
  const long page_kib = ::sysconf(_SC_PAGESIZE) / 1024;
  EXPECT_GT((before - after) * page_kib, 32 * 1024) << "KiB resident before " << before * page_kib << ", after "
                                                    << after * page_kib;
}
#endif

TEST(Platform, StartDetachedReportsAMissingProgram) {
  test::TempDir dir;
  auto r = platform::start_detached(dir / "no-such-program", {});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
}

// What tells a launcher that is still at work from one that has ended: a process that runs is
// alive, whoever owns it; one that has ended and was collected is not, and no id that names
// a group of processes rather than one is taken for one.
TEST(Platform, ProcessAliveTellsRunningProcessesFromEndedOnes) {
  EXPECT_TRUE(platform::process_alive(platform::own_process_id()));
  test::TempDir dir;
  test::Child running = test::waiting_helper(dir / "release");
  ASSERT_TRUE(test::wait_for_file(dir / "args.txt")) << "the helper did not start";
  const std::uint32_t id = running.id();
  EXPECT_NE(id, platform::own_process_id());
  EXPECT_TRUE(platform::process_alive(id));
  test::write(dir / "release", "");
  EXPECT_EQ(running.wait(), 0);
  EXPECT_FALSE(platform::process_alive(id));
  EXPECT_FALSE(platform::process_alive(test::ended_process_id()));
  EXPECT_FALSE(platform::process_alive(0));
#ifndef _WIN32
  EXPECT_TRUE(platform::process_alive(1)) << "init, another user's process";
  EXPECT_FALSE(platform::process_alive(0xFFFFFFFFu)) << "kill(-1) would reach every process";
#endif
}

// What a player reads when a file cannot be replaced: the system's own message and code (on
// Windows its own error codes, not the C library's nearest errno), and no staged file left over.
TEST(Platform, AFileThatCannotBeReplacedGivesTheSystemsOwnError) {
  test::TempDir dir;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<platform::Path()> arrange;  // the file to replace
    int code;                                 // the system's code for it
  };
  std::vector<Case> cases = {
#ifdef _WIN32
      {"a missing folder", [&] { return dir / "no folder" / "ZOR.CFG"; }, ERROR_PATH_NOT_FOUND},
      // (A read-only file would do on Windows; Wine run as root lets it be replaced.)
      {"a folder in the way",
       [&] {
         test::write(dir / "ZOR.CFG" / "inside", "x");
         return dir / "ZOR.CFG";
       },
       ERROR_ACCESS_DENIED},
#else
      {"a missing folder", [&] { return dir / "no folder" / "ZOR.CFG"; }, ENOENT},
      {"a folder in the way",
       [&] {
         test::write(dir / "ZOR.CFG" / "inside", "x");
         return dir / "ZOR.CFG";
       },
       EISDIR},
#endif
  };
  for (const auto& c : cases) {
    const platform::Path target = c.arrange();
    const auto replaced = platform::replace_file(target, "new");
    ASSERT_FALSE(replaced) << c.name;
    EXPECT_EQ(replaced.error(), platform::os_error_text(c.code)) << c.name;
    platform::Path staged = target;
    staged += ".NEW";
    EXPECT_FALSE(fs::exists(staged)) << c.name;
  }
#ifdef _WIN32
  // Held open by another program that allows no deleting (DOSBox, a virus scanner).
  const platform::Path held = dir / "HELD.DAX";
  test::write(held, "old");
  const HANDLE handle = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const auto replaced = platform::replace_file(held, "new");
  ::CloseHandle(handle);
  ASSERT_FALSE(replaced);
  EXPECT_TRUE(replaced.error() == platform::os_error_text(ERROR_SHARING_VIOLATION) ||
              replaced.error() == platform::os_error_text(ERROR_ACCESS_DENIED))
      << replaced.error();
  EXPECT_EQ(test::read(held), "old");
  // A folder that cannot be made: a file stands where it should go.
  test::write(dir / "FILE", "x");
  EXPECT_EQ(platform::create_folders(dir / "FILE" / "SUB").error(), platform::os_error_text(ERROR_ALREADY_EXISTS));
#endif
}

// A tree where another program still holds a file open, as DOSBox holds its log, or as a file
// whose deletion is pending until its last handle closes: the removal ends either way, and once
// the file is let go the whole tree goes. (The standard library's walk on Windows retried such an
// entry at full speed, for as long as it was held and, when it vanished mid-walk, forever.)
TEST(RemoveTree, EndsWhileAFileIsHeldOpenAndRemovesEverythingOnceItIsLetGo) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  const platform::Path tree = dir / "tree";
  test::write(tree / "data" / "dosbox.log", "log");
  test::write(tree / "data" / "game" / "ZOR" / "ZOR.CFG", "cfg");
  test::write(tree / "zor.conf", "conf");
  fs::permissions(tree / "zor.conf", fs::perms::owner_read, fs::perm_options::replace);
  auto held = platform::ChildLog::create(tree / "data" / "dosbox.log");
  ASSERT_TRUE(held) << held.error();

  auto removal = std::async(std::launch::async, [&] { return platform::remove_tree(tree); });
  if (removal.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "remove_tree still runs after 30 s";
    std::_Exit(1);  // the walk cannot be stopped; ending here keeps the suite from hanging
  }
  const auto while_held = removal.get();
  EXPECT_FALSE(fs::exists(tree / "data" / "game"));
  EXPECT_FALSE(fs::exists(tree / "zor.conf")) << "a read-only file goes too";
  if (!while_held) {
    EXPECT_NE(while_held.error().find("(os error "), std::string::npos) << while_held.error();
  }

  held = platform::ChildLog::create(dir / "other.log");
  EXPECT_TRUE(platform::remove_tree(tree));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(platform::remove_tree(tree)) << "nothing there is removed already";
  test::write(dir / "file", "x");
  EXPECT_TRUE(platform::remove_tree(dir / "file"));
  EXPECT_FALSE(fs::exists(dir / "file"));
}

}  // namespace
}  // namespace zor
