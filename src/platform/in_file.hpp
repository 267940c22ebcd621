#pragma once
// A file read in pieces at any offset, for archives too large to hold in memory.
#include <cstdint>
#include <span>

#include "platform/platform.hpp"

namespace zor::platform {

class InFile {
 public:
  // The error is the system error text.
  [[nodiscard]] static Result<InFile> open(const Path& path);
  InFile(InFile&& other) noexcept;
  InFile& operator=(InFile&& other) noexcept;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile();

  [[nodiscard]] Result<std::uint64_t> size() const;
  // Fills the buffer from the offset; fewer bytes only at the end of the file.
  [[nodiscard]] Result<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const;

 private:
  explicit InFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace zor::platform
