#pragma once
// A modem for classic dosbox that hangs up the way real ones and fuller emulations do: only after
// DTR has stayed low for a while, and not at all when DTR rises again sooner. Classic dosbox's own
// modem hangs up the moment DTR drops, which hides a program that drops DTR too briefly.
//
// dosbox's nullmodem port is the cable: it connects to this object once, when the DOS program
// first raises DTR, and reports every DTR change as 0xFF and a status byte (bit 1 DTR); a data
// byte 0xFF travels as 0xFF 0xFF both ways. Its carrier detect stays on for good, so a hang-up is
// seen only in what the modem answers afterwards, never in the carrier.
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zor::test {

class SlowModem {
 public:
  // Every number dialled reaches the Hall on this port of 127.0.0.1.
  explicit SlowModem(unsigned short hall_port, std::chrono::milliseconds hangup_delay = std::chrono::milliseconds(50));
  ~SlowModem();
  SlowModem(const SlowModem&) = delete;
  SlowModem& operator=(const SlowModem&) = delete;

  // The value of classic dosbox's serial1 setting that plugs the port into this modem.
  std::string serial_setting() const;
  // What happened on the line: "dial", "connect", "hang-up", "hang-up cancelled after N ms", ...
  std::vector<std::string> events() const;

 private:
  void accept();
  void read_cable();
  void from_cable(unsigned char byte);
  void set_dtr(bool on);
  void command(std::string line);
  void dial();
  void read_line(std::shared_ptr<asio::ip::tcp::socket> line);
  void hang_up(std::string_view why);
  void to_cable(std::string_view bytes);
  void note(std::string text);

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket cable_;
  std::shared_ptr<asio::ip::tcp::socket> line_;  // the call to the Hall; null in command mode
  asio::steady_timer dtr_low_;
  std::chrono::steady_clock::time_point dtr_dropped_;
  unsigned short hall_port_;
  std::chrono::milliseconds hangup_delay_;
  bool dtr_ = false;
  bool escape_ = false;  // the last cable byte was 0xFF
  std::string command_;
  std::string to_line_;  // data from one read of the cable, passed on in one piece
  std::array<char, 512> cable_buf_{};
  std::array<char, 512> line_buf_{};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

}  // namespace zor::test
