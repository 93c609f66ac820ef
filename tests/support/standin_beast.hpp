// Private to the stand-in's *_beast.cpp files: the Beast types and the WebSocket connection.
#pragma once

#include <utility>  // before Asio: g++ 12 needs std::exchange declared first

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>

#include "standin_core.hpp"

namespace standin::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using Request = http::request<http::string_body>;

// Hides the stream type, so that plain and TLS connections can share the one list in NetCtx.
struct WsBase {
  virtual ~WsBase() = default;
  virtual void inject(Net::Inject kind, const std::string& data) = 0;
};

// Shared by the connections of one server; touched on the server's one I/O thread only.
struct NetCtx {
  Core& core;
  asio::io_context& ioc;
  // Weak, so the list does not keep a finished connection alive; an entry has to be locked before
  // use and may have expired.
  std::vector<std::weak_ptr<WsBase>> ws;
  std::vector<std::shared_ptr<void>> held;  // connections kept open and never answered
};

// Both overloads take over a stream whose upgrade request has already been read; the stream type
// picks the plain or the TLS connection.
void start_ws(NetCtx& ctx, PlainStream&& s, Request&& req, const WsFaults& f);
void start_ws(NetCtx& ctx, TlsStream&& s, Request&& req, const WsFaults& f);

// One accepted WebSocket. The object lives through the shared pointer each pending handler holds,
// so it ends when no read, write or timer is left. Outgoing messages pass through q_, and pump()
// writes them one after the other.
template <class Stream>
class WsConn : public WsBase, public std::enable_shared_from_this<WsConn<Stream>> {
 public:
  WsConn(NetCtx& ctx, Stream&& s, const WsFaults& f)
      : ctx_(ctx), ws_(std::move(s)), faults_(f), turn_timer_(ctx.ioc) {}

  // Needs an object already owned by a shared_ptr, because of shared_from_this(). The request was
  // read beforehand, so the accept answers it instead of waiting for one on the socket.
  void start(Request req) {
    state_.id = ctx_.core.next_connection_id();
    // The WebSocket stream has timeouts of its own; a deadline left on the TCP stream below would
    // cut a healthy connection.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& r) { r.set(http::field::server, "quarro-standin"); }));
    auto self = this->shared_from_this();
    ws_.async_accept(req, [self](beast::error_code ec) {
      if (ec) return;
      // Joined only after a successful handshake, so injected frames cannot reach a half-open
      // connection.
      self->ctx_.ws.push_back(self);
      for (auto& t : self->ctx_.core.ws_open(self->state_)) self->push_message(std::move(t));
      self->read();
    });
  }

  // Bypasses push_message(), so injected frames get no noise around them. For a flood, data is the
  // number of frames in decimal.
  void inject(Net::Inject kind, const std::string& data) override {
    if (dead_ || frozen_) return;
    if (kind == Net::Inject::flood) {
      flood_left_ += std::stoull(data);
    } else {
      q_.push_back({kind, data});
    }
    pump();
  }

 private:
  struct Out {
    Net::Inject kind;
    std::string data;
    bool logged = true;  // flood frames stay out of the record, which would outgrow the flood
  };

  // Keeps one read pending by starting the next from the handler. The chain ends on an error, a
  // drop or a freeze.
  void read() {
    auto self = this->shared_from_this();
    ws_.async_read(buf_, [self](beast::error_code ec, std::size_t) {
      if (self->frozen_) return;  // a frozen server reads nothing more
      if (ec) {
        self->dead_ = true;
        self->q_.clear();
        return;
      }
      bool text = self->ws_.got_text();
      std::string data = beast::buffers_to_string(self->buf_.data());
      // Without this the next message would be appended to the old one.
      self->buf_.consume(self->buf_.size());
      // Tested before ws_text(), so the dropped message does not show up in the received frames
      // either.
      if (text && !self->faults_.drop_on_message.empty()) {
        Json env = Json::parse(data, nullptr, false);
        if (env.is_object() && env.contains("t") && env["t"] == self->faults_.drop_on_message) {
          self->drop();
          return;
        }
      }
      if (text) {
        for (auto& t : self->ctx_.core.ws_text(self->state_, data)) self->push_message(std::move(t));
        self->arm_turn_timer();
      }
      self->read();
    });
  }

  // The server acts for a user who lets the action time run out, also for one whose connection
  // has gone meanwhile (the game goes on without them; a resume then finds the action taken).
  void arm_turn_timer() {
    // Arms once per turn: a ping in the middle of a turn finds the same id and does not extend the
    // time. A new turn moves the expiry, which cancels the older wait with an error code.
    auto turn = ctx_.core.ws_waiting_turn(state_);
    if (!turn || turn->id == armed_turn_) return;
    armed_turn_ = turn->id;
    turn_timer_.expires_after(turn->timeout);
    auto self = this->shared_from_this();
    turn_timer_.async_wait([self, id = turn->id](beast::error_code ec) {
      if (ec || self->frozen_) return;
      // Runs before the dead_ test so the match moves on without its client; a dead connection
      // then arms no further timer.
      auto out = self->ctx_.core.ws_timeout(self->state_, id);
      if (self->dead_) return;
      for (auto& t : out) self->push_message(std::move(t));
      self->arm_turn_timer();
    });
  }

  // With noise, each message adds three text frames to sent_: the cut-off JSON, the unknown type
  // and the message itself. So drop_after_frames = 3 cuts right after the welcome.
  void push_message(std::string text) {
    if (faults_.noise) {
      q_.push_back({Net::Inject::ping, "standin"});
      // The length is explicit because the literal starts with a zero byte, where a plain C string
      // would end.
      q_.push_back({Net::Inject::binary, std::string("\x00\x01\xfe\xff", 4)});
      q_.push_back({Net::Inject::text, "{\"t\":\"event\",\"payload\":"});
      q_.push_back({Net::Inject::text, envelope("standin_noise", {{"note", "unknown type"}}, std::nullopt, std::nullopt)});
    }
    q_.push_back({Net::Inject::text, std::move(text)});
    pump();
  }

  void drop() {
    dead_ = true;
    q_.clear();
    beast::error_code ec;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ec);
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

  // Returns true when the connection must not be served further. pump() asks before a write and
  // its handler after one, so a limit of 0 acts before the welcome goes out.
  bool limits_reached() {
    if (faults_.drop_after_frames >= 0 && sent_ >= faults_.drop_after_frames) {
      drop();
      return true;
    }
    if (faults_.freeze_after_frames >= 0 && sent_ >= faults_.freeze_after_frames) {
      // Kept alive and open, never served again.
      frozen_ = true;
      q_.clear();
      flood_left_ = 0;
      // Without this reference the last handler would release the object and its socket would
      // close.
      ctx_.held.push_back(this->shared_from_this());
      return true;
    }
    if (faults_.close_after_frames >= 0 && sent_ >= faults_.close_after_frames) {
      // Cleared so the next call does not queue a second close; false is returned so that pump()
      // still sends this one.
      faults_.close_after_frames = -1;
      q_.clear();
      q_.push_back({Net::Inject::close, ""});
    }
    return false;
  }

  // Starts at most one operation; its completion handler calls pump() again. Flood frames are made
  // one at a time and only when the queue is empty, so other messages overtake them.
  void pump() {
    if (writing_ || dead_ || frozen_) return;
    if (q_.empty() && flood_left_ > 0) {
      --flood_left_;
      ++flood_seq_;
      q_.push_back({Net::Inject::text,
                    envelope("event", {{"type", "cards_dealt"}, {"hand_no", 1},
                                       {"holes", Json::array({Json::array({0, Json::array({48, 49})})})}},
                             state_.match_id.empty() ? std::nullopt : std::optional(state_.match_id),
                             flood_seq_),
                    false});
    }
    if (q_.empty()) return;
    if (limits_reached() || q_.empty()) return;
    writing_ = true;
    auto self = this->shared_from_this();
    Out& o = q_.front();
    // The entry stays at the front during the write, because the buffer points into its text.
    auto done = [self](beast::error_code ec, std::size_t = 0) {
      self->writing_ = false;
      // A drop or a read error may have emptied the queue meanwhile, and front() needs an element.
      if (self->q_.empty() || self->frozen_) return;
      Out o = std::move(self->q_.front());
      self->q_.pop_front();
      if (ec) {
        self->dead_ = true;
        self->q_.clear();
        return;
      }
      if (o.kind == Net::Inject::close) {
        self->dead_ = true;  // the read side sees the peer's answer and ends
        self->q_.clear();
        return;
      }
      if (o.kind == Net::Inject::text) {
        ++self->sent_;
        if (o.logged) self->ctx_.core.ws_sent(self->state_, o.data);
      }
      // Checked straight after the write, so the fault strikes at once and not with the next
      // message.
      if (!self->limits_reached()) self->pump();
    };
    switch (o.kind) {
      case Net::Inject::text:
        ws_.text(true);
        ws_.async_write(asio::buffer(o.data), done);
        break;
      case Net::Inject::binary:
        ws_.binary(true);
        ws_.async_write(asio::buffer(o.data), done);
        break;
      case Net::Inject::ping:
        // A ping payload may hold at most 125 bytes, hence the cut.
        ws_.async_ping(websocket::ping_data(o.data.substr(0, 100)), [done](beast::error_code ec) { done(ec); });
        break;
      case Net::Inject::close:
        ws_.async_close(websocket::close_code::normal, [done](beast::error_code ec) { done(ec); });
        break;
      case Net::Inject::drop:
        writing_ = false;
        drop();
        break;
      case Net::Inject::flood:  // never queued: pump makes the frames
        writing_ = false;
        break;
    }
  }

  NetCtx& ctx_;
  websocket::stream<Stream> ws_;
  WsFaults faults_;
  WsConnState state_;
  beast::flat_buffer buf_;
  // Adding to the end of a deque leaves references to its elements valid, so messages can be
  // queued during a write.
  std::deque<Out> q_;
  bool writing_ = false;
  bool dead_ = false;
  bool frozen_ = false;
  // Text frames written so far, noise and flood included.
  int sent_ = 0;
  std::uint64_t flood_left_ = 0;
  // Raised before use: the first flood frame carries 1000001.
  std::uint64_t flood_seq_ = 1000000;
  asio::steady_timer turn_timer_;
  std::uint64_t armed_turn_ = 0;
};

}  // namespace standin::detail
