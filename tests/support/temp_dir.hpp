#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace zor::test {

// A fresh folder below the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(std::string_view label = "t");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const platform::Path& path() const { return path_; }
  platform::Path operator/(std::string_view utf8) const { return path_ / platform::path_from_utf8(utf8); }

 private:
  platform::Path path_;
};

// Whole-file helpers that fail the test on error.
void write(const platform::Path& path, std::string_view bytes);
std::string read(const platform::Path& path);

// Every file below a folder: relative UTF-8 path -> content ("dir/" -> "" for folders).
std::map<std::string, std::string> snapshot(const platform::Path& root);

// A program built next to the running test program (tests/support helpers, stand-ins).
platform::Path sibling_program(std::string_view name);

// Sets an environment variable for one scope and restores the old state after.
class ScopedEnv {
 public:
  ScopedEnv(std::string_view name, const std::optional<platform::OsString>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<platform::OsString> old_;
};

}  // namespace zor::test
