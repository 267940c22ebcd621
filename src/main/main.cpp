// Entry point: the data folder, a hand-over to a newer installed copy, then the window.
#include <cstdio>
#include <fmt/format.h>

#include "core/build_constants.hpp"
#include "core/window_icon.hpp"
#include "look/theme.hpp"
#include "core/data_folder.hpp"
#include "app/handover.hpp"
#include "core/payload.hpp"
#include "app/self_install.hpp"
#include "app/startup.hpp"
#include "ui/glfw_window.hpp"
#include "ui/system_desktop.hpp"
#include "update/update_check.hpp"

namespace {

// Each variable that exists is taken unchanged, even empty.
zor::Environment read_environment() {
  using zor::platform::get_env;
  return zor::Environment{get_env("ZOR_DATA"), get_env("ZOR_DOSBOX"), get_env("ZOR_FILES"), get_env("ZOR_UPDATE_BASE")};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zor;
  const auto args = platform::command_line_args(argc, argv);
  // The environment is read once here; everything after takes its values from this.
  const Environment env = read_environment();
  const platform::Path data_dir = resolve_data_dir(env);
  if (hand_over(data_dir, args)) return 0;

  LaunchContext launch{data_dir, std::nullopt, env};
  if (!args.empty()) launch.launch_arg = args.front();

  const ui::WindowParameters window{.title = std::string(APP_NAME),
                                    .width = 640,
                                    .height = 540,
                                    .app_id = std::string(APP_ID),
                                    .icon_rgba = window_icon_rgba(),
                                    .icon_size = ICON_SIZE};
  const StartupServices services{
      .self_install = [](const platform::Path& own, const platform::Path& data) { return self_install(own, data); },
      .start_update_check = start_update_check};
  ui::SystemDesktop desktop;
  const Status ran = ui::run_window(
      window,
      [&] {
        look::apply_theme();
        return ui::build_app(run_startup(launch, embedded_payload(), services));
      },
      desktop);
  if (!ran) {
    std::fputs(fmt::format("Error: {}\n", ran.error()).c_str(), stderr);
    return 1;
  }
  return 0;
}
