// Prints a Windows shortcut's target and working folder, one line each as UTF-8, as the
// shell's link object reads them. For the tests that drive the launcher from outside.
//   zor_read_shortcut FILE.lnk
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/platform.hpp"
#include "support/shortcut_file.hpp"

int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  if (args.size() != 1) {
    std::fputs("usage: zor_read_shortcut FILE.lnk\n", stderr);
    return 2;
  }
  const auto read = test::read_shortcut(platform::Path(args[0]));
  if (!read) {
    std::fprintf(stderr, "%s: %s\n", platform::display_os(args[0]).c_str(), read.error().c_str());
    return 1;
  }
  _setmode(_fileno(stdout), _O_BINARY);  // line feeds alone
  const std::string text = platform::display_os(read->target) + "\n" + platform::display_os(read->working_dir) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
