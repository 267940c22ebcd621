#pragma once
// The two signed release manifests: "launcher.txt" (the launcher program per platform) and
// "release/manifest.txt" (the Hall program and its companion files).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "update/http_client.hpp"

namespace zor {

inline constexpr std::string_view LAUNCHER_MANIFEST = "launcher.txt";
inline constexpr std::string_view LAUNCHER_MAGIC = "ZORLAUNCH 1";
inline constexpr std::string_view HALL_MANIFEST = "release/manifest.txt";
inline constexpr std::string_view HALL_MAGIC = "ZORUPD 1";

inline constexpr std::uint64_t MANIFEST_LIMIT = 16384;
inline constexpr std::uint64_t SIGNATURE_LIMIT = 1024;

struct ManifestEntry {
  std::string platform;  // launcher manifest only; empty in the Hall-program manifest
  std::string name;
  std::string sha256;    // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;

  bool operator==(const ManifestEntry&) const = default;
};

struct Manifest {
  std::string version;  // parses as a version
  std::vector<ManifestEntry> files;  // at least one, in manifest order

  bool operator==(const Manifest&) const = default;
};

// 1+ characters of A-Z a-z 0-9 . _ - not beginning with "." : never a folder, never a way out.
bool is_release_file_name(std::string_view name);

// The manifest of a verified text; empty when any format rule is broken.
std::optional<Manifest> parse_manifest(std::string_view text, std::string_view magic);
// The text parse_manifest reads back as the same manifest (the publishing side writes it).
std::string format_manifest(const Manifest& manifest, std::string_view magic);

// The signature lies beside the manifest: every ".txt" in the path becomes ".sig".
std::string signature_path(std::string_view manifest_path);

// Present (a verified, parsed manifest), absent (the server answered 404: nothing is
// published), or an error text that begins with the manifest's or signature's path.
[[nodiscard]] Result<std::optional<Manifest>> fetch_manifest(Agent& agent, std::string_view path,
                                                             std::string_view magic);

}  // namespace zor
