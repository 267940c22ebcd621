// The look's pieces that decide something: the animation order, the pixel maps, the palette and
// where the border's corner gems go.
#include <gtest/gtest.h>

#include <set>

#include "look/border.hpp"
#include "look/hall_picture.hpp"
#include "look/palette.hpp"
#include <imgui.h>

#include <algorithm>

namespace zor {
namespace {

using namespace look;

TEST(HallAnimation, StepsThroughTheOrderEvery15Of91SecondsAndRepeats) {
  // Ten steps for an order of eight: the last two, 0 and 2, show the wrap back to the start.
  // Adding 0.5 samples the middle of each step, so rounding at a boundary can't change the result.
  const std::vector<int> expected = {0, 2, 1, 3, 2, 0, 3, 1, 0, 2};
  for (std::size_t step = 0; step < expected.size(); ++step)
    EXPECT_EQ(hall_frame_at((static_cast<double>(step) + 0.5) * HALL_STEP_SECONDS), expected[step]) << step;
  // A time before zero gives the first frame instead of a negative index.
  EXPECT_EQ(hall_frame_at(-3.0), 0);
  EXPECT_EQ(hall_frame_at(HALL_STEP_SECONDS * 0.999), 0);
  // With steps of 15/91 second this is roughly step 6 billion, more than a 32-bit int can hold, so
  // the step has to be counted in a wider type before it is reduced modulo 8.
  EXPECT_EQ(hall_frame_at(1e9), HALL_FRAME_ORDER[static_cast<std::size_t>(1e9 / HALL_STEP_SECONDS) % 8]);
}

TEST(HallPixelMaps, AreFourDifferentFramesInTheAllowedColours) {
  const auto source = hall_source();
  ASSERT_EQ(source.size(), HALL_PIXELS * HALL_FRAME_COUNT);
  const std::set<int> allowed = {0, 4, 6, 7, 8, 9, 12, 14, 15};
  std::set<int> used;
  for (std::uint8_t index : source) used.insert(index);
  EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), used.begin(), used.end()));
  EXPECT_EQ(used, allowed) << "the picture uses its whole palette";
  for (int a = 0; a < HALL_FRAME_COUNT; ++a)
    for (int b = a + 1; b < HALL_FRAME_COUNT; ++b)
      EXPECT_FALSE(std::equal(source.begin() + a * HALL_PIXELS, source.begin() + (a + 1) * HALL_PIXELS,
                              source.begin() + b * HALL_PIXELS))
          << "frames " << a << " and " << b << " are the same";

  const auto rgba = hall_frame_rgba(1);
  ASSERT_EQ(rgba.size(), HALL_PIXELS * 4);
  for (std::size_t i = 0; i < HALL_PIXELS; ++i) {
    // Frame 1 starts HALL_PIXELS into the source. Checking it rather than frame 0 shows that the
    // frame's offset is applied.
    const Rgb c = ega_colour(source[HALL_PIXELS + i]);
    ASSERT_EQ((Rgb{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]}), c) << i;
    ASSERT_EQ(rgba[i * 4 + 3], 255) << i;
  }
}

TEST(HallPixelMaps, MalformedMapsAreRefused) {
  const std::string row(HALL_SIZE, '7');
  std::string good;
  for (int i = 0; i < HALL_SIZE; ++i) good += row + "\n";
  ASSERT_TRUE(parse_pixel_map(good));
  EXPECT_EQ(parse_pixel_map(good)->size(), HALL_PIXELS);
  struct Case {
    std::string text;
    const char* error;
  };
  std::string bad_digit = good;
  // Each line takes 88 digits and a newline, so index 88 + 1 + 5 = 94 is the sixth pixel of the
  // second line.
  bad_digit[HALL_SIZE + 1 + 5] = 'g';
  // The first case cuts off the last row with its newline. The second swaps the first row for one
  // with an extra digit, which keeps the line count at 88 so that only the width is wrong.
  for (const Case& c : {Case{good.substr(0, good.size() - row.size() - 1), "87 lines, not 88"},
                        Case{row + "7\n" + good.substr(row.size() + 1), "line 1: 89 pixels, not 88"},
                        Case{bad_digit, "line 2: 'g' is not a palette index"}}) {
    const auto parsed = parse_pixel_map(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error);
  }
}

TEST(EgaPalette, FollowsTheAdaptersDefaultSetting) {
  struct Case {
    int index;
    Rgb colour;
  };
  // Dark colours use 170 for a channel that is on, and bright ones add 85 to all three channels.
  // Index 6 is the exception: its green is 85, not 170, which makes it brown instead of dark
  // yellow.
  for (const Case c : {Case{0, {0, 0, 0}}, Case{1, {0, 0, 170}}, Case{4, {170, 0, 0}}, Case{6, {170, 85, 0}},
                       Case{7, {170, 170, 170}}, Case{8, {85, 85, 85}}, Case{9, {85, 85, 255}},
                       Case{12, {255, 85, 85}}, Case{14, {255, 255, 85}}, Case{15, {255, 255, 255}}})
    EXPECT_EQ(ega_colour(c.index), c.colour) << c.index;
}

// The border follows a window larger than its start size: each corner's white gem spot sits
// 3 pixels inside that corner's 16-pixel square.
TEST(FrameBorder, GemsFollowTheWindowsCorners) {
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // No renderer is attached that would build the font atlas, and NewFrame() needs it built. The
  // returned pixels themselves are not used.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  ImGui::NewFrame();
  ImDrawList& painter = *ImGui::GetBackgroundDrawList();
  const int before = painter.VtxBuffer.Size;
  draw_frame_border(painter, ImVec2(0, 0), ImVec2(800, 600));
  std::vector<ImVec2> white_spots;
  // A filled rectangle adds four vertices, the first at its top left corner, so steps of four look
  // at one position and colour per rectangle.
  for (int i = before; i + 3 < painter.VtxBuffer.Size; i += 4)
    if (painter.VtxBuffer[i].col == WHITE.u32()) white_spots.push_back(painter.VtxBuffer[i].pos);
  EXPECT_EQ((painter.VtxBuffer.Size - before) / 4, 36) << "20 stripes, 16 gem squares";
  ASSERT_EQ(white_spots.size(), 4u);
  // The right and bottom values follow from the window size: 800 - 16 + 3 = 787 and 600 - 16 + 3 =
  // 587. The order is the drawing order: top left, top right, bottom left, bottom right.
  const std::vector<std::pair<float, float>> corners = {{3, 3}, {787, 3}, {3, 587}, {787, 587}};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    EXPECT_EQ(white_spots[i].x, corners[i].first) << i;
    EXPECT_EQ(white_spots[i].y, corners[i].second) << i;
  }
  ImGui::EndFrame();
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace zor
