// The file choosers are separate programs on Linux: zenity (GTK), else kdialog (KDE). Each
// prints the chosen path on its standard output and ends with 0, or ends with 1 when cancelled.
#include "platform/dialogs.hpp"

#include <fmt/format.h>
#include <string>
#include <vector>

#include "platform/helper_programs.hpp"
#include "platform/posix/captured_run.hpp"

namespace zor::platform {
namespace {

enum class Pick { Folder, ZipFile };

struct Chooser {
  Path program;
  std::vector<OsString> args;
};

[[nodiscard]] Result<Chooser> chooser_for(Pick pick, std::string_view title) {
  if (auto zenity = find_program("zenity")) {
    if (pick == Pick::Folder)
      return Chooser{*zenity, {"--file-selection", "--directory", fmt::format("--title={}", title)}};
    return Chooser{*zenity, {"--file-selection", "--file-filter=Zip file | *.zip *.ZIP"}};
  }
  if (auto kdialog = find_program("kdialog")) {
    if (pick == Pick::Folder)
      return Chooser{*kdialog, {"--title", std::string(title), "--getexistingdirectory", "."}};
    return Chooser{*kdialog, {"--getopenfilename", ".", "*.zip *.ZIP|Zip file"}};
  }
  return fail("Can't show a file chooser: neither zenity nor kdialog is installed.");
}

[[nodiscard]] Result<std::optional<Path>> choose(Pick pick, std::string_view title) {
  auto chooser = chooser_for(pick, title);
  if (!chooser) return fail(chooser.error());
  auto run = run_and_capture(chooser->program, chooser->args);
  if (!run) return fail(run.error());
  if (run->exit_code == 1) return std::nullopt;
  if (run->exit_code != 0)
    return fail(fmt::format("The file chooser {} ended with code {}.",
                            display(chooser->program.filename()), run->exit_code));
  // The path is the whole output but for the line feed that ends it.
  std::string& text = run->output;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return std::nullopt;
  return Path(text);
}

}  // namespace

Result<std::optional<Path>> choose_folder(std::string_view title) {
  return choose(Pick::Folder, title);
}

Result<std::optional<Path>> choose_zip_file() { return choose(Pick::ZipFile, {}); }

}  // namespace zor::platform
