// The help pages: eleven sections of player help, shown in place of the main screen.
#include <fmt/format.h>
#include <imgui.h>

#include <vector>

#include "look/scale.hpp"
#include "look/theme.hpp"
#include "look/title.hpp"
#include "core/build_constants.hpp"
#include "ui/screen.hpp"
#include "ui/widgets.hpp"

namespace zor::ui {

using namespace look;

namespace {

// One shared colour for the running text of the pages.
void paragraph(std::string_view s) { wrapped_text(PALE_YELLOW, s); }

// Returns whether the section is open, and draw_help builds a section's content only then.
// open_at_first gives the state before the player has touched the header.
bool section(const char* title, bool open_at_first = false) {
  return section_header(title, open_at_first, font(Face::Strong, 15), LIGHT_GREEN);
}

}  // namespace

// The id names the table to ImGui, and a second table with the same id in the same window would
// share its column state, so draw_help passes a different one each time. The rows are read only
// during the call, so a list built for one frame will do.
void key_table(const char* id, std::span<const KeyRow> rows) {
  // 8 on each side of a cell gives 16 between the columns; 1.5 above and below, 3 between rows.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(px(8), px(1.5f)));
  // False means the table is clipped or otherwise not drawn, and then neither rows nor EndTable
  // may be issued.
  if (ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed);
    // An action wider than what is left wraps instead of being cut off.
    ImGui::TableSetupColumn("action", ImGuiTableColumnFlags_WidthStretch);
    for (const KeyRow& row : rows) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      text(LIGHT_CYAN, row.key, font(Face::Strong, BODY_SIZE));
      ImGui::TableSetColumnIndex(1);
      wrapped_text(PALE_YELLOW, row.action);
    }
    ImGui::EndTable();
  }
  // Outside the if because the push above ran whether or not the table opened; each push needs its
  // pop.
  ImGui::PopStyleVar();
}

// Runs each frame while the help is up, so texts with placeholders are formatted afresh whenever
// their section is open. alt is the modifier's name as the player reads it, put before "+letter",
// "+E" and "+Enter"; data_dir is only displayed. Button names quoted in the texts are plain copies
// of labels in the screen code, so a renamed button needs its text changed here too.
void draw_help(const platform::Path& data_dir, std::string_view alt) {
  // Title and gap are drawn before the child area opens, so they stay in place while the pages
  // scroll under them.
  draw_title(22);
  space(6);
  // The keyboard is the launcher's own (ui/focus.hpp), not the toolkit's navigation.
  ImGui::BeginChild("##help pages", ImVec2(0, 0), false, ImGuiWindowFlags_NoNavInputs);

  // The one section that starts open, so a new player meets the setup steps without a click.
  if (section("Getting started", true)) {
    paragraph("You need your own copy of Grimholt version 2.22 (the folder with GAME.EXE and the .DAX files, or a "
              ".zip of it). We can't include the game - you add it once and the launcher keeps a copy.");
    // Both names are buttons of draw_first_run, which draw_screen shows only until the game is
    // ready.
    paragraph("1. Choose game folder... or Choose .zip file... (or drag either onto the window).");
    paragraph("2. Press Play. The Adventurers' Hall opens and calls the realm over the internet.");
    paragraph("The first time you run ZORAscendra.exe, Windows may say \"Windows protected your PC\": click More "
              "info, then Run anyway. The launcher then puts itself in your user folder and adds \"Grimholt "
              "Ascendra\" to the Desktop and the Start menu - use those from now on; the downloaded file can be "
              "deleted.");
  }
  if (section("Your account and characters")) {
    paragraph("When the Hall connects it asks for your account name. A new name asks \"Create it?\": press Y, then "
              "choose a password and type it twice.");
    paragraph("Enter the realms (P) shows your adventurers: 1-4 plays one, N makes a new one (the game's own "
              "creation screens), D deletes one, C changes your password.");
    paragraph("To stop typing your password every time, press \"Account and password...\" in the launcher: fill in "
              "Account name and Password, press S to save and Esc to close. Leave the Connection and Number lines "
              "as they are - the launcher sets them.");
    paragraph("Your characters are kept on the server, not on this computer.");
  }
  if (section("Keys in the Adventurers' Hall")) {
    // Static because no row depends on an argument: the list is built on the first frame that
    // shows this section and reused after.
    static const std::vector<KeyRow> hall = {
        {"P", "Enter the realms (choose an adventurer and play)"},
        {"W", "Who's online"},
        {"L", "Letters"},
        {"T", "Wayward Blade Tavern (chat)"},
        {"B", "The General Board"},
        {"G", "Guilds"},
        {"H", "Hall of Fame"},
        {"N", "News of the Realm"},
        {"Q", "Leave Duskmere (closes the game window)"},
        {"F1", "Help"},
        {"Esc", "Back"}};
    key_table("hall", hall);
  }
  if (section("Keys in the game")) {
    // Not static like the hall's list: one row carries alt, and a static list would keep the text
    // of the first call for good. With alt as "Alt" that row reads "Alt+letter".
    const std::vector<KeyRow> game = {
        {"F1", "The game's own key list"},
        {"F2 / Shift+F2", "Adventurers nearby / all adventurers in the game"},
        {"F3 / Shift+F3", "Chat box up 12 lines / 1 line (F3 twice removes a message)"},
        {"F4 / Shift+F4", "Chat box down 12 lines / 1 line"},
        {"F5 / F6", "Choose a player for a message / the previous player"},
        {"F9 / F10", "Previous / next chat colour"},
        {"Arrow keys", "Move, or pick a menu option"},
        {fmt::format("{}+letter", alt), "Menu shortcut (the capital letter of each option)"},
        {"Enter", "Say what you typed, or choose the option"},
        {"Letters and numbers", "Type chat"},
        {"NAME:text", "Say text to one player only"},
        {"Tab", "Accept items from other players on/off"},
        {"PgUp, PgDn", "Page through long option lists"},
        {"Backspace", "Delete chat"}};
    key_table("game", game);
    paragraph(fmt::format("To leave the game: Encamp ({}+E), then Quit and Yes - your character is saved and you are "
                          "back in the Hall. Q in the Hall closes the window.",
                          alt));
  }
  if (section("Function keys (F1-F10) on laptops")) {
    paragraph("If F1-F10 change the volume or brightness instead, hold the Fn key while you press them. Many laptops "
              "also have an Fn Lock (often Fn+Esc) that makes the top row F-keys until you press it again.");
  }
  if (section("Screen and picture")) {
    paragraph(fmt::format("{}+Enter switches between full screen and a window while you play. The game is always "
                          "shown at its original 4:3 shape, with black bars at the sides on a wide screen.",
                          alt));
    // These follow the order of PICTURES and shorten the labels of the Picture choice in
    // draw_main_controls; a new picture mode needs a row here as well.
    static const std::vector<KeyRow> picture = {
        {"Sharp", "Fills your screen's height with crisp pixels. Best for most screens."},
        {"Pixel-perfect", "Every pixel exactly the same size. Crispest, but the picture can be smaller with wider "
                          "borders."},
        {"Old monitor", "Looks like a 1990s CRT monitor, adjusted to your screen."}};
    key_table("picture", picture);
    paragraph("The mouse isn't used by the game - the pointer hides over the game window. Move it out of the window, "
              "or switch with Alt+Tab.");
  }
  if (section("Your keyboard")) {
    paragraph("The game uses your keyboard layout as set in Windows (UK, French, German...), so the keys type what "
              "they show. If you change the layout, restart the game.");
  }
  if (section("Updates")) {
    paragraph(fmt::format("Each time it opens, the launcher looks on {} for updates. A new Hall program (ZOR.COM) is "
                          "put in by itself before you play. A new launcher shows a line under PLAY: press Update now "
                          "and it starts again as the new one. Your game files, account and settings are kept. "
                          "Everything is checked against our signature first.",
                          SITE));
    paragraph("If the game itself ever asks to update ZOR.COM, say Y: it starts again by itself.");
  }
  if (section("If something goes wrong")) {
    // DEFAULT_SERVER is also what the Default button writes to the settings, so the server named
    // here and the one restored there can't drift apart.
    paragraph(fmt::format("Can't connect: check your internet connection, and that Advanced > Server says {} "
                          "(press Default). A firewall must allow the game to call out.",
                          DEFAULT_SERVER));
    paragraph("\"Files corrupted!\", or the game crashes or acts strangely: press Repair game files (it puts your "
              "files back as you added them).");
    paragraph(fmt::format("Advanced > Show DOSBox log shows what happened. Help and news: {}.", SITE));
  }
  if (section("Where your files are, and removing")) {
    paragraph(fmt::format("Everything is kept in: {}", platform::display(data_dir)));
    paragraph("Advanced > Remove from this PC... deletes all of it, the shortcuts and the program.");
    paragraph("Your characters stay on the server either way.");
  }
  if (section("About")) {
    // Placeholders are filled by position, SITE first and then ZOR_EMULATOR_SITE, so a reworded
    // sentence must keep that order or swap the arguments.
    paragraph(fmt::format("Grimholt Ascendra - {}. The game runs in DOSBox Staging ({}), free software under the GNU "
                          "GPL; its source is on our download page. Grimholt belongs to its owners: you need your own "
                          "copy.",
                          SITE, ZOR_EMULATOR_SITE));
    // Passed as a plain string, not through fmt::format, so the library's name {fmt} prints with
    // its braces. Were a value ever to be formatted into this text, the name would have to be
    // written {{fmt}}, or it would be taken for a named argument.
    paragraph("The launcher carries the fonts Open Sans and DejaVu Sans Mono and is built with Dear ImGui, "
              "FreeType, GLFW, libcurl, Mbed TLS, libzip, zlib, {fmt}, JSON for Modern C++ (nlohmann/json), on "
              "Linux libpng and stb, and, on Windows, the MinGW-w64 runtime and Windows import "
              "libraries and the GCC runtime libraries (libstdc++, libgcc). Their copyright and licence notices, "
              "and DOSBox Staging's with the release it is and where its source is, are in NOTICES.txt: beside "
              "the program on our download page, and in the \"app\" folder where your files are kept.");
  }
  // Must run whatever BeginChild returned, which is why its result isn't tested; without it the
  // toolkit would still be inside the child when the frame ends.
  ImGui::EndChild();
}

}  // namespace zor::ui
