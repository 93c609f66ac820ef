// A plain WebSocket client for the stand-in's tests, independent of the product's session code.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace standin_test {

struct WsFrame {
  enum class Kind { text, binary, ping, closed, error, timeout };
  Kind kind = Kind::timeout;
  std::string data;
};

class WsClient {
 public:
  WsClient();
  ~WsClient();
  // Opens a WebSocket to a ws:// or wss:// address; wss verifies the peer against ca_file only
  // (an empty ca_file means the system store).
  bool connect(const std::string& url, const std::string& ca_file = "",
               std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  int refused_status() const;  // HTTP status of a declined upgrade, 0 otherwise
  const std::string& error() const;
  bool send(const std::string& text);
  // The next frame: text, binary, a ping from the server, the server's close, a read error, or
  // timeout. After closed, error or timeout the connection is gone.
  WsFrame next(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  void drop();  // close TCP without a close frame

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin_test
