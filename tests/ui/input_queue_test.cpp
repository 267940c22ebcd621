// Keys typed faster than the frames: each press has a frame, no key changes twice in one, and
// characters stay in order with the keys around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/input_queue.hpp"

namespace zor {
namespace {

using ui::InputEvent;
using Kind = InputEvent::Kind;

// Events written as "+k" (press), "-k" (release), "~k" (repeat), "'c" (character); k is one
// letter, upper case for a modifier.
InputEvent event_of(const std::string& e) {
  InputEvent out;
  out.kind = e[0] == '+' ? Kind::press : e[0] == '-' ? Kind::release : e[0] == '~' ? Kind::repeat : Kind::character;
  out.key = e[1];
  out.modifier = e[0] != '\'' && e[1] >= 'A' && e[1] <= 'Z';
  return out;
}
std::string text_of(const InputEvent& e) {
  const char kind = e.kind == Kind::press ? '+' : e.kind == Kind::release ? '-' : e.kind == Kind::repeat ? '~' : '\'';
  return {kind, static_cast<char>(e.key)};
}

// The frames the queue hands out for these events, as "+t -t | +t"; "+t" stays a press of 't'
// and its mods and scancode come through unchanged.
std::string frames_of(const std::vector<std::string>& events) {
  ui::InputQueue queue;
  for (const auto& e : events) queue.push(event_of(e));
  std::string out;
  for (int guard = 0; !queue.empty() && guard < 100; ++guard) {
    const auto frame = queue.take_frame();
    if (frame.empty()) return out + " (stuck)";
    if (!out.empty()) out += " | ";
    for (std::size_t i = 0; i < frame.size(); ++i) out += (i ? " " : "") + text_of(frame[i]);
  }
  return out;
}

TEST(InputQueue, GivesEachPressAFrameAndNoKeyTwoChanges) {
  struct Case {
    const char* what;
    std::vector<std::string> events;
    const char* frames;
  } cases[] = {
      {"a key tapped three times", {"+t", "-t", "+t", "-t", "+t", "-t"}, "+t | -t | +t | -t | +t | -t"},
      {"two keys tapped", {"+t", "-t", "+e", "-e"}, "+t | -t +e | -e"},
      {"Shift+Tab: the modifier goes down with the key", {"+S", "+t", "-t", "-S"}, "+S +t | -t -S"},
      {"typing: a character follows its key's press", {"+a", "'a", "-a", "+b", "'b", "-b"}, "+a | 'a -a +b | 'b -b"},
      {"a letter typed twice", {"+a", "'a", "-a", "+a", "'a", "-a"}, "+a | 'a -a | +a | 'a -a"},
      {"characters without keys come together", {"'x", "'y", "'z"}, "'x 'y 'z"},
      {"a held key's repeats change nothing", {"+a", "~a", "~a", "-a"}, "+a | ~a ~a -a"},
      {"a modifier tapped twice", {"+S", "-S", "+S", "-S"}, "+S | -S | +S | -S"},
      {"a key let go that went down before", {"-t", "+e"}, "-t +e"},
  };
  for (const auto& c : cases) EXPECT_EQ(frames_of(c.events), c.frames) << c.what;
}

// A long line typed ahead (a server's address) comes through whole and in order, a key a frame.
TEST(InputQueue, ALongLineTypedAheadComesThroughWhole) {
  const std::string line = "hall.example.org:2323/grimholt-live-2";
  ui::InputQueue queue;
  for (const char c : line) {
    queue.push({Kind::press, c, 0, 0, false});
    queue.push({Kind::character, c, 0, 0, false});
    queue.push({Kind::release, c, 0, 0, false});
  }
  std::string typed;
  int frames = 0;
  for (; !queue.empty() && frames < 1000; ++frames)
    for (const InputEvent& e : queue.take_frame())
      if (e.kind == Kind::character) typed += static_cast<char>(e.key);
  EXPECT_EQ(typed, line);
  EXPECT_GE(frames, static_cast<int>(line.size()));
}

TEST(InputQueue, HandsOnWhatTheWindowSystemGave) {
  ui::InputQueue queue;
  queue.push({Kind::press, 258, 23, 1, false});
  const auto frame = queue.take_frame();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].key, 258);
  EXPECT_EQ(frame[0].scancode, 23);
  EXPECT_EQ(frame[0].mods, 1);
  EXPECT_TRUE(queue.empty());
  EXPECT_TRUE(queue.take_frame().empty());
}

}  // namespace
}  // namespace zor
