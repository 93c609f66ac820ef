// Beast implementation of the tests' WebSocket client: synchronous calls over an io_context that
// runs on the calling thread, each bounded by a deadline.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <optional>

#include "ws_client.hpp"

namespace standin_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Keeps one WebSocket connection, plain or TLS, and turns Beast's asynchronous operations into
// blocking calls. A call starts an operation whose handler stores a result, then run_until drives
// ioc on the calling thread until the result is there or time is up. connect clears the old state,
// picks the stream and lets open do the handshakes. After that send and next share the loop, so a
// read left waiting by next can finish during a send and stay in read_result. kill ends the
// connection, and gone blocks further sends until the next connect.
struct WsClient::Impl {
  // Declared before the streams so that it is destroyed after them; they are bound to its
  // executor.
  asio::io_context ioc;
  std::optional<asio::ssl::context> ssl;
  std::unique_ptr<PlainWs> plain;
  std::unique_ptr<TlsWs> tls;
  std::string error;
  int refused = 0;
  std::deque<WsFrame> pending;  // pings seen while a read was outstanding
  // True while an async_read waits, which can outlast next() when a ping is returned first; Beast
  // allows one read at a time.
  bool reading = false;
  std::optional<WsFrame> read_result;
  beast::flat_buffer buf;
  bool gone = false;

  template <class F>
  void with(F&& f) {
    if (plain) f(*plain);
    else if (tls) f(*tls);
  }

  // Runs the loop until done() or the deadline; false on the deadline.
  template <class Done>
  bool run_until(Done done, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    // A context that ran out of work is stopped, and would return at once without running new
    // handlers.
    ioc.restart();
    while (!done()) {
      auto now = std::chrono::steady_clock::now();
      if (now >= until) return false;
      ioc.run_one_for(until - now);
    }
    return true;
  }

  // Closing the socket cancels a waiting operation, and poll() runs its handler while the locals
  // it refers to still exist. A cancelled read leaves an error frame in read_result.
  void kill() {
    gone = true;
    beast::error_code ec;
    with([&](auto& ws) {
      auto& s = beast::get_lowest_layer(ws).socket();
      s.shutdown(tcp::socket::shutdown_both, ec);
      s.close(ec);
    });
    // Let cancelled handlers run so that nothing refers to freed state.
    ioc.restart();
    ioc.poll();
  }

  // Chains TCP connect, TLS handshake for wss and the upgrade, each started in the handler of the
  // one before. The last step or the first failure sets done.
  template <class Ws>
  bool open(Ws& ws, const std::string& host, const std::string& port, const std::string& target,
            std::chrono::milliseconds timeout) {
    bool done = false;
    beast::error_code result;
    websocket::response_type res;
    tcp::resolver resolver(ioc);
    auto eps = resolver.resolve(host, port, result);
    if (result) {
      error = "resolve: " + result.message();
      return false;
    }
    auto& lowest = beast::get_lowest_layer(ws);
    lowest.async_connect(eps, [&](beast::error_code ec, const tcp::endpoint&) {
      if (ec) {
        result = ec;
        done = true;
        return;
      }
      beast::error_code opt_ec;
      lowest.socket().set_option(tcp::no_delay(true), opt_ec);
      auto upgrade = [&] {
        ws.async_handshake(res, host + ":" + port, target, [&](beast::error_code ec2) {
          result = ec2;
          done = true;
        });
      };
      if constexpr (std::is_same_v<Ws, TlsWs>) {
        if (!SSL_set_tlsext_host_name(ws.next_layer().native_handle(), host.c_str())) {
          result = beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
          done = true;
          return;
        }
        ws.next_layer().set_verify_mode(asio::ssl::verify_peer);
        ws.next_layer().set_verify_callback(asio::ssl::host_name_verification(host));
        // upgrade is copied, since the connect handler that holds it has returned by then; its
        // references point to locals of open, which is still waiting.
        ws.next_layer().async_handshake(asio::ssl::stream_base::client, [&, upgrade](beast::error_code ec2) {
          if (ec2) {
            result = ec2;
            done = true;
            return;
          }
          upgrade();
        });
      } else {
        upgrade();
      }
    });
    if (!run_until([&] { return done; }, timeout)) {
      error = "timeout";
      kill();
      return false;
    }
    if (result) {
      // A declined upgrade carries an HTTP answer, so a 403 gives refused 403; other failures
      // leave 0.
      if (result == websocket::error::upgrade_declined) refused = res.result_int();
      error = result.message();
      kill();
      return false;
    }
    beast::get_lowest_layer(ws).expires_never();
    // Beast calls this from within a read and answers the ping itself. The payload view ends with
    // the callback, hence the copy.
    ws.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      if (kind == websocket::frame_type::ping) pending.push_back({WsFrame::Kind::ping, std::string(payload)});
    });
    return true;
  }
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() {
  if (!impl_->gone && (impl_->plain || impl_->tls)) impl_->kill();
}

bool WsClient::connect(const std::string& url, const std::string& ca_file, std::chrono::milliseconds timeout) {
  auto& m = *impl_;
  if (!m.gone && (m.plain || m.tls)) m.kill();
  m.plain.reset();
  m.tls.reset();
  // Reset after kill(), which sets gone and may fill read_result.
  m.gone = false;
  m.reading = false;
  m.pending.clear();
  m.read_result.reset();
  m.buf.consume(m.buf.size());
  m.refused = 0;
  m.error.clear();
  bool secure = url.rfind("wss://", 0) == 0;
  std::string rest = url.substr(secure ? 6 : 5);
  auto slash = rest.find('/');
  // The address must name its port: localhost:8443/ws gives host localhost, port 8443 and target
  // /ws. Without a slash the target is /.
  std::string hostport = rest.substr(0, slash), target = slash == std::string::npos ? "/" : rest.substr(slash);
  auto colon = hostport.rfind(':');
  std::string host = hostport.substr(0, colon), port = hostport.substr(colon + 1);
  if (secure) {
    m.ssl.emplace(asio::ssl::context::tls_client);
    beast::error_code ec;
    if (ca_file.empty()) m.ssl->set_default_verify_paths(ec);
    else m.ssl->load_verify_file(ca_file, ec);
    if (ec) {
      m.error = "CA: " + ec.message();
      return false;
    }
    m.tls = std::make_unique<TlsWs>(m.ioc, *m.ssl);
    return m.open(*m.tls, host, port, target, timeout);
  }
  m.plain = std::make_unique<PlainWs>(m.ioc);
  return m.open(*m.plain, host, port, target, timeout);
}

int WsClient::refused_status() const { return impl_->refused; }
const std::string& WsClient::error() const { return impl_->error; }

bool WsClient::send(const std::string& text) {
  auto& m = *impl_;
  if (m.gone) return false;
  bool done = false;
  beast::error_code result;
  m.with([&](auto& ws) {
    ws.text(true);
    // The buffer only points at text, so send must not return before the write ends or kill() has
    // cancelled it.
    ws.async_write(asio::buffer(text), [&](beast::error_code ec, std::size_t) {
      result = ec;
      done = true;
    });
  });
  if (!m.run_until([&] { return done; }, std::chrono::milliseconds(3000)) || result) {
    m.kill();
    return false;
  }
  return true;
}

WsFrame WsClient::next(std::chrono::milliseconds timeout) {
  auto& m = *impl_;
  // Stored pings and a finished read come before the gone check, so what arrived before the loss
  // is still delivered.
  if (!m.pending.empty()) {
    WsFrame f = m.pending.front();
    m.pending.pop_front();
    return f;
  }
  if (m.read_result) {
    WsFrame f = *m.read_result;
    m.read_result.reset();
    return f;
  }
  if (m.gone) return {WsFrame::Kind::error, "connection gone"};
  if (!m.reading) {
    m.reading = true;
    m.with([&](auto& ws) {
      // Captures the Impl and the stream, not locals of next(), because the read may still be
      // waiting after next() returns.
      ws.async_read(m.buf, [&m, &ws](beast::error_code ec, std::size_t) {
        m.reading = false;
        WsFrame f;
        if (ec == websocket::error::closed) {
          f.kind = WsFrame::Kind::closed;
          f.data = std::string(ws.reason().reason.data(), ws.reason().reason.size());
        } else if (ec) {
          f.kind = WsFrame::Kind::error;
          f.data = ec.message();
        } else {
          f.kind = ws.got_text() ? WsFrame::Kind::text : WsFrame::Kind::binary;
          f.data = beast::buffers_to_string(m.buf.data());
        }
        m.buf.consume(m.buf.size());
        m.read_result = f;
      });
    });
  }
  if (!m.run_until([&] { return m.read_result.has_value() || !m.pending.empty(); }, timeout)) {
    m.kill();
    return {WsFrame::Kind::timeout, ""};
  }
  WsFrame f;
  // The ping goes first: it was seen while the message was still being read. The message stays for
  // the next call.
  if (!m.pending.empty()) {
    f = m.pending.front();
    m.pending.pop_front();
  } else {
    f = *m.read_result;
    m.read_result.reset();
  }
  if (f.kind == WsFrame::Kind::closed || f.kind == WsFrame::Kind::error) m.gone = true;
  return f;
}

void WsClient::drop() {
  if (!impl_->gone) impl_->kill();
}

}  // namespace standin_test
