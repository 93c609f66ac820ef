// StandinServer: the public face of the stand-in, tying state, network and TLS material together.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "standin_core.hpp"

namespace standin {

namespace {
// Gives tests one object to start, steer and inspect the server. Settings and records live in the
// core, which stays in place across stop() and start(), while each start makes a new network side
// and, for TLS, a new folder with the CA file. Most methods pass straight to the core; the ws_send
// group goes to the network side and does nothing when there is none.
std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char can have, hence the cast.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Names compare without regard to case and the first match wins. A missing header and an empty one
// both give an empty string; has_header() tells them apart.
std::string HttpRecord::header(const std::string& name) const {
  for (auto& [n, v] : headers)
    if (lower(n) == lower(name)) return v;
  return {};
}

bool HttpRecord::has_header(const std::string& name) const {
  for (auto& [n, v] : headers)
    if (lower(n) == lower(name)) return true;
  return false;
}

// The network side refers to core, so core is declared before it and outlives it.
struct StandinServer::Impl {
  detail::Core core;
  std::unique_ptr<detail::Net> net;
  bool running = false;
  bool tls = false;
  std::string error;
  std::string tmp_dir;
  std::string ca_file;

  ~Impl() { cleanup(); }
  // Can be called in any state and repeatedly. The network is stopped before it is released, and
  // error is left alone so that a failed start can still be explained afterwards.
  void cleanup() {
    if (net) net->stop();
    net.reset();
    running = false;
    if (!tmp_dir.empty()) {
      std::error_code ec;
      // The overload with an error code does not throw for file errors, which matters because the
      // destructor comes through here.
      std::filesystem::remove_all(tmp_dir, ec);
      tmp_dir.clear();
      ca_file.clear();
    }
  }
};

StandinServer::StandinServer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs for deleting it; ~Impl then stops the
// server.
StandinServer::~StandinServer() = default;

// Returns false with the reason in error(). Calling it on a running server stops that one first,
// which drops its connections and its CA folder but keeps overrides and records in the core.
bool StandinServer::start(int port, bool tls) {
  auto& m = *impl_;
  m.cleanup();
  m.error.clear();
  m.tls = tls;
  std::optional<detail::TlsMaterial> material;
  if (tls) {
    material = detail::make_tls_material(m.error);
    if (!material) return false;
    std::string templ = (std::filesystem::temp_directory_path() / "standin-tls-XXXXXX").string();
    // mkdtemp() creates the folder and replaces the six X in the string itself, so templ holds the
    // real path afterwards.
    if (!mkdtemp(templ.data())) {
      m.error = "cannot make a temporary folder for the CA";
      return false;
    }
    m.tmp_dir = templ;
    m.ca_file = templ + "/ca.pem";
    // The temporary stream closes at the end of the statement, so the file is written before
    // start() returns.
    std::ofstream(m.ca_file, std::ios::binary) << material->ca_pem;
  }
  m.net = detail::make_beast_net(m.core);
  if (!m.net->start(port, material ? &*material : nullptr, m.error)) {
    // Takes away the CA folder again but keeps the message the network side left in error.
    m.cleanup();
    return false;
  }
  m.running = true;
  return true;
}

void StandinServer::stop() { impl_->cleanup(); }
const std::string& StandinServer::error() const { return impl_->error; }
// Gives 0 while the server is stopped, and the URLs built from it then end in port 0. Testing
// running first also avoids using an empty net.
int StandinServer::port() const { return impl_->running ? impl_->net->port() : 0; }
bool StandinServer::tls() const { return impl_->tls; }
std::string StandinServer::base_url() const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}
std::string StandinServer::ws_url() const {
  return std::string(impl_->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + "/ws";
}
std::string StandinServer::ca_file() const { return impl_->ca_file; }

void StandinServer::set_override(const std::string& method, const std::string& path, Override o) {
  impl_->core.set_override(method, path, std::move(o));
}
// Leaves the mode and delay at the defaults of Override and replaces status and body.
void StandinServer::set_answer(const std::string& method, const std::string& path, int status, std::string body) {
  Override o;
  o.status = status;
  o.body = std::move(body);
  set_override(method, path, std::move(o));
}
// The body is a JSON object with the code as its single field.
void StandinServer::set_error(const std::string& method, const std::string& path, int status, const std::string& code) {
  set_answer(method, path, status, detail::Json{{"code", code}}.dump());
}
// Sets the mode explicitly, so the usual answer is kept and just its delay changes.
void StandinServer::set_delay(const std::string& method, const std::string& path, std::chrono::milliseconds d) {
  Override o;
  o.mode = Override::Mode::default_answer;
  o.delay = d;
  set_override(method, path, std::move(o));
}
// The matching connection is held open without a response until the server stops.
void StandinServer::set_hang(const std::string& method, const std::string& path) {
  Override o;
  o.mode = Override::Mode::hang;
  set_override(method, path, std::move(o));
}
// The client sees the connection end before any response arrives.
void StandinServer::set_close(const std::string& method, const std::string& path) {
  Override o;
  o.mode = Override::Mode::close;
  set_override(method, path, std::move(o));
}
void StandinServer::clear_overrides() { impl_->core.clear_overrides(); }
void StandinServer::set_stall_connections(bool on) { impl_->core.set_stall(on); }

std::string StandinServer::issue_token(const std::string& kind) { return impl_->core.issue_token(kind); }
void StandinServer::expire_token(const std::string& token) { impl_->core.expire_token(token); }
void StandinServer::expire_all_tokens() { impl_->core.expire_all_tokens(); }
void StandinServer::approve_desktop_login(const std::string& code, const std::string& blob) {
  impl_->core.approve_desktop_login(code, blob);
}
const std::string& StandinServer::auth_apikey() const { return impl_->core.apikey(); }
std::string StandinServer::add_refresh_token() { return impl_->core.add_refresh_token(); }
void StandinServer::set_profile(const std::string& token, const std::string& nickname, const std::string& level) {
  impl_->core.set_profile(token, nickname, level);
}
void StandinServer::put_sync_item(const std::string& kind, SyncItem item) {
  impl_->core.put_sync_item(kind, std::move(item));
}
std::vector<SyncItem> StandinServer::sync_items(const std::string& kind) const { return impl_->core.sync_items(kind); }

void StandinServer::set_ws_faults(const WsFaults& f) { impl_->core.set_ws_faults(f); }
void StandinServer::set_deck_seed(std::uint64_t seed) { impl_->core.set_deck_seed(seed); }
void StandinServer::set_next_match_stacks(std::vector<std::uint64_t> stacks) {
  impl_->core.set_next_match_stacks(std::move(stacks));
}
void StandinServer::set_next_match_cards(std::vector<int> cards) {
  impl_->core.set_next_match_cards(std::move(cards));
}
void StandinServer::set_action_timeout_ms(std::uint64_t ms) { impl_->core.set_action_timeout_ms(ms); }
void StandinServer::set_drill_scenes(bool on) { impl_->core.set_drill_scenes(on); }
std::vector<std::uint64_t> StandinServer::match_stacks(const std::string& id) const {
  return impl_->core.match_stacks(id);
}
// Goes to every open WebSocket connection, not to a chosen one, and returns before the frame is
// sent. The same holds for the methods below that use inject().
void StandinServer::ws_send_text(const std::string& text) {
  if (impl_->net) impl_->net->inject(detail::Net::Inject::text, text);
}
void StandinServer::ws_send_binary(const std::string& data) {
  if (impl_->net) impl_->net->inject(detail::Net::Inject::binary, data);
}
void StandinServer::ws_send_ping() {
  if (impl_->net) impl_->net->inject(detail::Net::Inject::ping, "standin");
}
void StandinServer::ws_send_close() {
  if (impl_->net) impl_->net->inject(detail::Net::Inject::close, "");
}
void StandinServer::ws_drop() {
  if (impl_->net) impl_->net->inject(detail::Net::Inject::drop, "");
}
// inject() carries its argument as a string, so the count travels as decimal text.
void StandinServer::ws_flood(std::uint64_t count) {
  if (impl_->net) impl_->net->inject(detail::Net::Inject::flood, std::to_string(count));
}
int StandinServer::ws_connections() const { return impl_->core.ws_connections(); }

std::vector<HttpRecord> StandinServer::http_requests() const { return impl_->core.http_requests(); }
std::vector<WsRecord> StandinServer::ws_frames() const { return impl_->core.ws_frames(); }
std::vector<WsRecord> StandinServer::ws_sent() const { return impl_->core.ws_sent_frames(); }
void StandinServer::clear_records() { impl_->core.clear_records(); }
bool StandinServer::wait_http_requests(std::size_t n, std::chrono::milliseconds t) const {
  return impl_->core.wait_http(n, t);
}
bool StandinServer::wait_ws_frames(std::size_t n, std::chrono::milliseconds t) const {
  return impl_->core.wait_ws(n, t);
}

}  // namespace standin
