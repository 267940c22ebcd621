#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zor::test {

// Builds real ZIP archives with libzip, in memory.
class ZipBuilder {
 public:
  enum class Method { Stored, Deflate };
  ZipBuilder& folder(std::string name);
  ZipBuilder& file(std::string name, std::string content, Method method = Method::Deflate);
  // Entries as a Unix zip records them: a file with its mode (type and permission bits), and a
  // symbolic link, whose bytes are its target.
  ZipBuilder& unix_file(std::string name, std::string content, std::uint32_t mode);
  ZipBuilder& symlink(std::string name, std::string target);
  std::string build() const;

 private:
  struct Item {
    std::string name;
    std::string content;
    bool is_folder = false;
    Method method = Method::Deflate;
    std::optional<std::uint32_t> unix_mode = std::nullopt;
  };
  std::vector<Item> items_;
};

// Edits to one entry's headers (local and central), for archives no well-behaved writer makes.
struct EntryPatch {
  std::optional<std::uint16_t> method = std::nullopt;  // e.g. 6 (implode), which readers here must refuse
  bool mark_encrypted = false;          // general-purpose flag bit 0
  bool break_crc = false;               // stored CRC-32 no longer matches the data
  std::optional<std::uint32_t> declared_size = std::nullopt;  // uncompressed size in the headers
};
std::string patch_entry(std::string archive, std::string_view entry_name, const EntryPatch& patch);

}  // namespace zor::test
