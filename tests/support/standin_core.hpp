// Inside of the stand-in server that needs no Boost: state, HTTP routes, the dealer, TLS material.
// The network layer (*_beast.cpp) calls into Core; Core never calls the network.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin.hpp"

namespace standin::detail {

using Json = nlohmann::json;

struct HttpIn {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct HttpOut {
  Override::Mode mode = Override::Mode::answer;
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
  std::string content_type = "application/json";
};

std::uint64_t now_ms();

// One envelope as the server writes it.
std::string envelope(const std::string& t, const Json& payload, const std::optional<std::string>& match_id,
                     std::optional<std::uint64_t> seq);

// ---------------------------------------------------------------------------------------------
// The dealer: one match or drill, fed with the user's messages. Not thread-safe by itself.
struct DealerSeat {
  std::uint64_t stack = 2000;
  std::uint64_t bet = 0;       // this street
  std::uint64_t invested = 0;  // this hand
  bool in_hand = false;
  bool folded = false;
  bool allin = false;
  bool acted = false;
  int c1 = -1, c2 = -1;
};

class Match {
 public:
  Match(std::string id, int seats, std::vector<std::uint64_t> stacks, std::uint64_t seed, std::uint64_t timeout_ms,
        std::vector<int> first_cards = {});
  // A drill; without a scene only the legal set is dealt, as an old server does.
  Match(std::string id, const std::string& street, std::uint64_t seed, std::uint64_t timeout_ms,
        bool with_scene = true);

  const std::string& id() const { return id_; }
  bool drill() const { return drill_; }
  // Frames for the opening (match_started, first hand or question).
  std::vector<std::string> open();
  std::vector<std::string> on_action(const Json& env);
  std::vector<std::string> on_start_hand();
  std::vector<std::string> on_end_session();
  // Events after last_seq, then the prompt when the user is to act.
  std::vector<std::string> replay_after(std::uint64_t last_seq);
  std::vector<std::uint64_t> stacks() const;
  // The user's open turn in a game (not a drill), by its number; and what the server does when
  // that turn's time runs out.
  std::optional<std::uint64_t> waiting_turn() const;
  std::vector<std::string> on_timeout(std::uint64_t turn);
  std::uint64_t timeout_ms() const { return timeout_ms_; }

 private:
  void event(std::vector<std::string>& out, Json payload);
  void msg(std::vector<std::string>& out, const std::string& t, Json payload);
  void deal_hand(std::vector<std::string>& out);
  void run(std::vector<std::string>& out);  // AI turns, streets, showdown until the user acts or the hand ends
  void apply(std::vector<std::string>& out, int seat, const std::string& t, std::uint64_t to);
  bool round_complete() const;
  int next_to_act(int from) const;
  int count(bool need_can_act) const;
  void return_uncalled(Json& ev);
  void next_street(std::vector<std::string>& out);
  void finish_hand(std::vector<std::string>& out, bool showdown);
  Json legal() const;
  Json feedback();
  std::uint64_t pot() const;
  int draw();

  std::string id_;
  bool drill_ = false;
  std::string drill_street_;
  bool drill_answered_ = false;
  bool drill_scene_ = true;
  Json drill_legal_;
  int n_ = 6;
  std::uint64_t sb_ = 10, bb_ = 20;
  std::uint64_t seed_ = 0;
  std::uint64_t timeout_ms_ = 30000;
  std::vector<DealerSeat> seats_;
  std::uint32_t hand_no_ = 0;
  int button_ = -1;
  int street_ = 0;
  std::uint64_t max_bet_ = 0;
  std::uint64_t last_raise_ = 20;
  std::vector<int> deck_;
  std::vector<int> first_cards_;
  std::size_t deck_pos_ = 0;
  std::vector<int> board_;
  int to_act_ = -1;
  bool hand_live_ = false;
  bool ended_ = false;
  std::uint64_t action_no_ = 0;
  std::uint64_t event_seq_ = 0;
  std::uint64_t decisions_ = 0;
  std::uint64_t last_client_seq_ = 0;
  std::uint64_t turn_id_ = 0;
  std::vector<std::pair<std::uint64_t, std::string>> log_;  // every event envelope with its seq
};

// Seven-card evaluator of the dealer: higher is better, equal is a split.
std::uint32_t eval7(const int* cards);

// ---------------------------------------------------------------------------------------------
struct WsConnState {
  int id = 0;
  std::string match_id;
};

class Core {
 public:
  Core();

  HttpOut handle_http(const HttpIn& in);
  void record_http(const HttpIn& in);  // a request that no route answers (the upgrade)

  // WebSocket side.
  bool stall_connections() const;
  WsFaults faults_for_new_connection();          // consumes the one-shot frame counts
  std::vector<std::string> ws_open(WsConnState& c);  // welcome
  std::vector<std::string> ws_text(WsConnState& c, const std::string& text);
  void ws_sent(const WsConnState& c, const std::string& text);
  struct Turn {
    std::uint64_t id = 0;
    std::chrono::milliseconds timeout{0};
  };
  // The user's open turn in the connection's match, for the action timer.
  std::optional<Turn> ws_waiting_turn(const WsConnState& c) const;
  std::vector<std::string> ws_timeout(WsConnState& c, std::uint64_t turn);
  int next_connection_id();

  // Test API (mirrors StandinServer).
  void set_override(const std::string& method, const std::string& path, Override o);
  void clear_overrides();
  void set_stall(bool on);
  std::string issue_token(const std::string& kind);
  void expire_token(const std::string& token);
  void expire_all_tokens();
  void approve_desktop_login(const std::string& code, const std::string& blob);
  const std::string& apikey() const { return apikey_; }
  std::string add_refresh_token();
  void set_profile(const std::string& token, const std::string& nickname, const std::string& level);
  void put_sync_item(const std::string& kind, SyncItem item);
  std::vector<SyncItem> sync_items(const std::string& kind) const;
  void set_ws_faults(const WsFaults& f);
  void set_deck_seed(std::uint64_t s);
  void set_next_match_stacks(std::vector<std::uint64_t> s);
  void set_next_match_cards(std::vector<int> c);
  void set_action_timeout_ms(std::uint64_t ms);
  void set_drill_scenes(bool on);
  std::vector<std::uint64_t> match_stacks(const std::string& id) const;
  int ws_connections() const;
  std::vector<HttpRecord> http_requests() const;
  std::vector<WsRecord> ws_frames() const;
  std::vector<WsRecord> ws_sent_frames() const;
  void clear_records();
  bool wait_http(std::size_t n, std::chrono::milliseconds t) const;
  bool wait_ws(std::size_t n, std::chrono::milliseconds t) const;

 private:
  struct Account {
    std::string kind;
    std::string user_id;
    std::optional<std::string> nickname;
    std::optional<std::string> level;
  };
  HttpOut route(const HttpIn& in, const std::string& path, const std::string& query);
  HttpOut api(const HttpIn& in, const std::string& path, const std::string& query);
  HttpOut hosted_token(const HttpIn& in, const std::string& query);
  HttpOut web_login(const std::string& query);
  const Account* bearer(const HttpIn& in) const;
  std::string new_token_locked(const std::string& kind, const std::string& user_id);

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<HttpRecord> http_log_;
  std::vector<WsRecord> ws_in_log_;
  std::vector<WsRecord> ws_out_log_;
  std::map<std::pair<std::string, std::string>, Override> overrides_;
  bool stall_ = false;
  std::map<std::string, Account> tokens_;  // valid bearer tokens
  std::set<std::string> expired_;
  std::map<std::string, std::string> desktop_codes_;  // approved code -> blob
  std::string apikey_;
  std::set<std::string> refresh_tokens_;
  std::map<std::string, std::string> access_tokens_;  // hosted access token -> hosted user id
  std::map<std::string, std::map<std::string, SyncItem>> sync_;
  WsFaults faults_;
  std::uint64_t deck_seed_ = 0x51a7d1e5u;
  std::vector<std::uint64_t> next_stacks_;
  std::vector<int> next_cards_;
  std::uint64_t timeout_ms_ = 30000;
  std::map<std::string, std::shared_ptr<Match>> matches_;
  int connections_ = 0;
  std::uint64_t drills_ = 0;
  bool drill_scenes_ = true;
  std::uint64_t counter_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Throw-away CA and server certificate for localhost / 127.0.0.1.
struct TlsMaterial {
  std::string ca_pem;
  std::string cert_pem;  // server certificate followed by the CA
  std::string key_pem;
};
std::optional<TlsMaterial> make_tls_material(std::string& error);

// The network layer, implemented with Beast.
class Net {
 public:
  virtual ~Net() = default;
  virtual bool start(int port, const TlsMaterial* tls, std::string& error) = 0;
  virtual int port() const = 0;
  virtual void stop() = 0;
  enum class Inject { text, binary, ping, close, drop, flood };
  virtual void inject(Inject kind, const std::string& data) = 0;
};
std::unique_ptr<Net> make_beast_net(Core& core);

}  // namespace standin::detail
