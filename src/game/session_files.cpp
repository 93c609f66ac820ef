/*
 * Stores a finished practice game and loads stored ones back. finish_practice drives the writing
 * side: it refreshes the summary, stores the session once per game, then either builds the cloud
 * items or prunes old files, depending on the login. The store step has to come before both,
 * because it may change saved_at, which is the cloud key, and because the new file must count
 * among those kept. Loading is separate: list the paths, order them, and parse what can be parsed.
 */
#include "game/session_files.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "game/archive_files.hpp"
#include "game/record_json.hpp"
#include "game/summary.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace quarro {

namespace fs = std::filesystem;

namespace {

// Same-second finishes move on one second at a time; a folder that has this many taken names in a
// row is not one we can store into.
constexpr int kMaxNameAttempts = 1000;

}  // namespace

std::optional<fs::path> sessions_dir() {
  auto root = archive_root();
  if (!root) return std::nullopt;
  return *root / "sessions";
}

std::string session_file_name(std::uint64_t saved_at) { return fmt::format("session-{}.json", saved_at); }

std::vector<std::string> list_session_files(const fs::path& dir) { return list_named_files(dir, "session-", ".json"); }

std::vector<fs::path> list_saved_session_paths(const fs::path& dir) { return list_json_files(dir); }

// Skips a file that cannot be read or parsed, so the result can be shorter than `paths` and its
// indexes need not match.
std::vector<SavedSession> read_saved_sessions(const std::vector<fs::path>& paths) {
  std::vector<SavedSession> out;
  for (const auto& p : paths) {
    auto text = read_record_file(p);
    if (!text) continue;
    auto session = parse_saved_session(*text);
    if (session) out.push_back(std::move(*session));
  }
  return out;
}

std::vector<SavedSession> load_saved_sessions(const fs::path& dir) {
  auto paths = list_saved_session_paths(dir);
  // Paths compare as text, which gives time order while the saved_at numbers have the same number
  // of digits.
  std::sort(paths.begin(), paths.end());
  std::reverse(paths.begin(), paths.end());
  return read_saved_sessions(paths);
}

std::optional<std::uint64_t> store_saved_session(const fs::path& dir, SavedSession& session) {
  const std::uint64_t first = session.saved_at;
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::uint64_t candidate = first + static_cast<std::uint64_t>(attempt);
    if (candidate < first) break;  // ran past the largest number
    // Set before the record is written out, so the number inside the file agrees with its name. If
    // seconds 100 and 101 are taken, the third attempt writes 102 into both.
    session.saved_at = candidate;
    bool exists = false;
    const auto st =
        platform::create_file_exclusive(dir / session_file_name(candidate), write_saved_session(session), 0600, &exists);
    if (st.ok()) return candidate;
    if (!exists) break;  // not a name clash: the folder cannot take the file at all
  }
  // A failed store hands the record back with its original time, which finish_practice still
  // reports.
  session.saved_at = first;
  return std::nullopt;
}

std::optional<json::Value> session_cloud_items(const SavedSession& session) {
  auto payload = serialize_saved_session(session);
  if (!payload) return std::nullopt;
  json::Value item = json::Value::object();
  item["key"] = json_string_value(std::to_string(session.saved_at));
  item["payload"] = std::move(*payload);
  item["saved_at"] = session.saved_at;
  json::Value items = json::Value::array();
  items.push_back(std::move(item));
  return items;
}

std::vector<std::string> prune_session_files(const fs::path& dir, std::size_t keep) {
  return prune_smallest_names(dir, list_session_files(dir), keep);
}

bool login_synchronises(const std::optional<api::TokenSave>& login) { return api::is_hosted_auth_login(login); }

FinishOutcome finish_practice(const PracticeState& state, const std::optional<api::TokenSave>& login,
                              const WallClock& clock) {
  FinishOutcome outcome;
  TableState& table = state.table;
  table.ended = true;
  table.legal.reset();
  table.hand_result.reset();
  state.last_summary = build_session_summary(table);
  state.session_hands = table.hands;

  // The summary above is rebuilt on every call, but storing happens once. The flag is set before
  // the remaining exits, so neither an empty game nor a failed write is tried again.
  if (state.session_saved) return outcome;
  state.session_saved = true;
  if (state.session_hands.empty()) return outcome;

  auto dir = sessions_dir();
  if (!dir) return outcome;
  (void)platform::create_private_dirs(*dir);  // a failure shows as a failed write below

  SavedSession session;
  session.saved_at = unix_seconds_now(clock);
  session.summary = clone_session_summary(*state.last_summary);
  session.hand_log = state.session_hands;

  if (auto used = store_saved_session(*dir, session)) {
    outcome.file = *dir / session_file_name(*used);
  }
  outcome.saved_at = session.saved_at;

  const bool synchronises = login_synchronises(login);
  if (synchronises) {
    // Built even when the file could not be written; the upload does not depend on the local copy.
    outcome.cloud_items = session_cloud_items(session);
  } else {
    outcome.pruned = prune_session_files(*dir);
  }
  return outcome;
}

}  // namespace quarro
