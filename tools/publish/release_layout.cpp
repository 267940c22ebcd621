/*
 * Builds a signed release folder from local files. Each public function reads its files into
 * Source records, then passes them to publish, which formats the manifest, checks it, signs it and
 * writes everything out. The two kinds of release differ in their magic, manifest path and file
 * folder, and in whether entries carry a platform. Whole files are held in memory until they are
 * written.
 */
#include "release_layout.hpp"

#include <fmt/format.h>

#include "update/manifest.hpp"
#include "update/sha256.hpp"
#include "core/version.hpp"

namespace zor::publish {
namespace {

namespace fs = std::filesystem;

// The bytes stay beside their entry so that the hash and size in the manifest describe exactly
// what is written, even if the file on disk changes meanwhile.
struct Source {
  ManifestEntry entry;
  std::string bytes;
};

Result<Source> read_source(std::string platform, const platform::Path& file) {
  // Only the last part of the path is kept, so files from different folders end up side by side.
  const std::string name = platform::display(file.filename());
  if (!is_release_file_name(name))
    return fail(fmt::format("{}: a release file name has only A-Z a-z 0-9 . _ - and does not begin "
                            "with \".\"", name));
  auto bytes = platform::read_file(file);
  if (!bytes) return fail(fmt::format("{}: {}", platform::display(file), bytes.error()));
  // The hash and size must be taken before the bytes are moved out on the next line.
  ManifestEntry entry{std::move(platform), name, sha256_hex(*bytes), bytes->size()};
  return Source{std::move(entry), std::move(*bytes)};
}

Status write_to(const platform::Path& path, std::string_view bytes) {
  std::error_code ec;
  // The error is not examined here: if the folder can't be made, the write below fails and reports
  // it.
  fs::create_directories(path.parent_path(), ec);
  if (auto written = platform::write_file(path, bytes); !written)
    return fail(fmt::format("{}: {}", platform::display(path), written.error()));
  return {};
}

// Writes the files first and the signed manifest last, so a server folder being refreshed in
// place never announces a file that is not there yet.
Status publish(const ReleaseSigner& signer, const std::string& version, std::string_view magic,
               const std::vector<Source>& sources, const platform::Path& out_dir,
               std::string_view manifest_path, std::string_view files_folder) {
  if (!parse_version(version)) return fail(fmt::format("{}: not a version", version));
  if (sources.empty()) return fail("a release needs at least one file");
  Manifest manifest{version, {}};
  for (const Source& s : sources) manifest.files.push_back(s.entry);
  const std::string text = format_manifest(manifest, magic);
  if (text.size() > MANIFEST_LIMIT)
    return fail(fmt::format("{}: {} bytes, more than the launcher reads ({})", manifest_path, text.size(),
                            MANIFEST_LIMIT));
  // Reads the text back with the parser and compares it, so a value that the format can't carry
  // stops the release here.
  if (parse_manifest(text, magic) != manifest)
    return fail(fmt::format("{}: the launcher would not read it back", manifest_path));
  // The signature covers the manifest text, and the manifest holds each file's hash, so one
  // signature covers the files as well. All checks and the signing come before the first write: a
  // release refused up to this point leaves the folder untouched.
  auto signature = signer.sign(text);
  if (!signature) return fail(signature.error());

  for (const Source& s : sources) {
    auto written = write_to(out_dir / platform::path_from_utf8(files_folder) / platform::path_from_utf8(s.entry.name),
                            s.bytes);
    if (!written) return written;
  }
  if (auto written = write_to(out_dir / platform::path_from_utf8(signature_path(manifest_path)), *signature);
      !written)
    return written;
  return write_to(out_dir / platform::path_from_utf8(manifest_path), text);
}

}  // namespace

Status publish_launcher(const ReleaseSigner& signer, const std::string& version,
                        const std::vector<LauncherBuild>& builds, const platform::Path& out_dir) {
  std::vector<Source> sources;
  for (const LauncherBuild& b : builds) {
    // The platform becomes part of the manifest text, so an empty one, a space or a line break is
    // refused before the file is read.
    if (b.platform.empty() || b.platform.find_first_of(" \n") != std::string::npos)
      return fail(fmt::format("\"{}\": a platform is one word", b.platform));
    auto source = read_source(b.platform, b.program);
    if (!source) return fail(source.error());
    sources.push_back(std::move(*source));
  }
  // The empty folder name puts the programs directly in out_dir, beside the manifest.
  return publish(signer, version, LAUNCHER_MAGIC, sources, out_dir, LAUNCHER_MANIFEST, "");
}

Status publish_hall(const ReleaseSigner& signer, const std::string& version,
                    const std::vector<platform::Path>& files, const platform::Path& out_dir) {
  std::vector<Source> sources;
  for (const platform::Path& file : files) {
    // Hall files belong to no platform, so the field stays empty.
    auto source = read_source("", file);
    if (!source) return fail(source.error());
    sources.push_back(std::move(*source));
  }
  return publish(signer, version, HALL_MAGIC, sources, out_dir, HALL_MANIFEST, "release");
}

}  // namespace zor::publish
