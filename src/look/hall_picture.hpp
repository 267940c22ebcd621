#pragma once
// The animated Hall picture: four 88 x 88 EGA frames of a castle hall's fireplace.
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace zor::look {

inline constexpr int HALL_SIZE = 88;
inline constexpr std::size_t HALL_PIXELS = HALL_SIZE * HALL_SIZE;
inline constexpr int HALL_FRAME_COUNT = 4;
inline constexpr std::array<int, 8> HALL_FRAME_ORDER = {0, 2, 1, 3, 2, 0, 3, 1};
inline constexpr double HALL_STEP_SECONDS = 15.0 / 91.0;
inline constexpr std::chrono::nanoseconds HALL_REPAINT{164835165};
// In logical pixels.
inline const ImVec2 HALL_BOX{156, 186};     // framed picture
inline const ImVec2 HALL_IMAGE{150, 180};   // the stretched image inside

// The four frames' EGA palette indices, one byte a pixel, frame after frame, row by row.
std::span<const std::uint8_t> hall_source();
// One pixel map: 88 lines of 88 hexadecimal digits (the palette index of each pixel).
[[nodiscard]] Result<std::vector<std::uint8_t>> parse_pixel_map(std::string_view text);
// A frame as opaque RGBA.
std::vector<std::uint8_t> hall_frame_rgba(int frame);

// Which frame shows `elapsed` seconds after the frames were made.
int hall_frame_at(double elapsed);

struct HallFrames {
  std::array<ImTextureID, HALL_FRAME_COUNT> textures{};
  double created_at = 0;  // input clock when they were made
};

// Makes a texture of RGBA pixels, sharp when scaled (the window's business).
using TextureMaker = std::function<ImTextureID(std::span<const std::uint8_t> rgba, int width, int height)>;

HallFrames make_hall_frames(const TextureMaker& make_texture, double now);

// The framed picture's size in device pixels at the display scale.
ImVec2 hall_box_size();

// Reserves 156 x 186 (logical) at the current layout position and paints the framed picture for the
// input clock `now`; asks for the repaint that advances the animation.
void draw_hall_picture(const HallFrames& frames, double now,
                       const std::function<void(std::chrono::nanoseconds)>& request_repaint);

}  // namespace zor::look
