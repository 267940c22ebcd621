/*
 * Drives the program's screens frame by frame with no window or renderer and reads back what was
 * drawn. The constructor sets up an ImGui context, the scale and the item log; press() and click()
 * change the input state and run frame(), which refills `items` and `texts`. Queries such as
 * item(), focused() and colour_of() see only the last frame. Characters are recovered from
 * vertices by looking up their atlas coordinates in the map that glyph_map() builds.
 */
#include "ui_fixture.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <tuple>

#include "game/import.hpp"
#include "look/scale.hpp"
#include "look/theme.hpp"
#include "synthetic_copy.hpp"
#include "ui/focus.hpp"
#include "ui/frame.hpp"

namespace zor::test {

namespace {

std::string without_spaces(std::string_view s) {
  std::string out;
  std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char c) { return c != ' '; });
  return out;
}

// Writes one, two or three bytes depending on the range. For example 0xE9 becomes 0xC3 0xA9: 0xE9
// >> 6 is 3 and 0xE9 & 0x3F is 0x29.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

using UvKey = std::tuple<float, float, float, float>;

// Every glyph of every loaded font by its place in the atlas.
std::map<UvKey, unsigned> glyph_map() {
  std::map<UvKey, unsigned> map;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
    for (const ImFontGlyph& g : font->Glyphs)
      if (g.Visible) map[{g.U0, g.V0, g.U1, g.V1}] = g.Codepoint;
  return map;
}

// The clipping rectangle of each vertex of a list: the one of the command that draws it.
std::vector<ImVec4> clip_rects(const ImDrawList& list) {
  // A vertex that no command draws keeps this unbounded rectangle and so never counts as clipped.
  std::vector<ImVec4> clips(static_cast<std::size_t>(list.VtxBuffer.Size), ImVec4(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX));
  for (const ImDrawCmd& cmd : list.CmdBuffer)
    for (unsigned n = 0; n < cmd.ElemCount; ++n)
      clips[list.IdxBuffer[static_cast<int>(cmd.IdxOffset + n)] + cmd.VtxOffset] = cmd.ClipRect;
  return clips;
}

// Glyphs are four vertices: top left, top right, bottom right, bottom left. Runs of glyphs of
// one colour become one text. The toolkit also hands over whole lines of text that lie just
// outside a clipping rectangle; they are not seen and are left out.
std::vector<DrawnText> read_texts(const ImDrawData& data, const std::map<UvKey, unsigned>& glyphs) {
  std::vector<DrawnText> texts;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImVector<ImDrawVert>& v = data.CmdLists[l]->VtxBuffer;
    const std::vector<ImVec4> clips = clip_rects(*data.CmdLists[l]);
    bool in_run = false;
    for (int i = 0; i + 3 < v.Size;) {
      // Vertices i and i + 2 are opposite corners, so their uv pairs form the key that glyph_map()
      // stores.
      const auto found = glyphs.find({v[i].uv.x, v[i].uv.y, v[i + 2].uv.x, v[i + 2].uv.y});
      if (found == glyphs.end()) {
        in_run = false;
        // Other shapes need not have four vertices, so the search moves on by one until a glyph
        // starts again.
        ++i;
        continue;
      }
      const ImVec4& clip = clips[static_cast<std::size_t>(i)];
      if (v[i + 2].pos.x <= clip.x || v[i].pos.x >= clip.z || v[i + 2].pos.y <= clip.y || v[i].pos.y >= clip.w) {
        // A glyph outside the clip is skipped whole, but the run stays open for the visible glyphs
        // after it.
        i += 4;
        continue;
      }
      const ImU32 c = v[i].col;
      const look::Rgb colour{static_cast<std::uint8_t>(c >> IM_COL32_R_SHIFT),
                             static_cast<std::uint8_t>(c >> IM_COL32_G_SHIFT),
                             static_cast<std::uint8_t>(c >> IM_COL32_B_SHIFT)};
      // texts.back() is read only inside a run, when at least one text exists. in_run starts false
      // for each list, so a text never spans two lists.
      if (!in_run || texts.back().colour != colour) texts.push_back({colour, {}, {}, {}});
      DrawnText& t = texts.back();
      append_utf8(t.text, found->second);
      // `glyphs` and `boxes` grow together, so one index serves both; `text` holds UTF-8 bytes and
      // cannot be indexed that way.
      t.glyphs.push_back(static_cast<char32_t>(found->second));
      t.boxes.emplace_back(v[i].pos, v[i + 2].pos);
      in_run = true;
      i += 4;
    }
  }
  return texts;
}

}  // namespace

namespace {

StartupResult started(const platform::Path& data_dir, const Settings& settings, const Runtime& runtime) {
  StartupResult r;
  r.data_dir = data_dir;
  r.settings = settings;
  r.runtime = runtime;
  return r;
}

}  // namespace

// The GameFixture base is built before `app`, so its data_dir, settings and runtime are ready to
// be passed on here.
UiTest::UiTest(float scale) : GameFixture("data"), app(started(data_dir, settings, runtime)) {
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = 1.0f / 60;
  // Key slots as a window backend would map them.
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  set_scale(scale);
  ui::set_item_log(&items);
}

UiTest::~UiTest() {
  // `items` is destroyed after this body, so the log must stop pointing at it first.
  ui::set_item_log(nullptr);
  ImGui::DestroyContext(context_);
  look::set_display_scale(1);
}

void UiTest::set_scale(float scale) {
  look::set_display_scale(scale);
  look::apply_theme();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(std::round(640 * scale), std::round(540 * scale));
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // The pixels are not used: the call is made because it builds the font atlas, which NewFrame
  // needs and no renderer here would request.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

void UiTest::press(ImGuiKey key, bool shift) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[io.KeyMap[key]] = true;
  io.KeyShift = shift;
  frame();
  io.KeysDown[io.KeyMap[key]] = false;
  io.KeyShift = false;
  frame();
}

std::optional<std::string> UiTest::focused() const {
  const ImGuiID id = ui::focused_control();
  for (const auto& [label, drawn] : items)
    if (drawn.id == id && id != 0) return label;
  return std::nullopt;
}

void UiTest::frame() {
  // Both are emptied first so that they hold this frame's entries alone. References returned by
  // item() end here.
  window.repaints.clear();
  items.clear();
  ImGui::NewFrame();
  ui::on_frame(app, window, desktop);
  ImGui::Render();
  texts = read_texts(*ImGui::GetDrawData(), glyph_map());
}

const ui::DrawnItem& UiTest::item(std::string_view label) const {
  const auto found = items.find(label);
  if (found == items.end()) {
    ADD_FAILURE() << "no control \"" << label << "\" in the last frame";
    // ADD_FAILURE does not stop the test, so the caller still needs a valid reference; a static
    // object outlives the call.
    static const ui::DrawnItem none;
    return none;
  }
  return found->second;
}

void UiTest::click(std::string_view label) {
  // A copy, not a reference, because the first frame() below clears `items`.
  const ui::DrawnItem target = item(label);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2((target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2);
  frame();
  io.MouseDown[0] = true;
  frame();
  io.MouseDown[0] = false;
  frame();
  // The program draws frames after any input too; this one shows what the click changed.
  frame();
}

std::optional<look::Rgb> UiTest::colour_of(std::string_view text) const {
  const std::string wanted = without_spaces(text);
  // The first match wins, and a text drawn in two colours is not found as a whole, as it lies in
  // two runs.
  for (const DrawnText& t : texts)
    if (t.text.find(wanted) != std::string::npos) return t.colour;
  return std::nullopt;
}

std::optional<ImRect> UiTest::drawn_at(std::string_view text) const {
  std::u32string wanted;
  for (const char c : without_spaces(text)) wanted.push_back(static_cast<unsigned char>(c));
  for (const DrawnText& t : texts) {
    const std::size_t at = t.glyphs.find(wanted);
    // An empty text would be found at 0, where there may be no box to read.
    if (at == std::u32string::npos || wanted.empty()) continue;
    ImRect box = t.boxes[at];
    for (std::size_t i = at; i < at + wanted.size(); ++i) box.Add(t.boxes[i]);
    return box;
  }
  return std::nullopt;
}

void UiTest::add_game_copy() {
  app.launcher.import(copy_folder(tools::make_synthetic_copy()));
  ASSERT_FALSE(app.launcher.status().is_error) << app.launcher.status().text;
}

}  // namespace zor::test
