// The stand-in's listener and HTTP connections (plain and TLS); upgrades go to the WebSocket side.
#include <thread>

#include "standin_beast.hpp"

namespace standin::detail {

namespace {

// Accepts connections on the loopback address and serves HTTP on them, with or without TLS, on one
// network thread. Each connection is an object kept alive by the shared pointer in its pending
// handler: it reads a header, then the body, asks the core for an answer, writes it and starts
// over. An upgrade request on /ws moves its stream to the WebSocket side instead. Connections
// meant to hang are parked in ctx_.held so that they stay open in silence. Connection lists belong
// to the network thread, so inject() posts its work there from other threads.
template <class Stream>
class HttpConn : public std::enable_shared_from_this<HttpConn<Stream>> {
 public:
  HttpConn(NetCtx& ctx, Stream&& s) : ctx_(ctx), stream_(std::move(s)), timer_(ctx.ioc) {}

  void start() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      auto self = this->shared_from_this();
      // Limits the handshake to ten seconds so that a silent client does not stay forever. The
      // limit is lifted afterwards, because a kept-alive connection may idle between requests.
      beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(10));
      stream_.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
        if (ec) return self->close();
        beast::get_lowest_layer(self->stream_).expires_never();
        self->read();
      });
    } else {
      read();
    }
  }

 private:
  void read() {
    // A parser handles a single message, so each request gets a new one. buf_ is kept, since it
    // may already hold the start of the next request.
    parser_.emplace();
    // 16 MiB for the body and 64 KiB for the header; a larger request ends in a read error and
    // closes the connection.
    parser_->body_limit(16u << 20);
    parser_->header_limit(64u << 10);
    auto self = this->shared_from_this();
    http::async_read_header(stream_, buf_, *parser_, [self](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      // libcurl waits for "100 Continue" before sending a larger body: answer it at once.
      auto expect = self->parser_->get()[http::field::expect];
      if (beast::iequals(expect, "100-continue")) {
        // The write refers to the message until it completes, so the handler holds it too.
        auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(self->stream_, *cont, [self, cont](beast::error_code ec2, std::size_t) {
          if (ec2) return self->close();
          self->read_body();
        });
        return;
      }
      self->read_body();
    });
  }

  void read_body() {
    auto self = this->shared_from_this();
    http::async_read(stream_, buf_, *parser_, [self](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->on_request(self->parser_->release());
    });
  }

  void on_request(Request req) {
    HttpIn in;
    in.method = std::string(req.method_string());
    in.target = std::string(req.target());
    for (auto& f : req) in.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    in.body = req.body();
    keep_alive_ = req.keep_alive();
    // Without a question mark find() returns npos and substr() keeps the whole target.
    std::string path = in.target.substr(0, in.target.find('?'));
    if (websocket::is_upgrade(req) && path == "/ws") {
      // Upgrades do not pass through handle_http(), so they are recorded here.
      ctx_.core.record_http(in);
      WsFaults f = ctx_.core.faults_for_new_connection();
      if (f.stall_handshake) {
        // Dropping the last pointer would close the socket; holding it leaves the client waiting
        // for an answer.
        ctx_.held.push_back(this->shared_from_this());
        return;
      }
      if (f.refuse_upgrade > 0) {
        // Makes answer() close the connection once the refusal is written.
        keep_alive_ = false;
        HttpOut out;
        out.status = f.refuse_upgrade;
        out.body = Json{{"code", "upgrade_refused"}}.dump();
        return answer(out);
      }
      // The stream is moved away, so this object must not use it again and goes when the current
      // handler ends.
      start_ws(ctx_, std::move(stream_), std::move(req), f);
      return;
    }
    HttpOut out = ctx_.core.handle_http(in);
    if (out.delay.count() > 0) {
      // Waits on a timer instead of sleeping, which would hold up every other connection on the
      // one thread.
      timer_.expires_after(out.delay);
      auto self = this->shared_from_this();
      timer_.async_wait([self, out](beast::error_code ec) {
        if (!ec) self->act(out);
      });
      return;
    }
    act(out);
  }

  // A hanging request keeps its connection open unanswered, and a closing one is cut off without
  // any response.
  void act(const HttpOut& out) {
    switch (out.mode) {
      case Override::Mode::hang:
        ctx_.held.push_back(this->shared_from_this());
        return;
      case Override::Mode::close:
        return close();
      default:
        return answer(out);
    }
  }

  void answer(const HttpOut& out) {
    auto res = std::make_shared<http::response<http::string_body>>();
    res->version(11);
    res->result(static_cast<unsigned>(out.status));
    res->set(http::field::server, "quarro-standin");
    res->set(http::field::content_type, out.content_type);
    res->keep_alive(keep_alive_);
    res->body() = out.body;
    // Sets the content length from the body, so it has to follow the assignment above.
    res->prepare_payload();
    auto self = this->shared_from_this();
    http::async_write(stream_, *res, [self, res](beast::error_code ec, std::size_t) {
      // The next request is read after this answer is out, which keeps answers in request order.
      if (ec || !self->keep_alive_) return self->close();
      self->read();
    });
  }

  // Errors are ignored because the peer may be gone already. With TLS too, this ends the TCP
  // connection directly.
  void close() {
    beast::error_code ec;
    auto& sock = beast::get_lowest_layer(stream_).socket();
    sock.shutdown(tcp::socket::shutdown_both, ec);
    sock.close(ec);
  }

  NetCtx& ctx_;
  Stream stream_;
  beast::flat_buffer buf_;
  std::optional<http::request_parser<http::string_body>> parser_;
  asio::steady_timer timer_;
  bool keep_alive_ = true;
};

class BeastNet : public Net {
 public:
  explicit BeastNet(Core& core) : ctx_{core, ioc_, {}, {}} {}
  // A std::thread destroyed while still joinable ends the process, so the thread is joined first.
  ~BeastNet() override { stop(); }

  bool start(int port, const TlsMaterial* tls, std::string& error) override {
    try {
      if (tls) {
        ssl_.emplace(asio::ssl::context::tls_server);
        // Leaves TLS 1.2 and newer.
        ssl_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
        ssl_->use_certificate_chain(asio::buffer(tls->cert_pem));
        ssl_->use_private_key(asio::buffer(tls->key_pem), asio::ssl::context::pem);
      }
      tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
      acceptor_.open(ep.protocol());
      // Lets a new run take the same port while old connections are still in TIME_WAIT.
      acceptor_.set_option(asio::socket_base::reuse_address(true));
      acceptor_.bind(ep);
      acceptor_.listen(asio::socket_base::max_listen_connections);
      // With port 0 the system picks one, so the real number is read back.
      port_ = acceptor_.local_endpoint().port();
    } catch (const std::exception& e) {
      error = std::string("cannot listen on 127.0.0.1:") + std::to_string(port) + ": " + e.what();
      beast::error_code ec;
      acceptor_.close(ec);
      return false;
    }
    accept();
    thread_ = std::thread([this] {
      for (;;) {
        try {
          // After an exception from a handler, run() may simply be called again. A normal return
          // means the context was stopped, and the thread ends.
          ioc_.run();
          return;
        } catch (const std::exception&) {
          // A handler that threw must not take the test process down; keep serving.
        }
      }
    });
    return true;
  }

  int port() const override { return port_; }

  void stop() override {
    // Makes a second call, or one after a failed start, do nothing.
    if (!thread_.joinable()) return;
    asio::post(ioc_, [this] {
      beast::error_code ec;
      acceptor_.close(ec);
    });
    work_.reset();
    ioc_.stop();
    thread_.join();
    // Cleared after the join, when no handler can still be using these lists.
    ctx_.held.clear();
    ctx_.ws.clear();
  }

  // Returns before anything is sent. The data is copied into the posted handler, which drops
  // entries of ended connections and passes the rest the request.
  void inject(Inject kind, const std::string& data) override {
    asio::post(ioc_, [this, kind, data] {
      auto& list = ctx_.ws;
      list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
      for (auto& w : list)
        if (auto c = w.lock()) c->inject(kind, data);
    });
  }

 private:
  void accept() {
    acceptor_.async_accept(ioc_, [this](beast::error_code ec, tcp::socket sock) {
      if (ec) {
        // Closing the acceptor aborts the pending accept and ends the chain; after other errors it
        // keeps accepting.
        if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
        return accept();
      }
      beast::error_code opt_ec;
      sock.set_option(tcp::no_delay(true), opt_ec);  // many small frames: no Nagle wait
      if (ctx_.core.stall_connections()) {
        // The client sees an open connection on which neither a TLS handshake nor HTTP ever
        // begins.
        ctx_.held.push_back(std::make_shared<tcp::socket>(std::move(sock)));
      } else if (ssl_) {
        std::make_shared<HttpConn<TlsStream>>(ctx_, TlsStream(std::move(sock), *ssl_))->start();
      } else {
        std::make_shared<HttpConn<PlainStream>>(ctx_, PlainStream(std::move(sock)))->start();
      }
      accept();
    });
  }

  // Declared first and so destroyed last, since the acceptor, the context and its sockets all
  // refer to it.
  asio::io_context ioc_{1};
  // Keeps run() from returning when nothing is pending.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{ioc_.get_executor()};
  std::optional<asio::ssl::context> ssl_;
  tcp::acceptor acceptor_{ioc_};
  NetCtx ctx_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace

std::unique_ptr<Net> make_beast_net(Core& core) { return std::make_unique<BeastNet>(core); }

}  // namespace standin::detail
