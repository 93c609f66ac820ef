/*
 * Keeps the local folders of sessions, hands and scenarios in step with the server's records.
 * merge_pulled_records drives a pull: the answer is parsed into items, the folder is listed, the
 * two are compared by key and saved_at, newer server copies are written, and newer local ones are
 * gathered for upload. The folders are the only lasting state and are listed anew for each pull.
 * Session and hand names carry the saved_at that the listing relies on, so the code that builds
 * names and the code that splits them must change together.
 */
#include "game/archive.hpp"

#include <map>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "game/archive_files.hpp"
#include "game/hand_files.hpp"
#include "game/record_json.hpp"
#include "game/session_files.hpp"
#include "handhistory/imported_hand.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace quarro {

namespace fs = std::filesystem;

namespace {

// A record's own "saved_at": a non-negative integer member of an object, else 0.
std::uint64_t member_saved_at(const json::Value& v) {
  if (!v.is_object()) return 0;
  auto it = v.find("saved_at");
  if (it == v.end()) return 0;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  // Values held as signed integers are accepted from zero up; a negative one, if cast, would wrap
  // to a huge time and win every comparison.
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return 0;
}

// A hand file name split into its saved_at and key: "hand-{saved_at}-{key}.json". The key may be
// empty (such a file lists, but no key rule lets it be read or written).
std::optional<std::pair<std::uint64_t, std::string_view>> split_hand_name(std::string_view name) {
  auto middle = name_middle(name, "hand-", ".json", 10);
  if (!middle) return std::nullopt;
  const auto dash = middle->find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto saved_at = parse_decimal_u64(middle->substr(0, dash));
  if (!saved_at) return std::nullopt;
  // The first dash ends the number, so a key may contain dashes itself: a middle part of
  // "1700-ab-c" gives 1700 and "ab-c".
  return std::pair{*saved_at, middle->substr(dash + 1)};
}

std::optional<std::uint64_t> session_name_number(std::string_view name) {
  auto middle = name_middle(name, "session-", ".json", 14);
  if (!middle) return std::nullopt;
  return parse_decimal_u64(*middle);
}

// A session's key is its saved_at in decimal, written the one way the listing gives it back; any
// other spelling ("007", "abc") would be written again at every pull and never match.
bool is_session_key(std::string_view key) {
  auto n = parse_decimal_u64(key);
  return n && std::to_string(*n) == key;
}

std::optional<std::string_view> scenario_name_key(std::string_view name) {
  return name_middle(name, "", ".json", 5);
}

// The file text for a pulled record: sessions and hands in the client's own file form, scenarios
// as the workbench writes them. None when the payload is not a record of the kind.
std::optional<std::string> record_file_text(RecordKind kind, const json::Value& payload) {
  switch (kind) {
    case RecordKind::session: {
      auto s = visit_saved_session(payload);
      if (!s) return std::nullopt;
      return write_saved_session(*s);
    }
    case RecordKind::hand: {
      auto h = imported_hand_from_value(payload);
      if (!h) return std::nullopt;
      return imported_hand_file_text(*h);
    }
    case RecordKind::scenario:
      if (!payload.is_object()) return std::nullopt;
      return json::dump(payload, json::Style::pretty);
  }
  return std::nullopt;
}

// Only a hand's name carries saved_at beside the key, so a new version of a hand lands in a new
// file, while a session or scenario with the same key reuses its name. write_local_records clears
// away the older hand files for that reason.
std::string record_file_name(RecordKind kind, const SyncItem& item) {
  switch (kind) {
    case RecordKind::session: return fmt::format("session-{}.json", item.key);
    case RecordKind::hand: return fmt::format("hand-{}-{}.json", item.saved_at, item.key);
    case RecordKind::scenario: break;
  }
  return fmt::format("{}.json", item.key);
}

}  // namespace

const char* record_kind_word(RecordKind kind) {
  switch (kind) {
    case RecordKind::session: return "session";
    case RecordKind::hand: return "hand";
    case RecordKind::scenario: break;
  }
  return "scenario";
}

const char* record_folder_name(RecordKind kind) {
  switch (kind) {
    case RecordKind::session: return "sessions";
    case RecordKind::hand: return "hands";
    case RecordKind::scenario: break;
  }
  return "solver";
}

api::ApiKind pull_api_kind(RecordKind kind) {
  switch (kind) {
    case RecordKind::session: return api::ApiKind::SyncSessionsPull;
    case RecordKind::hand: return api::ApiKind::SyncHandsPull;
    case RecordKind::scenario: break;
  }
  return api::ApiKind::SyncScenariosPull;
}

api::ApiKind upload_api_kind(RecordKind kind) {
  switch (kind) {
    case RecordKind::session: return api::ApiKind::SyncSessionUp;
    case RecordKind::hand: return api::ApiKind::SyncHandUp;
    case RecordKind::scenario: break;
  }
  return api::ApiKind::SyncScenarioUp;
}

// The same folder as archive_folder(RecordKind::scenario). The name stands here and in
// record_folder_name, so a change to one needs the other.
std::optional<fs::path> solver_dir() {
  auto root = archive_root();
  if (!root) return std::nullopt;
  return *root / "solver";
}

std::optional<fs::path> archive_folder(RecordKind kind) {
  auto root = archive_root();
  if (!root) return std::nullopt;
  return *root / record_folder_name(kind);
}

json::Value sync_item_value(const SyncItem& item) {
  json::Value v = json::Value::object();
  v["key"] = json::to_value(item.key);
  v["payload"] = item.payload;
  v["saved_at"] = item.saved_at;
  return v;
}

// Sessions and hands are dated from the file name without opening the file; a scenario's name
// holds no date, so its file is read. Collecting in a map leaves one record per key, sorted by
// key. An unknown root or a folder that cannot be listed gives an empty list.
std::vector<LocalRecord> list_local_records(RecordKind kind) {
  std::vector<LocalRecord> out;
  auto dir = archive_folder(kind);
  if (!dir) return out;
  auto entries = list_plain_files(*dir);
  if (!entries) return out;

  std::map<std::string, std::uint64_t> index;
  auto note = [&index](std::string key, std::uint64_t saved_at) {
    // Several hand files can share a key, and the largest saved_at stands for it: hand-100-x.json
    // and hand-200-x.json list as x with 200.
    auto [it, inserted] = index.emplace(std::move(key), saved_at);
    if (!inserted && saved_at > it->second) it->second = saved_at;
  };
  for (const auto& e : *entries) {
    switch (kind) {
      case RecordKind::session:
        if (auto n = session_name_number(e.name)) note(std::to_string(*n), *n);
        break;
      case RecordKind::hand:
        if (auto parts = split_hand_name(e.name)) note(std::string(parts->second), parts->first);
        break;
      case RecordKind::scenario:
        if (auto key = scenario_name_key(e.name)) {
          // A scenario that cannot be read or parsed is still listed, with 0, so a server copy
          // with a real date counts as newer and replaces it.
          std::uint64_t saved_at = 0;
          if (auto text = read_record_file(e.path)) {
            if (auto v = json::parse(*text)) saved_at = member_saved_at(*v);
          }
          note(std::string(*key), saved_at);
        }
        break;
    }
  }
  out.reserve(index.size());
  for (auto& [key, saved_at] : index) out.push_back(LocalRecord{key, saved_at});
  return out;
}

std::optional<LocalRecordValue> read_local_record(RecordKind kind, std::string_view key) {
  // The key becomes part of a path for sessions and scenarios, so it is checked before a path is
  // built from it.
  if (!platform::is_plain_file_name(key)) return std::nullopt;
  auto dir = archive_folder(kind);
  if (!dir) return std::nullopt;

  std::optional<fs::path> path;
  switch (kind) {
    case RecordKind::session: path = *dir / fmt::format("session-{}.json", key); break;
    case RecordKind::scenario: path = *dir / fmt::format("{}.json", key); break;
    case RecordKind::hand: {
      auto entries = list_plain_files(*dir);
      if (!entries) return std::nullopt;
      std::optional<std::uint64_t> best;
      for (const auto& e : *entries) {
        auto parts = split_hand_name(e.name);
        if (!parts || parts->second != key) continue;
        // The highest number in the name wins, matching what list_local_records reports for the
        // key; between equal numbers the file listed later is taken.
        if (!best || parts->first >= *best) {
          best = parts->first;
          path = e.path;
        }
      }
      break;
    }
  }
  if (!path) return std::nullopt;
  auto text = read_record_file(*path);
  if (!text) return std::nullopt;
  auto value = json::parse(*text);
  if (!value) return std::nullopt;
  LocalRecordValue out;
  // This date comes from inside the record, not from the file name that the listing used for
  // sessions and hands. A record without a usable one gives 0, which build_upload_items handles.
  out.saved_at = member_saved_at(*value);
  out.value = std::move(*value);
  return out;
}

// Each item stands alone: one that fails a check, does not convert or cannot be written is skipped
// and the rest go on. The result counts the files written, so it can be smaller than the number of
// items.
std::size_t write_local_records(RecordKind kind, const std::vector<SyncItem>& items) {
  auto dir = archive_folder(kind);
  if (!dir) return 0;
  (void)platform::create_private_dirs(*dir);  // a failure shows as failed writes below

  std::size_t written = 0;
  for (const auto& item : items) {
    if (!platform::is_plain_file_name(item.key)) continue;
    if (kind == RecordKind::session && !is_session_key(item.key)) continue;
    auto text = record_file_text(kind, item.payload);
    if (!text) continue;
    const std::string name = record_file_name(kind, item);
    if (!write_record_file(*dir / name, *text)) continue;
    ++written;
    if (kind != RecordKind::hand) continue;
    // The new copy stands for the hand now; older copies of it would list beside it. They go
    // only once the new file is in place, so a failed write never loses the hand.
    if (auto entries = list_plain_files(*dir)) {
      for (const auto& e : *entries) {
        auto parts = split_hand_name(e.name);
        // Other copies of the key go whatever their number, even a higher one. Callers should
        // therefore pass only items newer than the local record, as merge_sync_index selects them.
        if (parts && parts->second == item.key && e.name != name) remove_file_quietly(e.path);
      }
    }
  }
  return written;
}

// The later saved_at wins for each key, and a key known to one side only goes to the other. With
// local a=5, b=3, d=4 and server a=7, c=1, d=4, the plan writes a and c, uploads b and leaves d
// alone.
SyncPlan merge_sync_index(const std::vector<LocalRecord>& local, const std::vector<SyncItem>& server) {
  std::map<std::string, std::uint64_t> local_map;
  for (const auto& r : local) {
    auto [it, inserted] = local_map.emplace(r.key, r.saved_at);
    if (!inserted && r.saved_at > it->second) it->second = r.saved_at;
  }

  // Which server item stands for each key: the one with the largest saved_at, the first of equals.
  std::map<std::string, std::size_t> chosen;
  for (std::size_t i = 0; i < server.size(); ++i) {
    auto [it, inserted] = chosen.emplace(server[i].key, i);
    if (!inserted && server[i].saved_at > server[it->second].saved_at) it->second = i;
  }

  SyncPlan plan;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < server.size(); ++i) {
    const SyncItem& item = server[i];
    // A key that the server lists twice is planned once, through its chosen item; to_write keeps
    // the server's order.
    if (chosen[item.key] != i) continue;
    auto it = local_map.find(item.key);
    if (it == local_map.end()) {
      plan.to_write.push_back(item);
      continue;
    }
    // Marked for equal dates too; otherwise the loop below would take the key for one the server
    // lacks and upload it.
    seen.insert(item.key);
    if (it->second < item.saved_at) {
      plan.to_write.push_back(item);
    } else if (it->second > item.saved_at) {
      plan.to_upload.push_back(item.key);
    }
  }
  for (const auto& [key, saved_at] : local_map) {
    if (!seen.count(key)) plan.to_upload.push_back(key);
  }
  return plan;
}

std::optional<SyncItem> parse_sync_item(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  auto key = value.find("key");
  if (key == value.end() || !key->is_string()) return std::nullopt;
  // A missing saved_at rejects the item, but one that is present with a wrong type or a negative
  // value is read as 0. A missing payload does not reject it here.
  if (!value.contains("saved_at")) return std::nullopt;
  SyncItem item;
  item.key = key->get<std::string>();
  item.saved_at = member_saved_at(value);
  auto payload = value.find("payload");
  if (payload != value.end()) item.payload = *payload;
  return item;
}

std::vector<SyncItem> parse_pull_items(const json::Value& answer) {
  std::vector<SyncItem> out;
  if (!answer.is_object()) return out;
  auto items = answer.find("items");
  if (items == answer.end() || !items->is_array()) return out;
  for (const auto& v : *items) {
    auto item = parse_sync_item(v);
    // A bad item is dropped without losing the others. Keys later become file names, hence the
    // check on each one.
    if (item && platform::is_plain_file_name(item->key)) out.push_back(std::move(*item));
  }
  return out;
}

json::Value build_upload_items(RecordKind kind, const std::vector<std::string>& keys, std::uint64_t now) {
  json::Value items = json::Value::array();
  for (const auto& key : keys) {
    auto record = read_local_record(kind, key);
    // The file may have gone since the listing, or may not parse; its key is then left out of the
    // upload.
    if (!record) continue;
    SyncItem item{key, record->saved_at, std::move(record->value)};
    // A record without a date is stamped with the current time, in the item and inside the
    // payload, so that both agree. A payload that is not an object cannot take the member and is
    // skipped. The stamp goes into the upload only; the local file is not rewritten.
    if (item.saved_at == 0) {
      if (!item.payload.is_object()) continue;
      item.saved_at = now;
      item.payload["saved_at"] = now;
    }
    items.push_back(sync_item_value(item));
  }
  return items;
}

PullMergeOutcome merge_pulled_records(RecordKind kind, const json::Value& answer, const WallClock& clock) {
  PullMergeOutcome outcome;
  const auto server = parse_pull_items(answer);
  // The plan is made from the folder as it was before any write. A key never lands in both lists,
  // so the writes do not replace a record that is then read for upload.
  const SyncPlan plan = merge_sync_index(list_local_records(kind), server);
  outcome.written = write_local_records(kind, plan.to_write);
  if (!plan.to_upload.empty()) {
    json::Value items = build_upload_items(kind, plan.to_upload, unix_seconds_now(clock));
    // Every key may have been skipped, so upload_items is set only when at least one record was
    // built.
    if (!items.empty()) outcome.upload_items = std::move(items);
  }
  // Depends on the kind alone: hands and scenarios report a change even when nothing was written.
  outcome.list_changed = kind != RecordKind::session;
  return outcome;
}

void clear_local_records() {
  auto root = archive_root();
  if (!root) return;
  for (RecordKind kind : {RecordKind::session, RecordKind::hand, RecordKind::scenario}) {
    std::error_code ec;
    // With an error code, a folder that cannot be removed does not throw and the loop goes on to
    // the next. Other contents of the root stay.
    fs::remove_all(*root / record_folder_name(kind), ec);
  }
}

}  // namespace quarro
