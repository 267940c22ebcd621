#pragma once
// Data folders in the states the fault tests start from, and the actions they put through.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/game_context.hpp"
#include "core/payload.hpp"
#include "core/settings.hpp"
#include "core/status.hpp"
#include "platform/platform.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {

using Tree = std::map<std::string, std::string>;

// What an action reported: its error text, or nothing when it worked.
using Outcome = std::optional<std::string>;
inline Outcome outcome_of(const StatusMessage& status) {
  return status.is_error ? Outcome(status.text) : std::nullopt;
}
template <class T>
Outcome outcome_of(const Result<T>& result) {
  return result ? std::nullopt : Outcome(result.error());
}

// What the launcher does after an operation: the DOS programs it put in place go into the
// settings. A failed save is the launcher's to report; these tests look at the files.
void record_in_settings(const platform::Path& data_dir, const std::optional<DosPrograms>& placed);

// A small runtime payload laid out like the real one; entries in archive order, folders
// ending in "/".
struct PayloadEntry {
  std::string name;
  std::string content;
  bool is_folder() const { return name.ends_with('/'); }
};
const std::vector<PayloadEntry>& payload_entries();
PayloadArchive test_payload(std::string_view id = "0123456789ab");

// What the player keeps beside the payload: settings (already holding this build's version,
// so a start rewrites them byte for byte), a game folder with a save and the stored copy.
void write_player_data(const platform::Path& data_dir);
// Everything in the data folder outside "app".
Tree player_data(const platform::Path& data_dir);

// The launcher's side of the game operations, kept outside the file systems under test: the
// DOS programs of its payload and two accepted game copies as folders.
class GameFiles {
 public:
  GameFiles();
  // False when the build's digest table does not accept the synthetic copies.
  static bool copies_accepted();

  // Each loads the settings from the data folder, as a fresh start would, and saves them
  // where the operation does.
  StatusMessage import(const platform::Path& data_dir, const platform::Path& copy) const;
  StatusMessage repair(const platform::Path& data_dir) const;
  Status prepare(const platform::Path& data_dir, bool forced) const;
  // A data folder after the first copy was added.
  void add_first_copy(const platform::Path& data_dir) const;

  TempDir dir{"launcher"};
  mutable Runtime runtime;  // the operations may look for DOSBox again
  platform::Path first_copy;   // GAME.EXE variant 0, no DISK.1 of its own
  platform::Path second_copy;  // another GAME.EXE and a DISK.1 of several blocks

 private:
  template <class Operation>
  auto with_game(const platform::Path& data_dir, Operation operation) const {
    const Settings settings = load_settings(data_dir);
    GameContext game{data_dir, settings, runtime};
    auto outcome = operation(game);
    record_in_settings(data_dir, game.placed);
    return outcome;
  }
};

// True when every required file of `folder` holds an accepted 2.22 file.
bool holds_accepted_copy(const platform::Path& folder);

}  // namespace zor::test
