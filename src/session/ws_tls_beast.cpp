// wss:// connections: the system's trust store (plus an extra CA file when one is given), peer
// verification, the host name checked against the certificate, and SNI for names.
#include <utility>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "session/ws_connect_impl_beast.hpp"

namespace quarro::ws {

namespace ssl = asio::ssl;

struct TlsConfig {
  ssl::context ctx{ssl::context::tls_client};
  std::string error;  // why the trust store could not be set up; every attempt reports it
};

std::shared_ptr<TlsConfig> make_tls_config(const std::string& extra_ca_file) {
  auto cfg = std::make_shared<TlsConfig>();
  error_code ec;
  cfg->ctx.set_default_verify_paths(ec);
  if (ec) cfg->error = "TLS error: " + ec.message();
  if (!extra_ca_file.empty() && cfg->error.empty()) {
    cfg->ctx.load_verify_file(extra_ca_file, ec);
    if (ec) cfg->error = "TLS error: " + ec.message();
  }
  cfg->ctx.set_verify_mode(ssl::verify_peer);
  return cfg;
}

void connect_tls(asio::io_context& ioc, std::shared_ptr<TlsConfig> tls, const WsUrl& url,
                 std::chrono::milliseconds timeout, ConnectDone done) {
  if (!tls->error.empty()) {
    asio::post(ioc, [done = std::move(done), text = tls->error]() { done(ConnectResult{nullptr, false, text}); });
    return;
  }
  using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
  auto conn = std::make_shared<WsConn<Stream>>(tls, ioc, tls->ctx);
  SecureStep<Stream> secure = [](Stream& ws, const WsUrl& u, std::function<void(error_code)> next) {
    auto& stream = ws.next_layer();
    // SNI names a host; an address literal is not sent (servers reject it).
    if (!u.host_is_ip && !SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str())) {
      next(error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
      return;
    }
    stream.set_verify_mode(ssl::verify_peer);
    // Checks a DNS name, or an IP address against the certificate's IP entries.
    stream.set_verify_callback(ssl::host_name_verification(u.host));
    stream.async_handshake(ssl::stream_base::client, [next = std::move(next)](error_code ec) { next(ec); });
  };
  start_connect<Stream>(ioc, std::move(conn), url, std::move(secure), timeout, std::move(done));
}

}  // namespace quarro::ws
