// The Windows program file's manifest makes the launcher aware of each monitor's scale, so that
// Windows neither stretches its window nor blurs it. This test program carries the same
// resources (a manifest Windows cannot read would keep it from starting at all).
#include <gtest/gtest.h>
#include <windows.h>

#include <string_view>

namespace zor {
namespace {

std::string_view own_manifest() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return {};
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

TEST(ProgramManifest, DeclaresPerMonitorDpiAwareness) {
  const std::string_view manifest = own_manifest();
  ASSERT_FALSE(manifest.empty()) << "no manifest resource";
  EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor<"), std::string_view::npos) << manifest;
  EXPECT_NE(manifest.find(">true/pm<"), std::string_view::npos) << manifest;
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string_view::npos) << manifest;
}

}  // namespace
}  // namespace zor
