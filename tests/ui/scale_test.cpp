// The window at 100, 150 and 200 %: everything fits and is laid out in device pixels, fonts are
// rasterised at their scaled size, and the controls answer where they are drawn.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>

#include "look/border.hpp"
#include "look/palette.hpp"
#include "look/scale.hpp"
#include "look/theme.hpp"
#include "synthetic_copy.hpp"
#include "ui_fixture.hpp"

namespace zor {
namespace {

using namespace look;
using test::UiTest;

class ScaledUiTest : public testing::WithParamInterface<float>, public test::UiTest {
 protected:
  ScaledUiTest() : UiTest(GetParam()) {}

  float scale() const { return GetParam(); }
  ImVec2 window() const { return ImGui::GetIO().DisplaySize; }
  float margin() const { return 28 * scale(); }

  // Every control and every drawn text lies inside the content area (the window less its
  // margin), and every control's label lies inside the control.
  void expect_all_inside_content_area(const char* screen) {
    const ImVec2 lo(margin() - 0.5f, margin() - 0.5f);
    const ImVec2 hi(window().x - margin() + 0.5f, window().y - margin() + 0.5f);
    ASSERT_FALSE(items.empty());
    for (const auto& [label, it] : items) {
      EXPECT_TRUE(it.min.x >= lo.x && it.min.y >= lo.y && it.max.x <= hi.x && it.max.y <= hi.y)
          << screen << ": \"" << label << "\" at (" << it.min.x << ", " << it.min.y << ")-(" << it.max.x << ", "
          << it.max.y << ") outside the content area";
      // Labels are ASCII; a list's face shows its entry instead.
      if (label.starts_with("##")) continue;
      const auto caption = drawn_at(label);
      ASSERT_TRUE(caption) << screen << ": \"" << label << "\"";
      EXPECT_TRUE(caption->Min.x >= it.min.x && caption->Max.x <= it.max.x && caption->Min.y >= it.min.y &&
                  caption->Max.y <= it.max.y)
          << screen << ": the label of \"" << label << "\" does not fit in it";
    }
    for (const test::DrawnText& t : texts)
      for (const ImRect& glyph : t.boxes)
        EXPECT_TRUE(glyph.Min.x >= lo.x && glyph.Min.y >= lo.y && glyph.Max.x <= hi.x && glyph.Max.y <= hi.y)
            << screen << ": \"" << t.text << "\" reaches outside the content area at (" << glyph.Min.x << ", "
            << glyph.Min.y << ")-(" << glyph.Max.x << ", " << glyph.Max.y << ")";
  }
};

INSTANTIATE_TEST_SUITE_P(Scales, ScaledUiTest, testing::Values(1.0f, 1.5f, 2.0f),
                         [](const testing::TestParamInfo<float>& info) {
                           return "percent" + std::to_string(static_cast<int>(info.param * 100));
                         });

TEST_P(ScaledUiTest, EveryScreenFitsTheWindowWithNothingCutOff) {
  set_status(app, "Couldn't make the shortcuts: the Desktop folder is read-only.", true);
  frame();
  frame();
  expect_all_inside_content_area("first run");

  add_game_copy();
  frame();
  click("Advanced");
  click("Remove from this PC...");
  ASSERT_TRUE(app.confirm_remove);
  expect_all_inside_content_area("main screen, Advanced open, removal question");

  // The footer stays below everything else.
  const auto footer = drawn_at("runs in DOSBox Staging (GPL)");
  ASSERT_TRUE(footer);
  for (const auto& [label, it] : items) EXPECT_LE(it.max.y, footer->Min.y) << label;

  click("Help");
  EXPECT_LE(item("Back").max.x, window().x - margin() + 0.5f);
  EXPECT_GE(item("Back").min.y, margin() - 0.5f);
  for (const auto& [label, it] : items)
    EXPECT_TRUE(it.min.x >= margin() - 0.5f && it.max.x <= window().x - margin() + 0.5f) << "help: " << label;
}

// A status longer than the room left above the footer: the "Missing:" list of a copy that holds
// only its GAME.EXE, under the open "Advanced" section with the removal question. It stays
// above the footer, breaks only between the names, and scrolls a line at a time through all of
// them; a new status starts at its first line again.
TEST_P(ScaledUiTest, ALongStatusStaysAboveTheFooterBreaksBetweenNamesAndScrolls) {
  add_game_copy();
  frame();
  click("Advanced");
  click("Remove from this PC...");
  const auto import_only = [&](std::set<std::string> kept, std::string_view folder) {
    FileSet files = tools::make_synthetic_copy();
    std::erase_if(files, [&](const auto& file) { return !kept.contains(file.first); });
    app.launcher.import(copy_folder(files, folder));
    frame();
    frame();
  };
  import_only({"GAME.EXE"}, "part");
  const std::string status = app.launcher.status().text;
  const std::string_view heading = "\nMissing: ";
  ASSERT_TRUE(status.starts_with("This copy isn't complete 2.22 game files.") && status.contains(heading)) << status;
  std::set<std::string> names;
  for (std::string_view list = std::string_view(status).substr(status.find(heading) + heading.size());;) {
    const std::size_t comma = list.find(", ");
    names.emplace(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 2);
  }
  ASSERT_GT(names.size(), 20u);

  expect_all_inside_content_area("long status");
  EXPECT_TRUE(shows("This copy isn't complete 2.22 game files.")) << "its first line shows first";
  const auto footer = drawn_at("runs in DOSBox Staging (GPL)");
  ASSERT_TRUE(footer);
  const float line = ImGui::GetFontSize();
  std::set<std::string> seen;
  for (int notch = 0; notch < 40 && seen.size() < names.size(); ++notch) {
    const test::DrawnText* shown = nullptr;
    for (const test::DrawnText& t : texts)
      if (t.colour == LIGHT_RED) shown = &t;
    ASSERT_NE(shown, nullptr);
    for (const ImRect& glyph : shown->boxes)
      ASSERT_LE(glyph.Max.y, footer->Min.y) << "the status reaches into the footer at " << notch << " notches";
    // The names without their separators; every glyph of one on the same baseline.
    std::size_t from = 0;
    for (std::size_t i = 0; i <= shown->glyphs.size(); ++i) {
      if (i < shown->glyphs.size() && shown->glyphs[i] != U',' && shown->glyphs[i] != U':') continue;
      std::string name;
      float lowest = -FLT_MAX, highest = FLT_MAX;
      for (std::size_t g = from; g < i; ++g) {
        name += static_cast<char>(shown->glyphs[g]);
        lowest = std::max(lowest, shown->boxes[g].Max.y);
        highest = std::min(highest, shown->boxes[g].Max.y);
      }
      from = i + 1;
      if (!names.contains(name)) continue;
      seen.insert(name);
      EXPECT_LT(lowest - highest, line / 2) << name << " is broken across lines";
    }
    // A notch of the wheel over the status.
    const ImRect first = shown->boxes.front();
    ImGui::GetIO().MousePos = first.GetCenter();
    frame();
    ImGui::GetIO().MouseWheel = -1;
    frame();
    ImGui::GetIO().MouseWheel = 0;
    frame();
    expect_all_inside_content_area(fmt::format("long status, {} notches down", notch + 1).c_str());
  }
  EXPECT_EQ(seen, names) << "every name shows once scrolled";
  EXPECT_FALSE(shows("This copy isn't complete 2.22 game files.")) << "scrolled past the first line";

  import_only({"GAME.EXE", "8X8D.DAX"}, "another part");
  EXPECT_TRUE(shows("This copy isn't complete 2.22 game files.")) << "a new status shows from its first line";
}

TEST_P(ScaledUiTest, FontsAreRasterisedAtTheScaledSizeNotStretched) {
  frame();
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (const LoadedFont& loaded : loaded_fonts()) {
    const ImFont* f = font(loaded.face, loaded.size);
    const std::string name = fmt::format("face {} at {}", static_cast<int>(loaded.face), loaded.size);
    EXPECT_FLOAT_EQ(f->FontSize, loaded.size * scale()) << name;
    for (const ImFontGlyph& g : f->Glyphs) {
      if (!g.Visible) continue;
      // A glyph covers as many device pixels as it has pixels in the atlas, one for one.
      ASSERT_NEAR(g.X1 - g.X0, (g.U1 - g.U0) * static_cast<float>(atlas.TexWidth), 0.01f) << name;
      ASSERT_NEAR(g.Y1 - g.Y0, (g.V1 - g.V0) * static_cast<float>(atlas.TexHeight), 0.01f) << name;
    }
  }
  // The body face's capitals are 0.52 of its size (ascent and descent together).
  const ImFontGlyph* h = font(Face::Body, BODY_SIZE)->FindGlyph('H');
  EXPECT_NEAR(h->Y1 - h->Y0, 0.52f * 13 * scale(), 1);
}

// As in the program: once the atlas is uploaded its build inputs go, the fonts stay found and
// drawn, and a change of scale builds the atlas anew.
TEST_P(ScaledUiTest, FontsStayUsableOnceTheirSourcesAreReleasedAndRebuildOnAScaleChange) {
  add_game_copy();
  for (const float s : {scale(), scale() == 2 ? 1.0f : 2.0f}) {
    set_scale(s);
    release_font_sources(*ImGui::GetIO().Fonts);
    EXPECT_EQ(ImGui::GetIO().Fonts->ConfigData.Size, 0);
    for (const LoadedFont& loaded : loaded_fonts())
      EXPECT_FLOAT_EQ(font(loaded.face, loaded.size)->FontSize, loaded.size * s) << loaded.size;
    frame();
    EXPECT_TRUE(shows("PLAY"));
    EXPECT_TRUE(shows("GRIMHOLT"));
    EXPECT_TRUE(shows("ASCENDRA"));
  }
}

// Text drawn on black shows the brightest pixel at its colour times the glyph's coverage: the
// footer's small light text and the body text reach at least 90 % of their colours.
TEST_P(ScaledUiTest, SmallAndBodyTextReachNinetyPercentOfTheirColours) {
  unsigned char* alpha = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&alpha, &w, &h);
  const auto brightest = [&](const ImFont* f, std::string_view text) {
    int best = 0;
    for (char c : text) {
      const ImFontGlyph* g = f->FindGlyph(static_cast<ImWchar>(c));
      if (g == nullptr || !g->Visible) continue;
      for (int y = static_cast<int>(std::lround(g->V0 * h)); y < static_cast<int>(std::lround(g->V1 * h)); ++y)
        for (int x = static_cast<int>(std::lround(g->U0 * w)); x < static_cast<int>(std::lround(g->U1 * w)); ++x)
          best = std::max<int>(best, alpha[y * w + x]);
    }
    return best / 255.0;
  };
  EXPECT_GE(brightest(font(Face::Body, SMALL_SIZE), "Launcher 0.2.2 runs in DOSBox Staging (GPL)"), 0.9);
  EXPECT_GE(brightest(font(Face::Body, BODY_SIZE), "First, add your own copy of the game"), 0.9);
}

// The border, the gems and the Hall picture keep their shapes in whole device pixels.
TEST_P(ScaledUiTest, BorderGemsAndPictureScaleInWholePixels) {
  add_game_copy();
  frame();
  const float s = scale();
  const ImDrawList& background = *ImGui::GetBackgroundDrawList();
  std::vector<ImVec2> white;
  float dark_gold_depth = 0;
  for (int i = 0; i + 3 < background.VtxBuffer.Size; i += 4) {
    const ImDrawVert& v = background.VtxBuffer[i];
    if (v.col == WHITE.u32()) white.push_back(v.pos);
    if (v.col == DARK_GOLD.u32() && v.pos.x == 0 && v.pos.y == 0 && background.VtxBuffer[i + 2].pos.x == window().x)
      dark_gold_depth = std::max(dark_gold_depth, background.VtxBuffer[i + 2].pos.y);
  }
  ASSERT_EQ(white.size(), 4u);
  EXPECT_EQ(white[0].x, std::round(3 * s));
  EXPECT_EQ(white[3].x, window().x - std::round(16 * s) + std::round(3 * s));
  EXPECT_EQ(dark_gold_depth, std::round(3 * s)) << "the outer stripe";
  EXPECT_EQ(border_depth(), std::round(16 * s));

  // The picture: the one image that is not the font atlas.
  const ImDrawList* panel = nullptr;
  const ImDrawCmd* image = nullptr;
  const ImDrawData& data = *ImGui::GetDrawData();
  for (int l = 0; l < data.CmdListsCount; ++l)
    for (const ImDrawCmd& cmd : data.CmdLists[l]->CmdBuffer)
      if (cmd.TextureId != ImGui::GetIO().Fonts->TexID && cmd.ElemCount > 0) {
        panel = data.CmdLists[l];
        image = &cmd;
      }
  ASSERT_NE(image, nullptr);
  const auto vertex = [&](unsigned n) {
    return panel->VtxBuffer[static_cast<int>(panel->IdxBuffer[static_cast<int>(image->IdxOffset + n)] + image->VtxOffset)];
  };
  const ImDrawVert top_left = vertex(0), bottom_right = vertex(2);
  const ImVec2 size(bottom_right.pos.x - top_left.pos.x, bottom_right.pos.y - top_left.pos.y);
  EXPECT_EQ(size.x, std::round(150 * s));
  EXPECT_EQ(size.y, std::round(180 * s));
  EXPECT_NEAR(size.y / size.x, 1.2, 0.005);
  EXPECT_EQ(top_left.pos.x, std::round(top_left.pos.x));
  EXPECT_EQ(top_left.pos.y, std::round(top_left.pos.y));
  EXPECT_EQ(top_left.pos.x, std::round(28 * s) + std::round(3 * s)) << "centred in its frame";
}

// The same controls, laid out again at 150 % and 200 % in the running window, are that much
// larger, where that much further, and a click in them at the new size works.
TEST_F(UiTest, MovingToAnotherScaleLaysTheWindowOutAgain) {
  add_game_copy();
  frame();
  const ui::ItemLog at_100 = items;
  for (const float s : {1.5f, 2.0f}) {
    set_scale(s);
    frame();
    frame();
    for (const auto& [label, before] : at_100) {
      ASSERT_TRUE(has_item(label)) << label;
      const ui::DrawnItem& now = item(label);
      const ImVec2 old_size(before.max.x - before.min.x, before.max.y - before.min.y);
      const ImVec2 new_size(now.max.x - now.min.x, now.max.y - now.min.y);
      // Hinted text is not exactly proportional: small text comes out a little wider.
      EXPECT_NEAR(new_size.x / old_size.x, s, 0.1 * s) << label << " at " << s;
      EXPECT_NEAR(new_size.y / old_size.y, s, 0.1 * s) << label << " at " << s;
      EXPECT_NEAR(now.min.x, before.min.x * s, 0.03f * 640 * s) << label << " at " << s;
      EXPECT_NEAR(now.min.y, before.min.y * s, 0.03f * 540 * s) << label << " at " << s;
    }
    EXPECT_EQ(item("Help").max.x - item("Help").min.x, 64 * s);
    EXPECT_EQ(item("Help").max.y - item("Help").min.y, 24 * s);
  }
  click("Advanced");
  EXPECT_TRUE(has_item("Remove from this PC..."));
  click("Help");
  EXPECT_TRUE(app.show_help);
}

}  // namespace
}  // namespace zor
