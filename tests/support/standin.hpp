// The stand-in training server: a test double of the remote training server on one loopback port.
// HTTP API under "/api/v1/", the game WebSocket at "/ws" and the hosted-auth token endpoint
// ("/auth/v1/token"), plain or TLS. Boost-free: tests include this header only.
//
// Every accessor and setter is thread-safe; the server runs on a thread of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct HttpRecord {
  std::string method;
  std::string target;  // exactly as received: path plus "?query", nothing decoded or folded
  std::string path;    // target before '?'
  std::string query;   // target after '?', empty when none
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, names as sent
  std::string body;
  std::chrono::system_clock::time_point time;
  // Value of the first header of that name (case-insensitive), empty when absent.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

struct WsRecord {
  int connection = 0;  // 1, 2, ... in the order the upgrades were accepted
  std::string text;
  std::chrono::system_clock::time_point time;
};

// How one HTTP route answers instead of its default.
struct Override {
  enum class Mode { answer, hang, close, default_answer };
  Mode mode = Mode::answer;
  int status = 200;
  std::string body;                     // sent as application/json
  std::chrono::milliseconds delay{0};   // before answering (also with default_answer)
  int times = -1;                       // how many requests it serves; -1 for ever
};

// WebSocket fault modes. The frame counts and drop_on_message apply to the next accepted
// connection only and are then reset; the other modes hold until changed. Counted are the text frames the server sent
// on that connection (the welcome included).
struct WsFaults {
  int drop_after_frames = -1;   // cut TCP (no close frame) once this many text frames were sent
  int close_after_frames = -1;  // send a close frame once this many text frames were sent
  int refuse_upgrade = 0;       // answer upgrades with this HTTP status (e.g. 403) and close
  bool stall_handshake = false; // read the upgrade request and never answer it
  bool noise = false;           // before every message: a ping, a binary frame, invalid JSON
                                // and an unknown message type
  // Once this many text frames were sent, the server goes silent as a frozen process would: it
  // neither reads nor writes again on that connection, and the TCP connection stays open.
  int freeze_after_frames = -1;
  // Cut TCP when a message of this type arrives, before it is handled: the client's send went
  // out, the server never saw it.
  std::string drop_on_message;
};

struct SyncItem {
  std::string key;
  std::uint64_t saved_at = 0;
  std::string payload;  // compact JSON text
};

class StandinServer {
 public:
  StandinServer();
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Binds 127.0.0.1:port (0: an ephemeral port) and starts serving. With tls, every connection
  // is TLS with a throw-away CA made now (ca_file()). False with error() when binding fails.
  // Accounts, matches and records survive a stop() and a new start() on the same object.
  bool start(int port = 0, bool tls = false);
  void stop();
  const std::string& error() const;

  int port() const;
  bool tls() const;
  std::string base_url() const;  // "http(s)://127.0.0.1:{port}" (API base and auth project address)
  std::string ws_url() const;    // "ws(s)://127.0.0.1:{port}/ws"
  std::string ca_file() const;   // PEM of the throw-away CA; empty without TLS

  // --- answers -----------------------------------------------------------------------------
  // Paths are matched without the query; method "*" matches any method.
  void set_override(const std::string& method, const std::string& path, Override o);
  void set_answer(const std::string& method, const std::string& path, int status, std::string body);
  void set_error(const std::string& method, const std::string& path, int status, const std::string& code);
  void set_delay(const std::string& method, const std::string& path, std::chrono::milliseconds d);
  void set_hang(const std::string& method, const std::string& path);
  void set_close(const std::string& method, const std::string& path);
  void clear_overrides();
  // Accept TCP connections and never read from them (HTTP and WebSocket alike).
  void set_stall_connections(bool on);

  // --- accounts ----------------------------------------------------------------------------
  std::string issue_token(const std::string& kind = "guest");  // a valid bearer token
  void expire_token(const std::string& token);                 // then 401 invalid_token
  void expire_all_tokens();
  void approve_desktop_login(const std::string& code, const std::string& blob);
  const std::string& auth_apikey() const;                      // the publishable key it expects
  std::string add_refresh_token();                              // a valid refresh token
  void set_profile(const std::string& token, const std::string& nickname, const std::string& level);

  // --- synchronisation store (one store for all accounts) ----------------------------------
  void put_sync_item(const std::string& kind, SyncItem item);
  std::vector<SyncItem> sync_items(const std::string& kind) const;  // in key order

  // --- game --------------------------------------------------------------------------------
  void set_ws_faults(const WsFaults& f);
  void set_deck_seed(std::uint64_t seed);
  // Starting stacks of the next match (seat order); seats beyond the list get 2000.
  void set_next_match_stacks(std::vector<std::uint64_t> stacks);
  // Cards of the next match's first hand, dealt first: two hole cards per seat in seat order,
  // then the board (three flop cards, turn, river). The rest comes from the seeded deck.
  void set_next_match_cards(std::vector<int> cards);
  // Time the user has to act (default 30000); when it runs out the server checks or folds for
  // the user and says "timeout_fired". Applies to matches started afterwards.
  void set_action_timeout_ms(std::uint64_t ms);
  // Drills started afterwards come with their table scene (default) or with the legal set only.
  void set_drill_scenes(bool on);
  // Current stacks of a match (empty when unknown).
  std::vector<std::uint64_t> match_stacks(const std::string& match_id) const;
  // Frames to every open WebSocket connection, at once.
  void ws_send_text(const std::string& text);
  void ws_send_binary(const std::string& data);
  void ws_send_ping();
  void ws_send_close();
  void ws_drop();  // cut every open connection without a close frame
  // `count` game events ("cards_dealt" of hand 1, seq from 1000001 up) to every open connection,
  // as fast as the connection takes them; made one at a time, so the flood costs the server nothing,
  // and left out of ws_sent().
  void ws_flood(std::uint64_t count);
  int ws_connections() const;  // upgrades accepted so far

  // --- records -----------------------------------------------------------------------------
  std::vector<HttpRecord> http_requests() const;
  std::vector<WsRecord> ws_frames() const;  // text frames received
  std::vector<WsRecord> ws_sent() const;    // text frames sent (noise included)
  void clear_records();
  bool wait_http_requests(std::size_t n, std::chrono::milliseconds timeout) const;
  bool wait_ws_frames(std::size_t n, std::chrono::milliseconds timeout) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace standin
