/*
 * Pins down the JSON text of the launcher's settings in both directions. Reading is all or
 * nothing: one bad field gives the full defaults, with no error to the caller. Writing has one
 * fixed layout, compared byte for byte, so a change to it breaks these tests. Loading and saving
 * use the same text in settings.json in the data folder, and only saving reports a failure.
 */
#include <gtest/gtest.h>

#include "core/settings.hpp"
#include "support/temp_dir.hpp"

namespace zor {
namespace {

Settings sample() {
  Settings s;
  s.picture = Picture::Crt;
  s.fullscreen = false;
  s.server = "play.example:5001";
  s.installed = {{"ZOR.COM", "0123456789abcdef0123456789abcdef"}, {"HALL.DAX", "ffff"}};
  s.dos_version = "1.5.0-0fd5254";
  s.launcher_version = "0.2.2";
  return s;
}

TEST(Settings, MalformedFilesGiveAllDefaults) {
  // Many rows carry a good server, "a:1", so a reader that kept the good fields and dropped the
  // bad one would differ from the defaults and be caught. A known key given twice is refused even
  // with equal values, and the array of seven items is one too long for the six fields.
  const char* bad[] = {
      "",
      "   \r\n\t ",
      "\"text\"",
      "42",
      "[]",  // an empty array is read as no fields: the defaults, by another road
      "null",
      "{\"server\": \"a:1\"} x",
      "\xEF\xBB\xBF{\"server\": \"a:1\"}",
      "{\"picture\": \"sharp\", \"server\": \"a:1\"}",
      "{\"picture\": null, \"server\": \"a:1\"}",
      "{\"picture\": {\"Crt\": 1}, \"server\": \"a:1\"}",
      "{\"picture\": {\"Crt\": null, \"Sharp\": null}, \"server\": \"a:1\"}",
      "{\"fullscreen\": 1, \"server\": \"a:1\"}",
      "{\"fullscreen\": \"true\", \"server\": \"a:1\"}",
      "{\"server\": null}",
      "{\"server\": 5000}",
      "{\"installed\": [], \"server\": \"a:1\"}",
      "{\"installed\": {\"ZOR.COM\": 1}, \"server\": \"a:1\"}",
      "{\"dos_version\": 1.5, \"server\": \"a:1\"}",
      "{\"server\": \"a:1\", \"server\": \"a:1\"}",
      "{\"server\": \"a:1\", \"launcher_version\": \"1\", \"launcher_version\": \"2\"}",
      "[\"Sharp\", true, \"a:1\", {}, \"\", \"0.2.2\", 7]",
      "[\"sharp\"]",
      "{\"server\": \"a:1\"",
      "{\"server\": \"\xff\"}",
  };
  for (const char* text : bad) EXPECT_EQ(parse_settings(text), Settings{}) << text;
}

TEST(Settings, ReadsWhatTheRulesAllow) {
  Settings only_server;
  only_server.server = "a:1";
  EXPECT_EQ(parse_settings("{\"server\": \"a:1\"}"), only_server);
  // Unknown keys are skipped whatever their value, and names are matched by case: "Server" is an
  // unknown key here.
  EXPECT_EQ(parse_settings(" \n{\"server\": \"a:1\", \"extra\": 12, \"Server\": [1]}\r\n\t"), only_server);

  Settings crt;
  crt.picture = Picture::Crt;
  EXPECT_EQ(parse_settings("{\"picture\": {\"Crt\": null}}"), crt);

  Settings from_array;
  from_array.picture = Picture::PixelPerfect;
  from_array.fullscreen = false;
  from_array.server = "x:2";
  // An array gives the fields in their fixed order, picture, fullscreen, server and so on; those
  // left off the end keep their defaults.
  EXPECT_EQ(parse_settings("[\"PixelPerfect\", false, \"x:2\"]"), from_array);

  // Inside installed a repeated name is no error and the last value wins, unlike a repeated field
  // of the settings.
  const Settings twice = parse_settings("{\"installed\": {\"ZOR.COM\": \"a\", \"ZOR.COM\": \"b\"}}");
  ASSERT_EQ(twice.installed.size(), 1u);
  EXPECT_EQ(twice.installed.at("ZOR.COM"), "b");
}

TEST(Settings, SavesTheFixedFormatByteForByte) {
  Settings first;
  first.launcher_version = "0.2.2";
  EXPECT_EQ(format_settings(first),
            "{\n  \"picture\": \"Sharp\",\n  \"fullscreen\": true,\n  \"server\": \"" +
                std::string(DEFAULT_SERVER) +
                "\",\n  \"installed\": {},\n  \"dos_version\": \"\",\n  \"launcher_version\": \"0.2.2\"\n}");

  // sample names ZOR.COM first, yet HALL.DAX is written first: installed comes out sorted by name.
  EXPECT_EQ(format_settings(sample()),
            "{\n  \"picture\": \"Crt\",\n  \"fullscreen\": false,\n  \"server\": \"play.example:5001\",\n"
            "  \"installed\": {\n    \"HALL.DAX\": \"ffff\",\n    \"ZOR.COM\": \"0123456789abcdef0123456789abcdef\"\n  },\n"
            "  \"dos_version\": \"1.5.0-0fd5254\",\n  \"launcher_version\": \"0.2.2\"\n}");
}

TEST(Settings, EscapesAndReadsBackUnchanged) {
  Settings s = sample();
  s.server = std::string("q\"b\\s\b\t\n\f\r\x01\x1f \xc3\xa9");
  const std::string text = format_settings(s);
  EXPECT_NE(text.find(R"("q\"b\\s\b\t\n\f\r\u0001\u001f )"), std::string::npos) << text;
  EXPECT_EQ(parse_settings(text), s);
  // Keys come out in the fixed order whatever order they were read in.
  const Settings shuffled = parse_settings(
      "{\"launcher_version\": \"0.2.2\", \"dos_version\": \"1.5.0-0fd5254\", \"installed\": "
      "{\"ZOR.COM\": \"0123456789abcdef0123456789abcdef\", \"HALL.DAX\": \"ffff\"}, \"server\": "
      "\"play.example:5001\", \"fullscreen\": false, \"picture\": \"Crt\"}");
  EXPECT_EQ(format_settings(shuffled), format_settings(sample()));
}

TEST(Settings, LoadAndSaveUseTheDataFolder) {
  test::TempDir dir;
  EXPECT_EQ(load_settings(dir.path()), Settings{});
  ASSERT_TRUE(save_settings(dir.path(), sample()));
  EXPECT_EQ(test::read(dir / "settings.json"), format_settings(sample()));
  EXPECT_EQ(load_settings(dir.path()), sample());
  // A folder that does not exist: the system's text comes back and nothing is made.
  const Status missing = save_settings(dir / "missing/deeper", sample());
  ASSERT_FALSE(missing);
  // Only this part of the message is fixed, since the system's words and number can differ by
  // platform.
  EXPECT_NE(missing.error().find("(os error "), std::string::npos) << missing.error();
  EXPECT_EQ(load_settings(dir / "missing/deeper"), Settings{});
}

}  // namespace
}  // namespace zor
