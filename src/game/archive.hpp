#pragma once
// The local archive and its synchronisation with the server's cloud copy.
//
// Three kinds of record live as JSON files beside config.json: stored sessions ("sessions"),
// imported hands ("hands") and solver scenarios ("solver"). Each record has a key within its kind
// (a session's saved_at in decimal, a hand's id, a scenario's name) and a saved_at in Unix
// seconds. For an account that synchronises, the server's list of each kind is merged with the
// folder by key: the larger saved_at wins, newer server records are written here, newer or
// missing local records go up in one upload per kind.
//
// A key becomes part of a file name only when platform::is_plain_file_name accepts it; items with
// any other key are skipped everywhere, so nothing from the server can reach a file outside the
// folders. The archive keeps no state in memory; GUI thread; file errors are swallowed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/api_types.hpp"
#include "json/json.hpp"
#include "util/clock.hpp"

namespace quarro {

enum class RecordKind : std::uint8_t { session = 0, hand = 1, scenario = 2 };

// "session", "hand", "scenario": the word of the sync requests.
const char* record_kind_word(RecordKind kind);
// "sessions", "hands", "solver".
const char* record_folder_name(RecordKind kind);
// The pull request of the kind (SyncSessionsPull, SyncHandsPull, SyncScenariosPull).
api::ApiKind pull_api_kind(RecordKind kind);
// The upload request of the kind (SyncSessionUp, SyncHandUp, SyncScenarioUp).
api::ApiKind upload_api_kind(RecordKind kind);

// The folder "solver" in the configuration directory, where the workbench keeps its scenarios.
std::optional<std::filesystem::path> solver_dir();
// The folder of the kind, or none without a configuration directory.
std::optional<std::filesystem::path> archive_folder(RecordKind kind);

// One record as the server holds it. On the wire: {"key": text, "payload": the record as a JSON
// value, "saved_at": number}.
struct SyncItem {
  std::string key;
  std::uint64_t saved_at = 0;
  json::Value payload;

  bool operator==(const SyncItem&) const = default;
};

// The item as its wire object (keys in sorted order).
json::Value sync_item_value(const SyncItem& item);

// One record found in a folder.
struct LocalRecord {
  std::string key;
  std::uint64_t saved_at = 0;

  bool operator==(const LocalRecord&) const = default;
};

// The records of the kind's folder in key order (byte order); when two files carry one key, the
// larger saved_at stands for it. Sessions and hands take saved_at from the file name, scenarios
// from the member "saved_at" of the file (0 when it has none).
std::vector<LocalRecord> list_local_records(RecordKind kind);

struct LocalRecordValue {
  std::uint64_t saved_at = 0;  // the record's member "saved_at" (0 when it has none)
  json::Value value;
};

// The record of `key` as a JSON value; none for a key that cannot be part of a file name, a
// missing file, or one that cannot be read or parsed. Of several hand files of one key, the one
// with the largest saved_at in its name is read.
std::optional<LocalRecordValue> read_local_record(RecordKind kind, std::string_view key);

// Writes each item whose key can be part of a file name and whose payload is a record of the kind
// (a payload that is not would replace a good local file with one nobody can read), replacing a
// file of the same name; for hands, the other files of the same key are then deleted. A session key
// must be a decimal number without leading zeros or sign. Sessions and
// hands are written in the same form as the files the client writes itself. Returns the number of
// files written.
std::size_t write_local_records(RecordKind kind, const std::vector<SyncItem>& items);

struct SyncPlan {
  std::vector<SyncItem> to_write;      // server records that are newer or missing here
  std::vector<std::string> to_upload;  // keys whose local record is newer or missing there
};

// Compares the local index with the server's items by key. A key the server lists twice counts
// once, with its larger saved_at (the first of equal ones). The upload list holds first the keys
// whose local copy is newer, in the server's order, then the keys the server lacks, in key order.
SyncPlan merge_sync_index(const std::vector<LocalRecord>& local, const std::vector<SyncItem>& server);

// A server item: an object whose "key" is a text and which has "saved_at" (0 unless it is a
// non-negative integer); "payload" is null when missing. None otherwise.
std::optional<SyncItem> parse_sync_item(const json::Value& value);

// The items of a pull answer's "items" list (missing or not a list: none). Items that do not parse
// and items whose key cannot be part of a file name are left out.
std::vector<SyncItem> parse_pull_items(const json::Value& answer);

// The upload list for `keys`: each record read back from its folder; keys that give none are left
// out. A record without saved_at goes up stamped with `now`, inside its payload too (the file
// keeps its 0); one that is no object cannot be stamped and is left out.
json::Value build_upload_items(RecordKind kind, const std::vector<std::string>& keys, std::uint64_t now);

struct PullMergeOutcome {
  std::size_t written = 0;                  // files written from the server's records
  std::optional<json::Value> upload_items;  // for upload_api_kind(kind); none when nothing goes up
  // Hands and scenarios: the page's list of the folder must be read again (also when nothing
  // changed). Sessions have no such list.
  bool list_changed = false;
};

// Merges one pull answer of the kind with its folder.
PullMergeOutcome merge_pulled_records(RecordKind kind, const json::Value& answer, const WallClock& clock = {});

// Logout: removes the sessions, hands and solver folders with everything in them; failures are
// ignored, and without a configuration directory nothing is removed.
void clear_local_records();

}  // namespace quarro
