/*
 * Carries one client connection attempt through name lookup, TCP, an optional TLS step and the
 * WebSocket upgrade, then hands the open stream over for sending and reading. Once start_connect
 * returns, the attempt lives only through the handlers it has pending, each of which holds a
 * shared pointer to it. The deadline timer runs beside the stages, so every completion handler
 * checks finished_ before it does anything. Whichever path sets finished_ first also moves the
 * callback out and calls it, which gives one result per attempt.
 */
#pragma once
// The connection and the connection attempt, written once for the plain and the TLS stream.
// Included only by ws_plain_beast.cpp and ws_tls_beast.cpp.
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "session/ws_connection_beast.hpp"

namespace quarro::ws {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

template <class WsStream>
class WsConn final : public Connection, public std::enable_shared_from_this<WsConn<WsStream>> {
 public:
  // `keep` holds whatever the stream refers to (the TLS context) for as long as it lives.
  template <class... A>
  explicit WsConn(std::shared_ptr<void> keep, A&&... a) : keep_(std::move(keep)), ws_(std::forward<A>(a)...) {}

  WsStream& ws() { return ws_; }

  void async_send(std::shared_ptr<const std::string> text, std::function<void(error_code)> done) override {
    // Bound before text is moved into the handler: argument evaluation order is unspecified, so
    // reading *text inside the call could meet an emptied pointer. The string itself does not
    // move, and the handler keeps it alive until the write ends, because asio::buffer owns
    // nothing.
    const std::string& body = *text;
    ws_.async_write(asio::buffer(body), [self = this->shared_from_this(), text = std::move(text),
                                         done = std::move(done)](error_code ec, std::size_t) { done(ec); });
  }

  void async_read(std::function<void(Frame)> done) override {
    ws_.async_read(buf_, [self = this->shared_from_this(), done = std::move(done)](error_code ec, std::size_t) {
      Frame f;
      f.ec = ec;
      if (!ec) {
        f.text = self->ws_.got_text();
        f.data = beast::buffers_to_string(self->buf_.data());
      }
      // Emptied before done runs, since done may start the next read and that read appends to
      // buf_. Leftover bytes would become the start of the next message.
      self->buf_.consume(self->buf_.size());
      done(std::move(f));
    });
  }

  void drop() override { beast::get_lowest_layer(ws_).close(); }

 private:
  // Declared before ws_ so that it is destroyed after it: members go in reverse order, and the
  // stream may still refer to this object while it is torn down.
  std::shared_ptr<void> keep_;
  WsStream ws_;
  beast::flat_buffer buf_;
};

// The TLS step between TCP and the upgrade; empty for a plain connection.
template <class WsStream>
using SecureStep = std::function<void(WsStream&, const WsUrl&, std::function<void(error_code)>)>;

template <class WsStream>
class ConnectOp : public std::enable_shared_from_this<ConnectOp<WsStream>> {
 public:
  ConnectOp(asio::io_context& ioc, std::shared_ptr<WsConn<WsStream>> conn, WsUrl url, SecureStep<WsStream> secure,
            ConnectDone done)
      : resolver_(ioc), deadline_(ioc), conn_(std::move(conn)), url_(std::move(url)), secure_(std::move(secure)),
        done_(std::move(done)) {}

  void start(std::chrono::milliseconds timeout) {
    auto self = this->shared_from_this();
    deadline_.expires_after(timeout);
    // Cancelling the timer ends this wait with an error, which is ignored. A wait that had already
    // expired can still arrive as a success, so on_deadline checks finished_ as well.
    deadline_.async_wait([self](error_code ec) {
      if (!ec) self->on_deadline();
    });
    resolver_.async_resolve(url_.host, url_.port,
                            [self](error_code ec, tcp::resolver::results_type results) {
                              self->on_resolve(ec, std::move(results));
                            });
  }

 private:
  void on_resolve(error_code ec, tcp::resolver::results_type results) {
    if (finished_) return;
    if (ec) return fail(describe_ws_error(ec));
    beast::get_lowest_layer(conn_->ws())
        .async_connect(results, [self = this->shared_from_this()](error_code ec2, const tcp::endpoint&) {
          self->on_tcp(ec2);
        });
  }

  void on_tcp(error_code ec) {
    if (finished_) return;
    if (ec) return fail(describe_ws_error(ec));
    if (!secure_) return upgrade();
    secure_(conn_->ws(), url_, [self = this->shared_from_this()](error_code ec2) {
      if (self->finished_) return;
      if (ec2) return self->fail(describe_ws_error(ec2));
      self->upgrade();
    });
  }

  void upgrade() {
    // The handshake carries nothing of ours: no user agent, no credentials.
    conn_->ws().set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.erase(http::field::user_agent); }));
    // res_ is a member because the handshake fills it after this call has returned, and on_upgrade
    // reads the status from it.
    conn_->ws().async_handshake(res_, url_.host_header, url_.target,
                                [self = this->shared_from_this()](error_code ec) { self->on_upgrade(ec); });
  }

  void on_upgrade(error_code ec) {
    if (finished_) return;
    // The server answered with HTTP but refused the upgrade, so its status tells more than the
    // error code: a 403 gives "HTTP error: 403 Forbidden".
    if (ec == websocket::error::upgrade_declined) {
      return fail("HTTP error: " + std::to_string(res_.result_int()) + " " +
                  std::string(http::obsolete_reason(res_.result())));
    }
    if (ec) return fail(describe_ws_error(ec));
    // The attempt's deadline is over; from now on only the WebSocket's own timeouts apply.
    beast::get_lowest_layer(conn_->ws()).expires_never();
    conn_->ws().set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    conn_->ws().text(true);
    finished_ = true;
    deadline_.cancel();
    res_ = {};
    // Moved to a local so that whatever the callback captured is released when it returns, not
    // when the last pending handler lets go of this object.
    auto done = std::move(done_);
    done(ConnectResult{conn_, false, {}});
  }

  // Callers have already checked finished_. It is set before drop(), so handlers that the closed
  // socket wakes return at their own check instead of reporting a second result.
  void fail(std::string text) {
    finished_ = true;
    deadline_.cancel();
    conn_->drop();
    auto done = std::move(done_);
    done(ConnectResult{nullptr, false, std::move(text)});
  }

  void on_deadline() {
    if (finished_) return;
    finished_ = true;
    resolver_.cancel();
    conn_->drop();
    auto done = std::move(done_);
    // A timeout is told apart by the flag alone; the error text stays empty.
    done(ConnectResult{nullptr, true, {}});
  }

  tcp::resolver resolver_;
  asio::steady_timer deadline_;
  std::shared_ptr<WsConn<WsStream>> conn_;
  WsUrl url_;
  SecureStep<WsStream> secure_;
  ConnectDone done_;
  bool finished_ = false;
  websocket::response_type res_;
};

template <class WsStream>
void start_connect(asio::io_context& ioc, std::shared_ptr<WsConn<WsStream>> conn, const WsUrl& url,
                   SecureStep<WsStream> secure, std::chrono::milliseconds timeout, ConnectDone done) {
  auto op = std::make_shared<ConnectOp<WsStream>>(ioc, std::move(conn), url, std::move(secure), std::move(done));
  op->start(timeout);
}

}  // namespace quarro::ws
