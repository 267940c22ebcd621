/*
 * Runs one player's connection as a coroutine: login or account creation, then the menu loop, then
 * closing the line. Input passes through read_byte, which refills a small buffer and sets a
 * deadline; a second coroutine, the watchdog, closes the socket when that deadline passes, and the
 * pending read then fails. Failure travels upward as an empty optional or a false send, so each
 * step must check its result before going on. Both coroutines hold the session through a
 * shared_ptr and run on the socket's executor.
 */
#include "hall_session.hpp"

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include <array>
#include <random>

#include "hall_protocol.hpp"
#include "hall_screens.hpp"
#include "hall_server.hpp"
#include "platform/hex.hpp"

namespace zor::hall {

namespace {

using asio::awaitable;
using Clock = std::chrono::steady_clock;
constexpr auto USE = asio::use_awaitable;

// Each random byte becomes two hex digits, so CHALLENGE_LEN / 2 bytes are drawn.
std::string random_challenge() {
  std::random_device device;
  std::array<unsigned char, CHALLENGE_LEN / 2> bytes{};
  for (auto& b : bytes) b = static_cast<unsigned char>(device() & 0xFF);
  return hex_lower(bytes);
}

bool is_yes(const Key& key) { return key.ch == 'Y' || key.ch == 'y'; }

char upper(unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(std::shared_ptr<HallServer> server, asio::ip::tcp::socket socket)
      : server_(std::move(server)), socket_(std::move(socket)), watch_(socket_.get_executor()) {}

  asio::any_io_executor executor() { return socket_.get_executor(); }

  awaitable<void> run() {
    auto self = shared_from_this();
    // Started before the first read so that a deadline is being watched from then on; self keeps
    // the session alive until the watchdog returns.
    asio::co_spawn(socket_.get_executor(), [self]() { return self->watchdog(); }, asio::detached);
    server_->event("connect");
    if (auto name = co_await log_in()) {
      server_->enter(*name);
      co_await hall(*name);
      // Reached however hall returns, whether by Q, an update or a lost line. It takes the same
      // string as enter, since the online list is matched by exact text.
      server_->leave(*name);
    }
    // Cancelling the timer inside close wakes the watchdog, which finds the socket closed and
    // ends.
    close();
    server_->event("closed");
  }

 private:
  // Closes the line once the current read's deadline has passed.
  awaitable<void> watchdog() {
    // The wait ends either because the timer ran out or because read_byte cancelled it after
    // moving the deadline. The clock tells the two apart: if the deadline still lies ahead, the
    // loop waits again for the new one. The deadline stays set between reads, so it also cuts off
    // a send that stalls past it.
    while (socket_.is_open()) {
      watch_.expires_at(deadline_);
      std::error_code ec;
      co_await watch_.async_wait(asio::redirect_error(USE, ec));
      if (Clock::now() >= deadline_) close();
    }
  }

  void close() {
    std::error_code ec;
    socket_.close(ec);
    watch_.cancel();
  }

  awaitable<bool> send(std::string_view bytes) {
    std::error_code ec;
    co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), asio::redirect_error(USE, ec));
    co_return !ec;
  }

  awaitable<std::optional<unsigned char>> read_byte(std::chrono::milliseconds limit) {
    // Only an empty buffer goes to the network and gets a new deadline. If "AB" and CR arrive
    // together, have_ becomes 3 and the next two calls are served from the buffer without waiting.
    if (pos_ == have_) {
      deadline_ = Clock::now() + limit;
      // Wakes the watchdog to take up the new deadline; without this it would sleep on toward the
      // old one, which at first is the largest time there is.
      watch_.cancel();
      std::error_code ec;
      const std::size_t n = co_await socket_.async_read_some(asio::buffer(buf_), asio::redirect_error(USE, ec));
      // The end of the stream, a network error and a close by the watchdog all look the same to
      // callers. The buffer stays empty.
      if (ec || n == 0) co_return std::nullopt;
      have_ = n;
      pos_ = 0;
    }
    co_return buf_[pos_++];
  }

  // Up to CR; line feeds are ignored and characters past max dropped.
  awaitable<std::optional<std::string>> read_line(std::size_t max) {
    std::string line;
    for (;;) {
      const auto b = co_await read_byte(server_->options().idle_limit);
      if (!b) co_return std::nullopt;
      if (*b == '\r') co_return line;
      // Reading goes on to CR even when the line is full. Callers pass a max above the longest
      // valid input, so a 20-letter name is refused as too long and not quietly cut to 16.
      if (*b != '\n' && line.size() < max) line += static_cast<char>(*b);
    }
  }

  awaitable<std::optional<Key>> read_key() {
    const auto b = co_await read_byte(server_->options().idle_limit);
    if (!b) co_return std::nullopt;
    // A character is complete in one byte; a zero announces a key without a character, whose scan
    // code is the next byte.
    if (*b != 0) co_return Key{*b, 0};
    const auto scan = co_await read_byte(server_->options().idle_limit);
    if (!scan) co_return std::nullopt;
    co_return Key{0, *scan};
  }

  // Sends the ending command and keeps the line until the client hangs up (or linger passes).
  awaitable<void> finish(std::string_view command) {
    if (!co_await send(command)) co_return;
    const auto end = Clock::now() + server_->options().linger;
    while (Clock::now() < end) {
      // Each byte the client still sends is read and thrown away. The limit is what remains of the
      // whole linger time, so a client that keeps typing can't extend it.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (!co_await read_byte(left)) break;
    }
  }

  awaitable<std::optional<std::string>> log_in() {
    const std::string prompt = fmt::format("{}Account name: {}", CRLF, ASK_NAME);
    if (!co_await send(greeting_screen() + prompt)) co_return std::nullopt;
    // A refused name and a declined creation each use up one of the five rounds.
    for (int attempt = 0; attempt < 5; ++attempt) {
      const auto line = co_await read_line(64);
      if (!line) co_return std::nullopt;
      const auto name = account_name(*line);
      if (!name) {
        if (!co_await send(error_line("A name is 1 to 16 letters, digits, spaces or signs.") + prompt)) break;
        continue;
      }
      server_->event("name " + *name);
      // The password check settles the login either way: after it fails there is no return to the
      // name prompt.
      if (const auto account = server_->accounts().find(*name)) co_return co_await check_password(*account);
      if (!co_await send(fmt::format("No account named {}. Create it? (Y/N) ", *name))) break;
      const auto key = co_await read_key();
      if (!key) break;
      if (is_yes(*key)) co_return co_await create(*name);
      if (!co_await send(std::string("N") + std::string(CRLF) + prompt)) break;
    }
    co_await send(error_line("Too many tries. Farewell."));
    co_await finish(LEAVE);
    co_return std::nullopt;
  }

  // Sends a challenge and expects its HMAC under the account's key, up to three times. Returns the
  // name as the account store spells it, which may differ in case from what was typed.
  awaitable<std::optional<std::string>> check_password(const Account& account) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      // A new challenge for each attempt, so an answer to an earlier one is of no use.
      const std::string challenge = random_challenge();
      if (!co_await send(fmt::format("Password: {}{}", CHALLENGE, challenge))) co_return std::nullopt;
      const auto answer = co_await read_line(80);
      if (!answer) co_return std::nullopt;
      const auto expected = challenge_answer(account.key, challenge);
      // If the expected answer could not be computed, the attempt counts as a wrong password.
      if (expected && same_secret(*answer, *expected)) {
        server_->event("login " + account.name);
        co_return account.name;
      }
      server_->event("wrong password " + account.name);
      if (!co_await send(error_line("Wrong password."))) co_return std::nullopt;
    }
    co_await send(error_line("Too many wrong passwords. Farewell."));
    co_await finish(LEAVE);
    co_return std::nullopt;
  }

  // The client replies with the derived login key as 64 hex digits, not with the password. A
  // malformed key and a refusal by the account store take the same path: the reason is shown and
  // the session ends.
  awaitable<std::optional<std::string>> create(const std::string& name) {
    if (!co_await send(fmt::format("Y{}Choose a password for {}.{}{}", CRLF, name, CRLF, NEW_SECRET))) {
      co_return std::nullopt;
    }
    const auto line = co_await read_line(80);
    if (!line) co_return std::nullopt;
    const auto key = parse_login_key(*line);
    Status made = key ? server_->accounts().create(Account{name, *key}) : fail("That was not a login key.");
    if (!made) {
      co_await send(error_line(made.error()));
      co_await finish(LEAVE);
      co_return std::nullopt;
    }
    server_->event("created " + name);
    if (!co_await send(notice_line(fmt::format("Welcome to Duskmere, {}!", name)))) co_return std::nullopt;
    co_return name;
  }

  awaitable<void> hall(const std::string& name) {
    // The option is tested first because take_update_offer marks the account as offered. The mark
    // is set before the question goes out, so a player who answers no or drops the line isn't
    // asked again in this run.
    if (server_->options().offer_update && server_->take_update_offer(name)) {
      if (!co_await send(fmt::format("{}A new Hall program (ZOR.COM) is ready. Update now? (Y/N) ", CRLF))) {
        co_return;
      }
      const auto key = co_await read_key();
      if (!key) co_return;
      if (is_yes(*key)) {
        server_->event("restart " + name);
        co_await send("Y");
        // Accepting ends the session here; the menu is not shown.
        co_await finish(RESTART);
        co_return;
      }
    }
    if (!co_await send(menu_screen(name))) co_return;
    for (;;) {
      const auto key = co_await read_key();
      if (!key) {
        server_->event("dropped " + name);
        co_return;
      }
      // Left empty when a key has nothing to show, such as a function key other than F1; nothing
      // is sent then.
      std::string screen;
      if (key->ch == 0) {
        if (key->scan == SCAN_F1) screen = help_screen();
      } else if (key->ch == KEY_ESC) {
        screen = menu_screen(name);
      } else {
        const char c = upper(key->ch);
        server_->event(fmt::format("key {} {}", name, c));
        if (c == 'Q') {
          server_->event("leave " + name);
          co_await finish(LEAVE);
          co_return;
        }
        if (c == 'W') screen = who_screen(server_->online());
        else if (c == 'N') screen = news_screen(news());
        else screen = placeholder_screen(c);
      }
      if (!screen.empty() && !co_await send(screen)) co_return;
    }
  }

  std::string news() const {
    const auto& file = server_->options().news_file;
    if (!file) return "No news today.";
    // Read anew at each request, so an edited news file shows without a restart. A read error
    // becomes the text the player sees.
    auto text = platform::read_file(*file);
    if (!text) return fmt::format("The news can't be read: {}", text.error());
    return *text;
  }

  std::shared_ptr<HallServer> server_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer watch_;
  // The largest time means no deadline until the first read sets one.
  Clock::time_point deadline_ = Clock::time_point::max();
  std::array<unsigned char, 256> buf_{};
  // The unread bytes are buf_[pos_] up to but not including buf_[have_]; equal values mean the
  // buffer is empty.
  std::size_t have_ = 0;
  std::size_t pos_ = 0;
};

}  // namespace

void start_session(std::shared_ptr<HallServer> server, asio::ip::tcp::socket socket) {
  auto session = std::make_shared<Session>(std::move(server), std::move(socket));
  // run takes its own shared_ptr to the session, so nothing else has to keep it.
  asio::co_spawn(session->executor(), [session]() { return session->run(); }, asio::detached);
}

}  // namespace zor::hall
