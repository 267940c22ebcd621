// Account names, login keys, the account file and the server's command line.
#include <gtest/gtest.h>

#include "hall_args.hpp"
#include "support/temp_dir.hpp"

namespace zor::test {
namespace {

// Covers both sides of the length limit (16 characters pass, 17 do not), blanks trimmed at the
// ends but kept inside, and refusal of blank names, control characters and bytes above 0x7F.
TEST(LoginKey, AccountNameRules) {
  struct Case {
    std::string_view typed;
    // The name expected after trimming, or nothing when the typed text must be refused.
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {"Alice", "Alice"},
      {"  Sir Tom\t", "Sir Tom"},
      {"1234567890123456", "1234567890123456"},
      {"12345678901234567", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"Bad\x01name", std::nullopt},
      {"Caf\xe9", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = hall::account_name(c.typed);
    EXPECT_EQ(got, c.name ? std::optional<std::string>(*c.name) : std::nullopt) << c.typed;
  }
}

TEST(LoginKey, KeyIsPbkdf2OfThePasswordSaltedWithTheCapitalisedName) {
  // Worked out independently: PBKDF2-HMAC-SHA-256("secret", "ZORHALL:ALICE", 1000 rounds). The
  // DOS programs must produce the same bytes, so the salt's form is part of the protocol.
  auto key = hall::derive_login_key("alice", "secret");
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(hall::key_text(*key), "8ff6b54c571b6bb2d42cae3808c1a6fb52e0677bcc313442d740d33a0448fcad");
  // The case of the name does not change the key, but the case of the password does.
  EXPECT_EQ(hall::derive_login_key("ALICE", "secret"), key);
  EXPECT_NE(hall::derive_login_key("alice", "Secret"), key);
}

TEST(LoginKey, KeyTextRoundTripsAndBadTextIsRefused) {
  auto key = hall::derive_login_key("Bob", "pw");
  ASSERT_TRUE(key);
  EXPECT_EQ(hall::parse_login_key(hall::key_text(*key)), key);
  std::string upper = hall::key_text(*key);
  // The cast to unsigned char comes first because toupper is undefined for negative values.
  // Capital hex digits must parse to the same key as the small ones key_text writes.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(hall::parse_login_key(upper), key);
  // Dropping one digit leaves 63, which is too short. The next case has the full 64 characters,
  // but its last one is not a hex digit.
  EXPECT_FALSE(hall::parse_login_key(hall::key_text(*key).substr(1)));
  EXPECT_FALSE(hall::parse_login_key(std::string(63, 'a') + "g"));
}

TEST(LoginKey, SameSecretComparesWholeTexts) {
  EXPECT_TRUE(hall::same_secret("abc", "abc"));
  EXPECT_FALSE(hall::same_secret("abc", "abd"));
  // The shorter text is a prefix of the longer one, so a comparison that stopped at the shorter
  // length would wrongly report a match.
  EXPECT_FALSE(hall::same_secret("abc", "abcd"));
  EXPECT_FALSE(hall::same_secret("", "a"));
}

TEST(AccountStore, FileWithABadLineIsRefusedWithItsNumber) {
  TempDir dir;
  const auto file = dir / "accounts.txt";
  write(file, std::string(64, 'a') + " Alice\n\nnot-a-key Bob\n");
  auto store = hall::AccountStore::open(file);
  ASSERT_FALSE(store);
  EXPECT_NE(store.error().find("line 3"), std::string::npos) << store.error();
}

TEST(AccountStore, NamesAreOneAccountWhateverTheirCase) {
  TempDir dir;
  // A file that does not exist yet opens as an empty store; creating the first account writes it.
  auto store = hall::AccountStore::open(dir / "missing-yet.txt");
  ASSERT_TRUE(store) << store.error();
  ASSERT_TRUE(store->create(hall::Account{"Alice", {}}));
  EXPECT_FALSE(store->create(hall::Account{"ALICE", {}}));
  EXPECT_TRUE(store->find("aLiCe"));
  // An account's line is its key text, a space and the name as first typed. The refused "ALICE"
  // must leave no second line behind.
  EXPECT_EQ(read(dir / "missing-yet.txt"), std::string(64, '0') + " Alice\n");
}

TEST(AccountStore, UnwritableFileRefusesTheAccount) {
  TempDir dir;
  auto store = hall::AccountStore::open(dir / "no-such-folder" / "accounts.txt");
  ASSERT_TRUE(store) << store.error();
  // Opening succeeded because a missing file is no error, so the missing folder shows only when
  // the account has to be written. The store must then not keep the account in memory either.
  EXPECT_FALSE(store->create(hall::Account{"Alice", {}}));
  EXPECT_FALSE(store->find("Alice")) << "an account that could not be kept does not exist";
}

TEST(HallArgs, Table) {
  const std::optional<platform::Path> news = platform::Path("default-news.txt");
  // With no arguments the port is 5000 and the news file is the default handed in by the caller.
  auto plain = hall::parse_hall_args({}, news);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->options.port, 5000);
  EXPECT_EQ(plain->options.news_file, news);
  EXPECT_FALSE(plain->accounts_file);
  EXPECT_FALSE(plain->options.offer_update);

  auto all = hall::parse_hall_args({"--port", "0", "--accounts", "a.txt", "--news", "n.txt", "--offer-update"}, news);
  ASSERT_TRUE(all) << all.error();
  // Port 0 is accepted as a value of its own; binding to it lets the system pick a free port.
  EXPECT_EQ(all->options.port, 0);
  EXPECT_EQ(all->accounts_file, platform::Path("a.txt"));
  EXPECT_EQ(all->options.news_file, platform::Path("n.txt"));
  EXPECT_TRUE(all->options.offer_update);

  // In turn: a missing value, a number one above the largest port 65535, trailing text after
  // digits, a negative number and an unknown option.
  for (const auto& bad : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "65536"}, {"--port", "50x"}, {"--port", "-1"}, {"--verbose"}}) {
    EXPECT_FALSE(hall::parse_hall_args(bad, news)) << bad.front() << " " << bad.back();
  }
}

}  // namespace
}  // namespace zor::test
