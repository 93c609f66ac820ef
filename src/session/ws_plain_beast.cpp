// Plain ws:// connections, and the error descriptions shared with wss://.
#include <utility>

#include <boost/asio/ssl/error.hpp>

#include "session/ws_connect_impl_beast.hpp"

namespace quarro::ws {

// Chooses the text by error category first and by value second. Beast's categories are reached by
// building a sample code from each enum. Anything that matches no branch, such as Beast's own
// timeout error, ends as "IO error".
std::string describe_ws_error(const error_code& ec) {
  const auto& cat = ec.category();
  if (cat == asio::error::get_ssl_category() || cat == asio::ssl::error::get_stream_category())
    return "TLS error: " + ec.message();
  if (cat == make_error_code(websocket::error::closed).category()) {
    if (ec == websocket::error::closed) return "Connection closed normally";
    if (ec == websocket::error::buffer_overflow || ec == websocket::error::message_too_big)
      return "Space limit exceeded: " + ec.message();
    return "WebSocket protocol error: " + ec.message();
  }
  if (cat == make_error_code(http::error::end_of_stream).category()) {
    // The peer closing the stream between HTTP messages is a lost connection rather than malformed
    // HTTP, so it leaves the HTTP group here.
    if (ec == http::error::end_of_stream) return "IO error: " + ec.message();
    if (ec == http::error::buffer_overflow || ec == http::error::header_limit || ec == http::error::body_limit)
      return "Space limit exceeded: " + ec.message();
    return "HTTP format error: " + ec.message();
  }
  if (ec == asio::error::bad_descriptor) return "Trying to work with closed connection";
  return "IO error: " + ec.message();
}

void connect_plain(asio::io_context& ioc, const WsUrl& url, std::chrono::milliseconds timeout, ConnectDone done) {
  using Stream = websocket::stream<beast::tcp_stream>;
  // A plain stream refers to no outside object, so there is nothing to keep alive. The empty
  // secure step below makes on_tcp go straight to the upgrade.
  auto conn = std::make_shared<WsConn<Stream>>(nullptr, ioc);
  start_connect<Stream>(ioc, std::move(conn), url, nullptr, timeout, std::move(done));
}

}  // namespace quarro::ws
