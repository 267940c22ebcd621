/*
 * Carries bytes between dosbox's cable and a TCP call to the Hall, acting on AT commands while
 * there is no call. Bytes from the cable pass through from_cable, which takes out the DTR reports
 * and sends the rest to the command line or the call, depending on whether line_ is set. A DTR
 * drop during a call only starts a timer, and hang_up follows if the timer runs out. The handlers
 * all run on the one thread in io_.run(), so only the event list, which tests read from their own
 * thread, needs the mutex.
 */
#include "slow_modem.hpp"

#include <asio/connect.hpp>
#include <asio/ip/address_v4.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace zor::test {

namespace {

constexpr unsigned char ESCAPE = 0xFF;
constexpr unsigned char STATUS_DTR = 0x02;

asio::ip::tcp::endpoint loopback(unsigned short port) {
  return {asio::ip::address_v4::loopback(), port};
}

}  // namespace

SlowModem::SlowModem(unsigned short hall_port, std::chrono::milliseconds hangup_delay)
    : acceptor_(io_, loopback(0)), cable_(io_), dtr_low_(io_), hall_port_(hall_port), hangup_delay_(hangup_delay) {
  // The accept must be pending before the thread starts, because io_.run() returns at once when it
  // has no work.
  accept();
  thread_ = std::thread([this] { io_.run(); });
}

SlowModem::~SlowModem() {
  // Stopping comes first, since a pending accept or read would otherwise keep run() going and the
  // join waiting. After the join no handler can touch the members.
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string SlowModem::serial_setting() const {
  // usedtr keeps carrier detect on (the DOS program gives up a call without it); transparent:0
  // makes dosbox report DTR.
  return fmt::format("nullmodem server:127.0.0.1 port:{} usedtr:1 transparent:0", acceptor_.local_endpoint().port());
}

std::vector<std::string> SlowModem::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void SlowModem::note(std::string text) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(text));
}

void SlowModem::accept() {
  acceptor_.async_accept(cable_, [this](std::error_code ec) {
    if (ec) return;
    note("cable");
    read_cable();
  });
}

void SlowModem::read_cable() {
  cable_.async_read_some(asio::buffer(cable_buf_), [this](std::error_code ec, std::size_t n) {
    if (ec) {
      hang_up("dosbox ended");
      return;
    }
    for (std::size_t i = 0; i < n; ++i) from_cable(static_cast<unsigned char>(cable_buf_[i]));
    if (line_ && !to_line_.empty()) {
      std::error_code failed;
      asio::write(*line_, asio::buffer(to_line_), failed);
    }
    to_line_.clear();
    read_cable();
  });
}

void SlowModem::from_cable(unsigned char byte) {
  // The flag is a member, so a pair split between two reads still works. FF 02 raises DTR, FF 00
  // drops it, and FF FF falls through as one data byte FF.
  if (escape_) {
    escape_ = false;
    if (byte != ESCAPE) {
      set_dtr(byte & STATUS_DTR);
      return;
    }
  } else if (byte == ESCAPE) {
    escape_ = true;
    return;
  }
  if (line_) {
    to_line_ += static_cast<char>(byte);
    return;
  }
  if (byte == '\r') {
    command(std::exchange(command_, {}));
  } else if (byte != '\n' && command_.size() < 80) {
    command_ += static_cast<char>(std::toupper(byte));
  }
}

void SlowModem::set_dtr(bool on) {
  // A repeated report of the same state must not restart the timer.
  if (on == dtr_) return;
  dtr_ = on;
  if (on) {
    // A drop shorter than the delay is a glitch to a modem, not a request to hang up.
    if (dtr_low_.cancel() > 0) {
      const auto low = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dtr_dropped_);
      note(fmt::format("hang-up cancelled after {} ms", low.count()));
    }
    return;
  }
  if (!line_) return;
  dtr_dropped_ = std::chrono::steady_clock::now();
  dtr_low_.expires_after(hangup_delay_);
  dtr_low_.async_wait([this](std::error_code ec) {
    // A timer that has already expired can no longer be cancelled, so its handler may arrive
    // without an error after DTR rose again; hence the second check.
    if (!ec && !dtr_) hang_up("hang-up");
  });
}

void SlowModem::command(std::string line) {
  line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
  if (!line.starts_with("AT")) return;
  if (line.starts_with("ATD")) {
    dial();
  } else {
    to_cable("\r\nOK\r\n");
  }
}

void SlowModem::dial() {
  note("dial");
  // The pending read shares ownership, so the socket outlives hang_up resetting line_.
  auto line = std::make_shared<asio::ip::tcp::socket>(io_);
  std::error_code ec;
  line->connect(loopback(hall_port_), ec);
  if (ec) {
    to_cable("\r\nNO CARRIER\r\n");
    return;
  }
  line_ = line;
  note("connect");
  to_cable("\r\nCONNECT 19200\r\n");
  read_line(line);
}

void SlowModem::read_line(std::shared_ptr<asio::ip::tcp::socket> line) {
  line->async_read_some(asio::buffer(line_buf_), [this, line](std::error_code ec, std::size_t n) {
    // Closing a socket still delivers its pending read, perhaps after a new dial. Without this
    // check the old call's error would end the new call.
    if (line != line_) return;  // a call that has been hung up already
    if (ec) {
      hang_up("remote hang-up");
      to_cable("\r\nNO CARRIER\r\n");
      return;
    }
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      out += line_buf_[i];
      if (static_cast<unsigned char>(line_buf_[i]) == ESCAPE) out += line_buf_[i];
    }
    to_cable(out);
    read_line(line);
  });
}

void SlowModem::hang_up(std::string_view why) {
  // Later causes find no call, so each call is noted as ended only once.
  if (!line_) return;
  note(std::string(why));
  dtr_low_.cancel();
  std::error_code ec;
  line_->close(ec);
  line_.reset();
  command_.clear();
  to_line_.clear();
}

void SlowModem::to_cable(std::string_view bytes) {
  std::error_code ec;
  asio::write(cable_, asio::buffer(bytes.data(), bytes.size()), ec);
}

}  // namespace zor::test
