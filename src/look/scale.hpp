#pragma once
// The display scale: device pixels per logical pixel of the look (1 at 100 %, 1.5 at 150 %).
// The look and the screens are written in logical pixels; everything drawn is in device pixels,
// so text and edges are rasterised for the screen rather than stretched.
namespace zor::look {

float display_scale();
// Takes effect with the next apply_theme().
void set_display_scale(float scale);

// A length of the look in device pixels.
inline float px(float logical) { return logical * display_scale(); }
// The same rounded to whole device pixels, for edges that must stay sharp.
float whole_px(float logical);
// A line `logical` pixels thick: whole device pixels, never thinner than one.
float line_px(float logical);

}  // namespace zor::look
