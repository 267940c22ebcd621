// Writes its arguments, one per line as UTF-8, to the file named by ZOR_ARGDUMP_OUT.
#include <string>

#include "platform/platform.hpp"

int main(int argc, char** argv) {
  using namespace zor::platform;
  const auto out = get_env("ZOR_ARGDUMP_OUT");
  if (!out) return 2;
  std::string text;
  for (const auto& a : command_line_args(argc, argv)) text += display_os(a) + "\n";
  return write_file(Path(*out), text) ? 0 : 3;
}
