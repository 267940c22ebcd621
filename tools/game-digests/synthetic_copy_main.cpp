// Writes the synthetic 2.22 copy (a folder or a .zip) or its digest table.
//   zor_synthetic_copy folder DIR [--variant N] [--no-disk1]
//   zor_synthetic_copy zip FILE [--variant N] [--no-disk1]
//   zor_synthetic_copy table FILE
#include <cstdio>
#include <string>

#include "synthetic_copy.hpp"

namespace {

// Returns the exit code for a wrong command line, so callers can print the text and leave in one
// statement.
int usage() {
  std::fputs("usage: zor_synthetic_copy folder DIR|zip FILE [--variant 0-11] [--no-disk1]\n"
             "       zor_synthetic_copy table FILE\n",
             stderr);
  return 2;
}

}  // namespace

// Exits with 0 when the output is written, 1 when writing fails and 2 for a wrong command line.
// The options are read in full before anything is generated.
int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() < 2) return usage();
  const std::string what = platform::display_os(args[0]);
  const platform::Path target(args[1]);
  tools::SyntheticCopyOptions options;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string arg = platform::display_os(args[i]);
    if (arg == "--no-disk1") {
      options.with_disk1 = false;
    } else if (arg == "--variant" && i + 1 < args.size()) {
      const std::string value = platform::display_os(args[++i]);
      // One or two digits only, so std::stoi can neither throw nor overflow: "7" and "07" pass,
      // "-1" and "007" do not, and "12" is stopped by the range check below.
      if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos)
        return usage();
      options.game_exe_variant = std::stoi(value);
      if (options.game_exe_variant > 11) return usage();
    } else {
      return usage();
    }
  }
  Status done;
  if (what == "folder")
    done = tools::write_copy_folder(make_synthetic_copy(options), target);
  else if (what == "zip")
    done = tools::write_copy_zip(make_synthetic_copy(options), target);
  else if (what == "table" && args.size() == 2)
    done = platform::write_file(target, tools::synthetic_digest_table());
  else
    return usage();
  if (!done) {
    std::fprintf(stderr, "zor_synthetic_copy: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
