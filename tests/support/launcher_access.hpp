#pragma once
// What the tests put straight into a launcher in place of its workers' and the start-up's results:
// an update check's report or a download in flight, a runtime whose DOSBox is still to be asked.
#include "app/launcher.hpp"

namespace zor {

struct LauncherTestAccess {
  static UpdateState& updates(Launcher& launcher) { return launcher.updates_; }
  static Runtime& runtime(Launcher& launcher) { return launcher.runtime_; }
  // What a game or Hall install hands back, recorded the model's way.
  static void record(Launcher& launcher, const DosPrograms& placed) { launcher.record(placed); }
};

}  // namespace zor
