// zor-publish: signs releases and lays out the update server folder.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "release_layout.hpp"
#include "signer.hpp"

namespace {

using namespace zor;

// Turns the command line into Options, loads the signing key and runs one of three commands:
// printing the public key, or publishing a launcher or a Hall release. parse_options checks what
// can be judged from the arguments alone, and run does the rest. Errors come back as results to
// main, which prints them and picks the exit code.
constexpr std::string_view USAGE = R"(usage:
  zor-publish key-text --key KEY.pem [--name TEXT]
      prints the public key file that ZOR_RELEASE_KEY_FILE names
  zor-publish launcher --key KEY.pem --version VERSION --out DIR PLATFORM=FILE...
      writes DIR/launcher.txt, DIR/launcher.sig and each FILE as DIR/<its name>
  zor-publish hall --key KEY.pem --version VERSION --out DIR FILE...
      writes DIR/release/manifest.txt, DIR/release/manifest.sig and DIR/release/<each name>
)";

struct Options {
  std::string command;
  platform::Path key;
  std::string version;
  std::string name = "ZOR Ascendra release key";
  platform::Path out;
  // Arguments that are not options, in order: PLATFORM=FILE pairs for launcher, plain paths for
  // hall, unused by key-text.
  std::vector<std::string> rest;
};

Result<Options> parse_options(const std::vector<std::string>& args) {
  if (args.empty()) return fail("no command");
  Options o;
  o.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // All known options take a value, so any other argument starting with "--" is an error.
    const bool valued = a == "--key" || a == "--version" || a == "--out" || a == "--name";
    if (!valued) {
      if (a.starts_with("--")) return fail(fmt::format("unknown option {}", a));
      o.rest.push_back(a);
      continue;
    }
    if (i + 1 == args.size()) return fail(fmt::format("{} needs a value", a));
    // Takes the next argument whatever it looks like: after --name, even "--key" is a value. A
    // repeated option keeps its last value.
    const std::string& v = args[++i];
    if (a == "--key") o.key = platform::path_from_utf8(v);
    if (a == "--version") o.version = v;
    if (a == "--out") o.out = platform::path_from_utf8(v);
    if (a == "--name") o.name = v;
  }
  if (o.key.empty()) return fail("--key is required");
  // Applies to every command but key-text, so a misspelled command without files is told about the
  // missing options before run can call it unknown.
  if (o.command != "key-text" && (o.version.empty() || o.out.empty() || o.rest.empty()))
    return fail("--version, --out and at least one file are required");
  return o;
}

Status run(const Options& o) {
  // Loaded before the command is looked at, since all three need the key.
  auto signer = publish::ReleaseSigner::load(o.key);
  if (!signer) return fail(signer.error());
  if (o.command == "key-text") {
    std::fputs(signer->public_key_text(o.name).c_str(), stdout);
    return {};
  }
  if (o.command == "launcher") {
    std::vector<publish::LauncherBuild> builds;
    for (const std::string& pair : o.rest) {
      // Split at the first "=", so the path may contain more of them: "linux=a=b" gives platform
      // "linux" and file "a=b". An empty platform passes here and is refused by publish_launcher.
      const auto eq = pair.find('=');
      if (eq == std::string::npos) return fail(fmt::format("{}: expected PLATFORM=FILE", pair));
      builds.push_back({pair.substr(0, eq), platform::path_from_utf8(pair.substr(eq + 1))});
    }
    return publish::publish_launcher(*signer, o.version, builds, o.out);
  }
  if (o.command == "hall") {
    std::vector<platform::Path> files;
    for (const std::string& f : o.rest) files.push_back(platform::path_from_utf8(f));
    return publish::publish_hall(*signer, o.version, files, o.out);
  }
  return fail(fmt::format("unknown command {}", o.command));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (const auto& a : platform::command_line_args(argc, argv)) args.push_back(platform::display_os(a));
  auto options = parse_options(args);
  if (!options) {
    std::fprintf(stderr, "zor-publish: %s\n%s", options.error().c_str(), USAGE.data());
    // 2 means the arguments were wrong and the usage was printed; 1 means the command itself
    // failed.
    return 2;
  }
  if (auto done = run(*options); !done) {
    std::fprintf(stderr, "zor-publish: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
