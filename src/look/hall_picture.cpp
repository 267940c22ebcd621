#include "look/hall_picture.hpp"

#include <cmath>

#include "look/palette.hpp"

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

void draw_hall_picture(const HallFrames& frames, double now,
                       const std::function<void(std::chrono::nanoseconds)>& request_repaint) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const ImVec2 max(min.x + HALL_BOX.x, min.y + HALL_BOX.y);
  ImGui::Dummy(HALL_BOX);
  ImDrawList& p = *ImGui::GetWindowDrawList();
  p.AddRectFilled(min, max, DARK_GOLD.u32());
  p.AddRectFilled(ImVec2(min.x + 1, min.y + 1), ImVec2(max.x - 1, max.y - 1), LIGHT_GOLD.u32());
  p.AddRectFilled(ImVec2(min.x + 2, min.y + 2), ImVec2(max.x - 2, max.y - 2), BLACK.u32());
  const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
  const ImVec2 half(HALL_IMAGE.x / 2, HALL_IMAGE.y / 2);
  const int frame = hall_frame_at(now - frames.created_at);
  p.AddImage(frames.textures[static_cast<std::size_t>(frame)], ImVec2(centre.x - half.x, centre.y - half.y),
             ImVec2(centre.x + half.x, centre.y + half.y));
  request_repaint(HALL_REPAINT);
}

}  // namespace zor::look
