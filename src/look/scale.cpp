#include "look/scale.hpp"

#include <algorithm>
#include <cmath>

namespace zor::look {
namespace {

// One window, one scale: the toolkit's context is process-wide too.
float current_scale = 1;

}  // namespace

float display_scale() { return current_scale; }

// Below 100 % the 9-point footer would not be legible; above 400 % the font atlas outgrows what
// a texture may hold.
void set_display_scale(float scale) { current_scale = std::isfinite(scale) ? std::clamp(scale, 1.0f, 4.0f) : 1; }

float whole_px(float logical) { return std::round(px(logical)); }

float line_px(float logical) { return std::max(1.0f, whole_px(logical)); }

}  // namespace zor::look
