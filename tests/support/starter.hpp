#pragma once
// Real programs standing in for launcher builds: copies of zor_argdump, which writes its
// arguments to the file named by ZOR_ARGDUMP_OUT and ends with exit code 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "platform/helper_programs.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {

// Copies the helper to `to`, keeping its permission to run, with `tail` appended: a program runs
// the same with bytes after its end, so builds can differ in content.
inline void copy_starter(const platform::Path& to, std::string_view tail = {}) {
  std::filesystem::copy_file(sibling_program("zor_argdump"), to,
                             std::filesystem::copy_options::overwrite_existing);
  if (tail.empty()) return;
  write(to, read(to) + std::string(tail));
}

// Whether the program starts, gets its argument and ends cleanly.
inline bool starts(const platform::Path& program) {
  TempDir out("started");
  ScopedEnv dump("ZOR_ARGDUMP_OUT", (out / "args.txt").native());
  const auto code = platform::run_and_wait(program, {platform::os_from_utf8("started")});
  if (!code) ADD_FAILURE() << platform::display(program) << ": " << code.error();
  return code && *code == 0 && read(out / "args.txt") == "started\n";
}

}  // namespace zor::test
