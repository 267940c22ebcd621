/*
 * Turns a signed text from the update server into a Manifest, and formats one back into text. A
 * fetch passes through fixed steps: the manifest, its signature, the check of that signature over
 * the bytes as received, the UTF-8 check, and only then the parser. Parsing is all or nothing, so
 * one bad line rejects the whole text. Parser and formatter share one layout: magic, VERSION line,
 * then pairs of FILE and SHA lines, with a platform field only under the launcher's magic.
 */
#include "update/manifest.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/utf8.hpp"
#include "update/signature.hpp"
#include "core/version.hpp"

namespace zor {
namespace {

// Keeps empty parts: "a  5" with two spaces gives three fields, so the field count in parse_entry
// refuses it. The parts are views into `text` and live no longer than its buffer.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool is_lower_hex(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<ManifestEntry> parse_entry(std::string_view file_line, std::string_view sha_line,
                                         bool with_platform) {
  constexpr std::string_view file_prefix = "FILE ";
  constexpr std::string_view sha_prefix = "SHA ";
  if (!file_line.starts_with(file_prefix)) return std::nullopt;
  // The exact length, 4 + 64 = 68 characters, also refuses anything after the digest, such as a
  // carriage return.
  if (sha_line.size() != sha_prefix.size() + 64 || !sha_line.starts_with(sha_prefix)) return std::nullopt;
  const std::string_view digest = sha_line.substr(sha_prefix.size());
  if (!is_lower_hex(digest)) return std::nullopt;

  const auto fields = split(file_line.substr(file_prefix.size()), ' ');
  if (fields.size() != (with_platform ? 3u : 2u)) return std::nullopt;
  ManifestEntry entry;
  std::size_t i = 0;
  if (with_platform) entry.platform = fields[i++];
  entry.name = fields[i++];
  const auto size = parse_decimal_u64(fields[i]);
  // The name goes into a download address later, so a slash or a leading dot has to be stopped
  // here.
  if (!is_release_file_name(entry.name) || !size) return std::nullopt;
  entry.size = *size;
  entry.sha256 = digest;
  return entry;
}

}  // namespace

bool is_release_file_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

std::optional<Manifest> parse_manifest(std::string_view text, std::string_view magic) {
  if (text.empty() || text.back() != '\n') return std::nullopt;
  // Without this, split would yield an empty last line and upset the pair count below.
  text.remove_suffix(1);
  const auto lines = split(text, '\n');
  if (lines.size() < 2 || lines[0] != magic) return std::nullopt;

  constexpr std::string_view version_prefix = "VERSION ";
  if (!lines[1].starts_with(version_prefix)) return std::nullopt;
  Manifest manifest;
  manifest.version = lines[1].substr(version_prefix.size());
  if (!parse_version(manifest.version)) return std::nullopt;

  const std::size_t pairs_from = 2;
  // Six lines leave 4, which is two files; five leave 3, a line without its partner; two leave
  // none, and a manifest with no files is refused.
  if (lines.size() - pairs_from < 2 || (lines.size() - pairs_from) % 2 != 0) return std::nullopt;
  const bool with_platform = magic == LAUNCHER_MAGIC;
  for (std::size_t i = pairs_from; i < lines.size(); i += 2) {
    auto entry = parse_entry(lines[i], lines[i + 1], with_platform);
    if (!entry) return std::nullopt;
    manifest.files.push_back(std::move(*entry));
  }
  return manifest;
}

std::string format_manifest(const Manifest& manifest, std::string_view magic) {
  std::string text = fmt::format("{}\nVERSION {}\n", magic, manifest.version);
  const bool with_platform = magic == LAUNCHER_MAGIC;
  for (const ManifestEntry& e : manifest.files) {
    if (with_platform)
      text += fmt::format("FILE {} {} {}\n", e.platform, e.name, e.size);
    else
      text += fmt::format("FILE {} {}\n", e.name, e.size);
    text += fmt::format("SHA {}\n", e.sha256);
  }
  return text;
}

// "release/manifest.txt" becomes "release/manifest.sig"; each pass copies the text before a match
// and skips the 4 characters of ".txt".
std::string signature_path(std::string_view manifest_path) {
  std::string out;
  for (;;) {
    const auto at = manifest_path.find(".txt");
    out += manifest_path.substr(0, at);
    if (at == std::string_view::npos) return out;
    out += ".sig";
    manifest_path.remove_prefix(at + 4);
  }
}

Result<std::optional<Manifest>> fetch_manifest(Agent& agent, std::string_view path,
                                               std::string_view magic) {
  auto text = fetch_with_status(agent, path, MANIFEST_LIMIT);
  if (!text) {
    // Only the server's own "not found" means nothing is published; a port or a time in the
    // text of another failure may hold the same digits.
    if (text.error().http_status == 404) return std::optional<Manifest>();
    return fail(std::move(text.error().text));
  }
  // A 404 here is an error, unlike above: a manifest whose signature is absent must not pass for
  // "nothing published".
  auto signature = fetch(agent, signature_path(path), SIGNATURE_LIMIT);
  if (!signature) return fail(std::move(signature.error()));
  if (!verify_release_signature(*text, *signature))
    return fail(fmt::format("{}: the signature doesn't verify - not installed", path));
  if (!utf8::is_valid(*text)) return fail(fmt::format("{}: not text", path));
  auto manifest = parse_manifest(*text, magic);
  if (!manifest) return fail(fmt::format("{}: not a manifest", path));
  return manifest;
}

}  // namespace zor
