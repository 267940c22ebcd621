// The development Hall over real TCP on 127.0.0.1, with a test client in ZOR.COM's place.
#include <gtest/gtest.h>

#include "hall_fixture.hpp"
#include "hall_protocol.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {
namespace {

using hall::ASK_NAME;
using hall::LEAVE;

// Has to return a key, so a failed derivation is recorded with EXPECT and a default key goes back;
// the test runs on and is already marked as failed.
hall::LoginKey login_key_of(std::string_view name, std::string_view password) {
  auto key = hall::derive_login_key(name, password);
  EXPECT_TRUE(key) << key.error();
  return key.value_or(hall::LoginKey{});
}

// Logs in an existing account and waits for the menu.
void log_in(HallClient& client, std::string_view name, std::string_view password) {
  // Waiting for the menu prompt also consumes it, so a later expect sees only what the server
  // sends afterwards. An account that gets an update offer first cannot use this helper, because
  // the menu does not come directly after the challenge.
  client.expect(ASK_NAME);
  client.send(std::string(name) + "\r");
  client.answer_challenge(login_key_of(name, password));
  client.expect("Your choice: ");
}

TEST(HallServer, NewAccountIsCreatedFromTheKeyAndKeptInTheFile) {
  TempDir dir;
  const auto file = dir / "accounts.txt";
  auto store = hall::AccountStore::open(file);
  ASSERT_TRUE(store) << store.error();
  {
    // The store moves into the server, and the inner block ends both client and server before the
    // file is opened again. What the second open finds must therefore come from disk.
    RunningHall server({}, std::move(*store));
    HallClient client(server.port());
    client.expect(ASK_NAME);
    client.send("  Bob \r");  // surrounding spaces are not part of the name
    client.expect("No account named Bob. Create it? (Y/N) ");
    client.send("y");
    client.expect(hall::NEW_SECRET);
    client.send(hall::key_text(login_key_of("Bob", "pw")) + "\r");
    client.expect("Hail, ");
    client.expect("Your choice: ");
    EXPECT_TRUE(server.wait_event("created Bob"));
  }
  auto reopened = hall::AccountStore::open(file);
  ASSERT_TRUE(reopened) << reopened.error();
  // Case must not matter, either in the lookup (BOB finds Bob) or in the key (bob and Bob derive
  // the same one), while the stored spelling stays as typed.
  const auto account = reopened->find("BOB");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->name, "Bob");
  EXPECT_EQ(account->key, login_key_of("bob", "pw"));
}

TEST(HallServer, DecliningToCreateAsksForTheNameAgain) {
  RunningHall server;
  HallClient client(server.port());
  client.expect(ASK_NAME);
  client.send("Nobody\r");
  client.expect("Create it? (Y/N) ");
  client.send("n");
  client.expect(ASK_NAME);
  client.send("12345678901234567\r");  // 17 characters
  client.expect("A name is 1 to 16 letters");
  client.expect(ASK_NAME);
}

TEST(HallServer, ChallengeAnsweredWithTheKeyLogsIn) {
  RunningHall server({}, store_with("Alice", "secret"));
  HallClient client(server.port());
  // Typed in lower case on purpose: the key derived from "alice" must match the one stored for
  // "Alice", and the event carries the stored spelling.
  log_in(client, "alice", "secret");
  EXPECT_TRUE(server.wait_event("login Alice"));
}

TEST(HallServer, ThreeWrongAnswersEndTheCallAfterFreshChallenges) {
  hall::HallOptions options;
  options.linger = 300ms;
  RunningHall server(options, store_with("Alice", "secret"));
  HallClient client(server.port());
  client.expect(ASK_NAME);
  client.send("Alice\r");
  // Each round reads the next challenge after the text already consumed, so a server that did not
  // send a new one after a wrong answer would fail here by time-out.
  for (int i = 0; i < 3; ++i) {
    client.answer_challenge(login_key_of("Alice", "guess"));
    client.expect("Wrong password.");
  }
  client.expect("Too many wrong passwords.");
  client.expect(LEAVE);
  EXPECT_TRUE(client.closed_within(3s)) << "the server keeps a line open only until the linger time";
  const auto events = server.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "wrong password Alice"), 3);
  // A limit of zero looks only at events already reported, which is enough once the line has
  // closed.
  EXPECT_FALSE(server.wait_event("login Alice", 0ms));
}

TEST(HallServer, AnswerToAnEarlierChallengeDoesNotLogIn) {
  RunningHall server({}, store_with("Alice", "secret"));
  HallClient first(server.port());
  first.expect(ASK_NAME);
  first.send("Alice\r");
  // Read by hand rather than through answer_challenge, because the same answer is sent again on
  // the second connection.
  const std::string seen = first.read_challenge();
  auto answer = hall::challenge_answer(login_key_of("Alice", "secret"), seen);
  ASSERT_TRUE(answer) << answer.error();
  first.send(*answer + "\r");
  first.expect("Your choice: ");

  HallClient second(server.port());
  second.expect(ASK_NAME);
  second.send("Alice\r");
  EXPECT_NE(second.read_challenge(), seen);
  second.send(*answer + "\r");
  second.expect("Wrong password.");
}

TEST(HallServer, MenuKeysShowTheirScreensAndQLeaves) {
  TempDir dir;
  const auto news = dir / "news.txt";
  write(news, "Dragons seen\nnear \x1bQthe pass\n");
  hall::HallOptions options;
  options.news_file = news;
  // Much longer than the 300ms checked after Bob leaves, so a "closed" event in that window cannot
  // come from the linger time running out.
  options.linger = 5s;
  auto store = store_with("Alice", "a");
  ASSERT_TRUE(store.create(hall::Account{"Bob", login_key_of("Bob", "b")}));
  RunningHall server(options, std::move(store));
  HallClient alice(server.port());
  HallClient bob(server.port());
  log_in(alice, "Alice", "a");
  log_in(bob, "Bob", "b");

  alice.send("w");
  // The returned text includes everything before the needle, which is where the names are looked
  // for.
  const std::string who = alice.expect("in the Hall.");
  EXPECT_NE(who.find("Alice"), std::string::npos);
  EXPECT_NE(who.find("Bob"), std::string::npos);

  alice.send("N");
  alice.expect("Dragons seen\r\nnear Qthe pass");  // line ends become CR LF; no command gets through

  // The length is given because the first byte is NUL; without it the string would be empty and
  // nothing would be sent.
  alice.send(std::string("\0\x3b", 2));  // F1
  alice.expect("Help: keys in the Hall");
  alice.send("\x1b");
  alice.expect("Your choice: ");
  alice.send("T");
  alice.expect("Wayward Blade Tavern (chat)");

  bob.send("q");
  bob.expect(LEAVE);
  EXPECT_TRUE(server.wait_event("leave Bob"));
  EXPECT_FALSE(server.wait_event("closed", 300ms)) << "the server waits for the client to hang up";
  bob.hang_up();
  // The event names no account; it can only be Bob's line because Alice stays connected.
  EXPECT_TRUE(server.wait_event("closed"));
  alice.send("W");
  const std::string after = alice.expect("in the Hall.");
  EXPECT_EQ(after.find("Bob"), std::string::npos);
}

TEST(HallServer, UpdateOfferRestartsTheClientOncePerAccount) {
  hall::HallOptions options;
  options.offer_update = true;
  options.linger = 300ms;
  RunningHall server(options, store_with("Alice", "a"));
  {
    // Logs in step by step because the offer comes before the menu. The block drops this
    // connection but the server lives on, so the second login meets the same server.
    HallClient client(server.port());
    client.expect(ASK_NAME);
    client.send("Alice\r");
    client.answer_challenge(login_key_of("Alice", "a"));
    client.expect("Update now? (Y/N) ");
    client.send("Y");
    client.expect(hall::RESTART);
    EXPECT_TRUE(server.wait_event("restart Alice"));
  }
  HallClient again(server.port());
  log_in(again, "Alice", "a");  // straight to the menu: no second offer
}

TEST(HallServer, IdleLineIsClosed) {
  hall::HallOptions options;
  // The client stays silent after the prompt, and the 3s wait leaves ample room beyond this limit
  // on a slow machine.
  options.idle_limit = 300ms;
  RunningHall server(options);
  HallClient client(server.port());
  client.expect(ASK_NAME);
  EXPECT_TRUE(client.closed_within(3s));
  EXPECT_TRUE(server.wait_event("closed"));
}

}  // namespace
}  // namespace zor::test
