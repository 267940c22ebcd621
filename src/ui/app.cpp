/*
 * Moves the start-up result into an App constructed in the caller's place.
 */
#include "ui/app.hpp"

namespace zor::ui {

App build_app(StartupResult started) { return App(std::move(started)); }

}  // namespace zor::ui
