#pragma once
// Finishing a practice game and the stored sessions of the local archive: the sessions folder
// beside config.json, one file "session-{saved_at}.json" per finished game (compact JSON), the
// cloud copy of a new session for an account that synchronises, reading the files back newest
// first, and keeping only the newest ten files for the other accounts.
//
// GUI thread; every file error is swallowed (a session that cannot be stored is simply not stored).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/config.hpp"
#include "game/records.hpp"
#include "game/table.hpp"
#include "json/json.hpp"
#include "util/clock.hpp"

namespace quarro {

// How many session files an account that does not synchronise keeps.
inline constexpr std::size_t kKeptSessionFiles = 10;

// The folder "sessions" in the configuration directory, or none.
std::optional<std::filesystem::path> sessions_dir();

// "session-{saved_at}.json".
std::string session_file_name(std::uint64_t saved_at);

// Names of the folder's plain files that begin with "session-" and end with ".json", in listing
// order (empty when the folder cannot be listed).
std::vector<std::string> list_session_files(const std::filesystem::path& dir);

// Paths of the folder's plain files whose extension is exactly "json", session files or not.
std::vector<std::filesystem::path> list_saved_session_paths(const std::filesystem::path& dir);

// The sessions of the files that can be read and parsed, in the order of `paths`.
std::vector<SavedSession> read_saved_sessions(const std::vector<std::filesystem::path>& paths);

// Every readable session of the folder, newest first (by file name, descending); none listed or
// none readable gives an empty list.
std::vector<SavedSession> load_saved_sessions(const std::filesystem::path& dir);

// Writes `session` into `dir` under a name no other file holds: when session-{saved_at}.json is
// taken (two games finished within one second), saved_at moves on to the next free second, and
// the record says so. Returns the saved_at used, or none when the file could not be written.
// The folder must exist.
std::optional<std::uint64_t> store_saved_session(const std::filesystem::path& dir, SavedSession& session);

// The cloud copy: a list holding one sync item {"key": saved_at as text, "payload": the session
// as a JSON value, "saved_at": saved_at}; none when the session does not convert.
std::optional<json::Value> session_cloud_items(const SavedSession& session);

// Deletes session files, smallest name first, until `keep` remain. Returns the names deleted.
std::vector<std::string> prune_session_files(const std::filesystem::path& dir, std::size_t keep = kKeptSessionFiles);

// True for a saved login of the hosted authentication service: its records are synchronised with
// the server, so nothing is pruned locally.
bool login_synchronises(const std::optional<api::TokenSave>& login);

// The parts of the application object that finishing a game reads and writes.
struct PracticeState {
  TableState& table;
  std::optional<SessionSummary>& last_summary;  // the summary the summary page shows
  std::vector<HandRec>& session_hands;          // the hands of that session
  bool& session_saved;                          // this game has been through the store step
};

struct FinishOutcome {
  std::optional<std::filesystem::path> file;  // the session file written by this call
  std::optional<std::uint64_t> saved_at;      // the session's saved_at, also when its file failed
  // For an account that synchronises: the list of items to hand to the session upload.
  std::optional<json::Value> cloud_items;
  std::vector<std::string> pruned;  // session files deleted
};

// Finishes the game on the table: marks it ended (no legal actions, no pending hand result),
// builds the summary and copies the hands, and on the first call for this game stores the
// session. A game without a finished hand is not stored: leaving before the first hand must not
// push a real session out of the ten that are kept. Ending the server session, dropping queued
// events, the upload itself and the switch to the summary page are the caller's.
FinishOutcome finish_practice(const PracticeState& state, const std::optional<api::TokenSave>& login,
                              const WallClock& clock = {});

}  // namespace quarro
