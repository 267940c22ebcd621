#include "look/hall_picture.hpp"

#include <cmath>

#include "look/palette.hpp"
#include "look/scale.hpp"

namespace zor::look {

int hall_frame_at(double elapsed) {
  const double steps = std::floor(elapsed / HALL_STEP_SECONDS);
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
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 box = hall_box_size();
  const ImVec2 max(min.x + box.x, min.y + box.y);
  ImGui::Dummy(box);
  ImDrawList& p = *ImGui::GetWindowDrawList();
  const float line = line_px(1);
  p.AddRectFilled(min, max, DARK_GOLD.u32());
  p.AddRectFilled(ImVec2(min.x + line, min.y + line), ImVec2(max.x - line, max.y - line), LIGHT_GOLD.u32());
  p.AddRectFilled(ImVec2(min.x + 2 * line, min.y + 2 * line), ImVec2(max.x - 2 * line, max.y - 2 * line),
                  BLACK.u32());
  // Whole device pixels on every side, so the nearest-neighbour picture keeps straight edges.
  const ImVec2 image(whole_px(HALL_IMAGE.x), whole_px(HALL_IMAGE.y));
  const ImVec2 at(min.x + std::round((box.x - image.x) / 2), min.y + std::round((box.y - image.y) / 2));
  const int frame = hall_frame_at(now - frames.created_at);
  p.AddImage(frames.textures[static_cast<std::size_t>(frame)], at, ImVec2(at.x + image.x, at.y + image.y));
  request_repaint(HALL_REPAINT);
}

}  // namespace zor::look
