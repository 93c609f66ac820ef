#pragma once
// The WebSocket client under the session task. Included only by the session's *_beast.cpp
// files: nothing outside src/session sees Boost.
#include <utility>  // before Asio: g++ 12 in C++20 mode misses std::exchange otherwise

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "session/ws_url.hpp"

namespace quarro::ws {

namespace asio = boost::asio;
using boost::beast::error_code;

struct Frame {
  error_code ec;       // set when the read failed, the stream ended or a close frame came
  bool text = false;   // false: a binary frame
  std::string data;
};

// One open connection. Every completion runs on the io_context that made it; a dropped
// connection still completes its pending operations (with an error).
class Connection {
 public:
  virtual ~Connection() = default;
  // One text frame. At most one send and one read may be pending at a time.
  virtual void async_send(std::shared_ptr<const std::string> text, std::function<void(error_code)> done) = 0;
  virtual void async_read(std::function<void(Frame)> done) = 0;
  // Lets go of the TCP connection at once: no close frame, no TLS close_notify.
  virtual void drop() = 0;
};

struct ConnectResult {
  std::shared_ptr<Connection> conn;  // null when the attempt failed
  bool timed_out = false;
  std::string error;  // the client's description ("IO error: ...") when it failed otherwise
};
using ConnectDone = std::function<void(ConnectResult)>;

// Certificates and checks for wss, made once per session.
struct TlsConfig;
// Never null; a CA file that cannot be loaded is remembered and reported by every attempt.
std::shared_ptr<TlsConfig> make_tls_config(const std::string& extra_ca_file);

// One attempt under one deadline covering name lookup, TCP, TLS and the upgrade. `done` runs
// exactly once; after a timeout the attempt is abandoned (a name lookup that hangs cannot be
// interrupted, it just finishes unseen).
void connect_plain(asio::io_context& ioc, const WsUrl& url, std::chrono::milliseconds timeout, ConnectDone done);
void connect_tls(asio::io_context& ioc, std::shared_ptr<TlsConfig> tls, const WsUrl& url,
                 std::chrono::milliseconds timeout, ConnectDone done);

// The description of a failed connection or send, by kind of error ("IO error: ...",
// "TLS error: ...", "WebSocket protocol error: ...", ...).
std::string describe_ws_error(const error_code& ec);

}  // namespace quarro::ws
