/*
 * Picks and paints one frame of a looping picture inside three nested rings. make_hall_frames
 * creates the textures and stores the clock reading; draw_hall_picture subtracts that from its own
 * `now`, so both must come from the same clock. Each draw requests the next repaint, which keeps
 * the loop moving.
 */
#include "look/hall_picture.hpp"

#include <cmath>
#include <utility>

#include "look/border.hpp"
#include "look/palette.hpp"
#include "look/scale.hpp"

namespace zor::look {

int hall_frame_at(double elapsed) {
  const double steps = std::floor(elapsed / HALL_STEP_SECONDS);
  // One second is 6.07 steps, so step 6 shows frame 3. A time before creation stays at step 0,
  // since a negative double must not be cast to unsigned.
  const auto step = steps > 0 ? static_cast<std::uint64_t>(steps) : 0;
  return HALL_FRAME_ORDER[step % HALL_FRAME_ORDER.size()];
}

HallFrames make_hall_frames(const TextureMaker& make_texture, double now) {
  HallFrames frames;
  for (int f = 0; f < HALL_FRAME_COUNT; ++f) {
    const auto rgba = hall_frame_rgba(f);
    frames.textures[static_cast<std::size_t>(f)] = make_texture(rgba, HALL_SIZE, HALL_SIZE);
  }
  frames.created_at = now;
  return frames;
}

ImVec2 hall_box_size() { return ImVec2(whole_px(HALL_BOX.x), whole_px(HALL_BOX.y)); }

void draw_hall_picture(const HallFrames& frames, double now,
                       const std::function<void(std::chrono::nanoseconds)>& request_repaint) {
  // Read before Dummy, which moves the layout cursor past the box.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 box = hall_box_size();
  const ImVec2 max(min.x + box.x, min.y + box.y);
  ImGui::Dummy(box);
  ImDrawList& p = *ImGui::GetWindowDrawList();
  const float line = line_px(1);
  // Whole device pixels on every side, so the nearest-neighbour picture keeps straight edges.
  const ImVec2 image(whole_px(HALL_IMAGE.x), whole_px(HALL_IMAGE.y));
  const ImVec2 at(min.x + std::round((box.x - image.x) / 2), min.y + std::round((box.y - image.y) / 2));
  // Dark gold, light gold, then black up to the picture.
  const auto inset = [&](float by) {
    return std::pair{ImVec2(min.x + by, min.y + by), ImVec2(max.x - by, max.y - by)};
  };
  const auto [gold_min, gold_max] = inset(line);
  const auto [black_min, black_max] = inset(2 * line);
  add_ring(p, min, max, gold_min, gold_max, DARK_GOLD.u32());
  add_ring(p, gold_min, gold_max, black_min, black_max, LIGHT_GOLD.u32());
  add_ring(p, black_min, black_max, at, ImVec2(at.x + image.x, at.y + image.y), BLACK.u32());
  const int frame = hall_frame_at(now - frames.created_at);
  p.AddImage(frames.textures[static_cast<std::size_t>(frame)], at, ImVec2(at.x + image.x, at.y + image.y));
  // One step rounded up to whole nanoseconds, so the wait does not end just short of the next
  // step.
  request_repaint(HALL_REPAINT);
}

}  // namespace zor::look
