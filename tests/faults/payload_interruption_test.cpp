#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fault_fixture.hpp"
#include "app/startup.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ID = "0123456789ab";

// Where the unpacking died: after `done` entries, with the next file half written or not; at
// the end with the marker written but the folder not yet renamed; and with or without a final
// folder of an earlier attempt that never got its marker.
struct Cut {
  std::size_t done;
  bool half_written_next;
  bool marker_written;
  bool stale_final;
};

std::vector<Cut> every_cut() {
  const auto& entries = test::payload_entries();
  std::vector<Cut> cuts;
  for (std::size_t done = 0; done <= entries.size(); ++done) {
    for (const bool stale_final : {false, true}) {
      cuts.push_back({done, false, false, stale_final});
      if (done < entries.size() && !entries[done].is_folder()) cuts.push_back({done, true, false, stale_final});
      if (done == entries.size()) cuts.push_back({done, false, true, stale_final});
    }
  }
  return cuts;
}

// The state an unpacking leaves when it dies at the cut, in the unpacker's own layout.
void leave_cut(const platform::Path& data_dir, const Cut& cut) {
  const auto& entries = test::payload_entries();
  const platform::Path work = data_dir / "app" / fmt::format("{}.tmp", ID);
  fs::create_directories(work);
  for (std::size_t i = 0; i < cut.done; ++i) {
    const platform::Path target = work / platform::path_from_utf8(entries[i].name);
    if (entries[i].is_folder())
      fs::create_directories(target);
    else
      test::write(target, entries[i].content);
  }
  if (cut.half_written_next) {
    const auto& next = entries[cut.done];
    test::write(work / platform::path_from_utf8(next.name), next.content.substr(0, next.content.size() / 2));
  }
  if (cut.marker_written) test::write(work / ".complete", ID);
  if (cut.stale_final) test::write(data_dir / "app" / std::string(ID) / "dosbox" / "left-over.dll", "stale");
}

// Wherever an unpacking died, the next start finishes the job from scratch: the payload folder
// equals a clean unpack, no work folder stays, and nothing else in the data folder changes.
TEST(PayloadUnpackInterrupted, NextStartLeavesTheSamePayloadAsACleanUnpack) {
  test::TempDir clean;
  ASSERT_TRUE(ensure_unpacked(clean.path(), test::test_payload(ID)));
  const auto clean_unpack = test::snapshot(clean / "app");

  for (const Cut& cut : every_cut()) {
    SCOPED_TRACE(fmt::format("{} entries done, next half written: {}, marker: {}, stale final folder: {}",
                             cut.done, cut.half_written_next, cut.marker_written, cut.stale_final));
    test::TempDir dir;
    test::write_player_data(dir.path());
    const auto player_before = test::player_data(dir.path());
    leave_cut(dir.path(), cut);

    const StartupResult start = run_startup({dir.path(), std::nullopt, {}}, test::test_payload(ID));
    ASSERT_TRUE(start.runtime) << start.runtime.error();
    EXPECT_EQ(test::read(start.runtime->emulator), test::payload_entries()[1].content);
    EXPECT_EQ(test::snapshot(dir / "app"), clean_unpack);
    EXPECT_EQ(test::player_data(dir.path()), player_before);
  }
}

}  // namespace
}  // namespace zor
