#include "ui/app.hpp"

#include "game/game_copy.hpp"

namespace zor::ui {

bool App::game_ready() const { return runtime.has_value() && game_copy_present(data_dir); }

void set_status(App& app, std::string text, bool is_error) { app.status = StatusMessage{std::move(text), is_error}; }

void set_status(App& app, StatusMessage status) { app.status = std::move(status); }

App build_app(StartupResult started) {
  App app;
  app.data_dir = std::move(started.data_dir);
  app.settings = std::move(started.settings);
  app.status = std::move(started.status);
  app.runtime = std::move(started.runtime);
  app.updates.update_check = std::move(started.update_check);
  return app;
}

}  // namespace zor::ui
