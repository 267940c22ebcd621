#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fault_fixture.hpp"
#include "app/startup.hpp"
#include "support/children.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ID = "0123456789ab";

// Where the unpacking died: after `done` entries, with the next file half written or not; at
// the end with the marker written but the folder not yet renamed; with no final folder, with
// one of an earlier attempt that never got its marker, or with the whole one of a launcher that
// unpacked at the same time and got there first. The work folder is a launcher's own, named by
// its process id, or the one folder that launchers before these shared.
enum class Final { None, Stale, Whole };

struct Cut {
  std::size_t done;
  bool half_written_next;
  bool marker_written;
  Final final;
  std::string work;
};

std::vector<Cut> every_cut() {
  const auto& entries = test::payload_entries();
  std::vector<Cut> cuts;
  for (const std::string& work : {work_folder_name(ID, test::ended_process_id()), fmt::format("{}.tmp", ID)}) {
    for (std::size_t done = 0; done <= entries.size(); ++done) {
      for (const Final final : {Final::None, Final::Stale, Final::Whole}) {
        cuts.push_back({done, false, false, final, work});
        if (done < entries.size() && !entries[done].is_folder()) cuts.push_back({done, true, false, final, work});
        if (done == entries.size()) cuts.push_back({done, false, true, final, work});
      }
    }
  }
  return cuts;
}

// The state an unpacking leaves when it dies at the cut, in the unpacker's own layout.
void leave_cut(const platform::Path& data_dir, const Cut& cut) {
  // The other launcher first: its clean-up would take the folder of the one that died.
  if (cut.final == Final::Whole) {
    ASSERT_TRUE(ensure_unpacked(data_dir, test::test_payload(ID)));
  }
  const auto& entries = test::payload_entries();
  const platform::Path work = data_dir / "app" / platform::path_from_utf8(cut.work);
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
  if (cut.final == Final::Stale) test::write(data_dir / "app" / std::string(ID) / "dosbox" / "left-over.dll", "stale");
}

// Wherever an unpacking died, the next start finishes the job from scratch: the payload folder
// equals a clean unpack, no work folder stays, and nothing else in the data folder changes.
TEST(PayloadUnpackInterrupted, NextStartLeavesTheSamePayloadAsACleanUnpack) {
  test::TempDir clean;
  ASSERT_TRUE(ensure_unpacked(clean.path(), test::test_payload(ID)));
  const auto clean_unpack = test::snapshot(clean / "app");

  for (const Cut& cut : every_cut()) {
    SCOPED_TRACE(fmt::format("{}: {} entries done, next half written: {}, marker: {}, final folder: {}", cut.work,
                             cut.done, cut.half_written_next, cut.marker_written, static_cast<int>(cut.final)));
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
