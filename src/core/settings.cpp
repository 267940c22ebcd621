/*
 * Converts the launcher's settings between a Settings value and the JSON text in settings.json.
 * Reading is all or nothing: the parser's callback filters the top-level keys, then each remaining
 * value is checked and applied, and one refusal makes the whole document count as defaults.
 * Writing builds the text by hand in a fixed layout, with the fields in the order the reader's
 * table lists them.
 */
#include "core/settings.hpp"

#include <array>
#include <fmt/format.h>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "core/build_constants.hpp"

namespace zor {
namespace {

using nlohmann::json;

// The order is part of the format: a document that is an array is read by position, so element 0
// is the picture and element 5 the launcher version.
constexpr std::array<std::string_view, 6> FIELDS = {
    "picture", "fullscreen", "server", "installed", "dos_version", "launcher_version"};

bool is_field(std::string_view key) {
  for (auto f : FIELDS)
    if (f == key) return true;
  return false;
}

// Case counts, and the spellings must match picture_name; otherwise a saved file would be refused
// as a whole when it is next loaded.
std::optional<Picture> picture_from_name(std::string_view name) {
  if (name == "Sharp") return Picture::Sharp;
  if (name == "PixelPerfect") return Picture::PixelPerfect;
  if (name == "Crt") return Picture::Crt;
  return std::nullopt;
}

// Applies one field's value; false when the value breaks that field's rule.
bool apply_field(Settings& s, std::string_view field, const json& v) {
  if (field == "picture") {
    std::optional<Picture> p;
    if (v.is_string()) {
      p = picture_from_name(v.get_ref<const std::string&>());
    } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
      // The tagged form some writers use for a unit enum value: {"Crt": null}.
      p = picture_from_name(v.begin().key());
    }
    if (!p) return false;
    s.picture = *p;
    return true;
  }
  if (field == "fullscreen") {
    if (!v.is_boolean()) return false;
    s.fullscreen = v.get<bool>();
    return true;
  }
  if (field == "installed") {
    if (!v.is_object()) return false;
    // Collected aside and moved in once every value has proved to be a string; an empty object
    // gives an empty map.
    std::map<std::string, std::string> m;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!it.value().is_string()) return false;
      m[it.key()] = it.value().get_ref<const std::string&>();
    }
    s.installed = std::move(m);
    return true;
  }
  // The fields left all hold text. Callers pass only names from FIELDS, so one of the three tests
  // below matches.
  if (!v.is_string()) return false;
  const auto& text = v.get_ref<const std::string&>();
  if (field == "server") s.server = text;
  if (field == "dos_version") s.dos_version = text;
  if (field == "launcher_version") s.launcher_version = text;
  return true;
}

std::optional<Settings> read_settings(std::string_view text) {
  // The JSON reader would skip a byte-order mark silently; the file format does not allow one.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  bool duplicate = false;
  std::set<std::string, std::less<>> seen;
  const json::parser_callback_t keep = [&](int depth, json::parse_event_t event, json& parsed) {
    // Depth 1 means a key of the outermost object. Deeper keys, such as the file names inside
    // "installed", pass through unfiltered.
    if (event != json::parse_event_t::key || depth != 1) return true;
    const auto& key = parsed.get_ref<const std::string&>();
    if (!is_field(key)) return false;  // drops the member, whatever its value
    // The parsed object holds a key only once, so a repeat has to be noticed here: {"server": "a",
    // "server": "b"} is refused.
    if (!seen.insert(key).second) duplicate = true;
    return true;
  };
  const json doc = json::parse(text.begin(), text.end(), keep, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error comes back as a discarded value.
  if (doc.is_discarded() || duplicate) return std::nullopt;

  Settings s;
  if (doc.is_object()) {
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (!apply_field(s, it.key(), it.value())) return std::nullopt;
    return s;
  }
  if (doc.is_array()) {
    // A shorter array is fine and leaves the later fields at their defaults: two elements set only
    // picture and fullscreen. Seven are refused.
    if (doc.size() > FIELDS.size()) return std::nullopt;
    for (std::size_t i = 0; i < doc.size(); ++i)
      if (!apply_field(s, FIELDS[i], doc[i])) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          out += fmt::format("\\u{:04x}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

// Changes only the value in memory; it reaches the disk when the settings are saved.
void record_dos_programs(Settings& settings, const DosPrograms& placed) {
  settings.installed = placed.installed;
  settings.dos_version = placed.dos_version;
}

std::string_view picture_name(Picture picture) {
  switch (picture) {
    case Picture::Sharp: return "Sharp";
    case Picture::PixelPerfect: return "PixelPerfect";
    case Picture::Crt: return "Crt";
  }
  // Reached only by a value outside the enum.
  return "Sharp";
}

Settings parse_settings(std::string_view text) {
  return read_settings(text).value_or(Settings{});
}

std::string format_settings(const Settings& s) {
  std::string out = "{\n  \"picture\": ";
  append_json_string(out, picture_name(s.picture));
  out += ",\n  \"fullscreen\": ";
  out += s.fullscreen ? "true" : "false";
  out += ",\n  \"server\": ";
  append_json_string(out, s.server);
  out += ",\n  \"installed\": ";
  if (s.installed.empty()) {
    out += "{}";
  } else {
    out += "{\n";
    bool first = true;
    for (const auto& [name, digest] : s.installed) {
      // The comma goes before each pair but the first, so none trails the last one, which JSON
      // forbids.
      if (!first) out += ",\n";
      first = false;
      out += "    ";
      append_json_string(out, name);
      out += ": ";
      append_json_string(out, digest);
    }
    out += "\n  }";
  }
  out += ",\n  \"dos_version\": ";
  append_json_string(out, s.dos_version);
  out += ",\n  \"launcher_version\": ";
  append_json_string(out, s.launcher_version);
  out += "\n}";
  return out;
}

Settings load_settings(const platform::Path& data_dir) {
  auto text = platform::read_file(data_dir / "settings.json");
  // A file that cannot be read gives the same defaults as one that is refused, so the caller
  // cannot tell them apart.
  if (!text) return Settings{};
  return parse_settings(*text);
}

Status save_settings(const platform::Path& data_dir, const Settings& settings) {
  return platform::write_file(data_dir / "settings.json", format_settings(settings));
}

}  // namespace zor
