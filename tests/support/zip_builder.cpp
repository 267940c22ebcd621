/*
 * Builds ZIP archives in memory for tests and then damages chosen header fields. The builder
 * methods only queue items, and build() hands them to libzip in that order and returns the
 * finished bytes. patch_entry works on such bytes directly, overwriting fields in place so that no
 * offset moves. ZIP numbers are little-endian, which the small get and put helpers handle on any
 * host.
 */
#include "support/zip_builder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

namespace zor::test {
namespace {

std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // Goes from the highest byte down: 50 4B 05 06 gives 0x06054B50. Without the unsigned cast, a
  // byte from 0x80 up could sign-extend and set all the bits above it.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}
std::uint16_t get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    (static_cast<unsigned char>(s[at + 1]) << 8));
}
void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

ZipBuilder& ZipBuilder::folder(std::string name) {
  items_.push_back({std::move(name), "", true, Method::Stored});
  return *this;
}

ZipBuilder& ZipBuilder::file(std::string name, std::string content, Method method) {
  items_.push_back({std::move(name), std::move(content), false, method});
  return *this;
}

ZipBuilder& ZipBuilder::unix_file(std::string name, std::string content, std::uint32_t mode) {
  items_.push_back({std::move(name), std::move(content), false, Method::Deflate, mode});
  return *this;
}

ZipBuilder& ZipBuilder::symlink(std::string name, std::string target) {
  // Octal 0120000 marks a symbolic link and 0777 its permissions; the link's target is stored as
  // the entry's content.
  return unix_file(std::move(name), std::move(target), 0120777);
}

std::string ZipBuilder::build() const {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  // zip_close gives up the archive's reference to the source. This extra one keeps the buffer
  // alive so the finished bytes can be read from it, until zip_source_free below.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  EXPECT_NE(za, nullptr);
  if (za == nullptr) return {};
  for (const auto& item : items_) {
    if (item.is_folder) {
      // libzip wants the name without the trailing "/" and adds it.
      std::string n = item.name;
      if (n.ends_with('/')) n.pop_back();
      EXPECT_GE(zip_dir_add(za, n.c_str(), ZIP_FL_ENC_RAW), 0) << item.name;
      continue;
    }
    // The last argument 0 leaves the bytes owned by items_, and libzip reads them only in
    // zip_close, so they must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(za, item.content.data(), item.content.size(), 0);
    const zip_int64_t idx = zip_file_add(za, item.name.c_str(), data, ZIP_FL_ENC_RAW);
    EXPECT_GE(idx, 0) << item.name;
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                             item.method == Method::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (item.unix_mode) {
      // The upper 16 bits of the external attributes hold the Unix mode: 0120777 is 0xA1FF and is
      // stored as 0xA1FF0000.
      EXPECT_EQ(zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX,
                                                 *item.unix_mode << 16),
                0)
          << item.name;
    }
  }
  EXPECT_EQ(zip_close(za), 0);
  std::string out;
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    out.resize(static_cast<std::size_t>(size));
    zip_source_read(src, out.data(), out.size());
    zip_source_close(src);
  }
  zip_source_free(src);
  return out;
}

std::string patch_entry(std::string a, std::string_view entry_name, const EntryPatch& patch) {
  // The end record takes 22 bytes when no archive comment follows it, so the search starts there
  // and moves back until the signature matches.
  std::size_t eocd = a.size() >= 22 ? a.size() - 22 : 0;
  while (eocd > 0 && get32(a, eocd) != 0x06054b50) --eocd;
  const std::uint16_t count = get16(a, eocd + 10);
  std::size_t at = get32(a, eocd + 16);
  bool found = false;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint16_t name_len = get16(a, at + 28);
    // A central directory entry is 46 fixed bytes, then name, extra field and comment. A 5-byte
    // name with neither of the others puts the next entry 51 bytes on.
    const std::size_t next = at + 46 + name_len + get16(a, at + 30) + get16(a, at + 32);
    if (std::string_view(a).substr(at + 46, name_len) == entry_name) {
      found = true;
      // The local header repeats these fields at other offsets. Both copies are changed alike, so
      // a reader finds the same values whichever it uses.
      const std::size_t local = get32(a, at + 42);
      if (patch.method) {
        put16(a, at + 10, *patch.method);
        put16(a, local + 8, *patch.method);
      }
      if (patch.mark_encrypted) {
        put16(a, at + 8, get16(a, at + 8) | 1);
        put16(a, local + 6, get16(a, local + 6) | 1);
      }
      if (patch.break_crc) {
        // XOR with a nonzero constant changes any checksum, whatever its value was.
        put32(a, at + 16, get32(a, at + 16) ^ 0x5A5A5A5A);
        put32(a, local + 14, get32(a, local + 14) ^ 0x5A5A5A5A);
      }
      if (patch.declared_size) {
        put32(a, at + 24, *patch.declared_size);
        put32(a, local + 22, *patch.declared_size);
      }
    }
    // The walk goes on after a match, so entries sharing the name are all patched.
    at = next;
  }
  EXPECT_TRUE(found) << "no entry " << entry_name;
  return a;
}

}  // namespace zor::test
