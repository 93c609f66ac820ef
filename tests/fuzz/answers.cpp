// Fuzzes the readers of the server's HTTP answers and of the cloud records a pull brings back.
// Nothing may crash or hang; no key that could not be a plain file name may get through, and a
// sync item that reads must write and read back to the same item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "api/answers.hpp"
#include "game/archive.hpp"
#include "json/json.hpp"
#include "platform/files.hpp"

namespace {

using namespace quarro;

void read_answers(const json::Value& v) {
  (void)api::parse_me(v);
  if (auto baseline = api::parse_baseline(v)) (void)api::baseline_coverage_text(*baseline);
  (void)api::collect_street_stat_rows(v);
  if (const json::Value* cells = json::member(v, "cells"))
    (void)api::collect_street_stat_rows(*cells);
  (void)api::read_course_list(v);
  (void)api::read_courses_answer(v);
  (void)api::read_benchmark_rows(v);
  (void)api::read_today(v);
  (void)api::read_rating_history(v);
  (void)api::read_weekly(v);
  (void)api::read_leak_map(v);
}

void read_sync(const json::Value& v) {
  if (auto item = parse_sync_item(v)) {
    auto again = parse_sync_item(sync_item_value(*item));
    if (!again || !(*again == *item)) std::abort();
  }
  std::vector<SyncItem> items = parse_pull_items(v);
  std::set<std::string> server_keys;
  for (const auto& item : items) {
    if (!platform::is_plain_file_name(item.key)) std::abort();
    server_keys.insert(item.key);
  }
  // Against a small local folder: whatever is written comes from the server, whatever goes up is
  // known on one side or the other.
  const std::vector<LocalRecord> local = {{"1700000000", 5}, {"a", 0}, {"z", 1u << 31}};
  SyncPlan plan = merge_sync_index(local, items);
  for (const auto& w : plan.to_write)
    if (!server_keys.count(w.key)) std::abort();
  std::set<std::string> uploaded;
  for (const auto& k : plan.to_upload) {
    if (!uploaded.insert(k).second) std::abort();
    bool known = server_keys.count(k) > 0;
    for (const auto& l : local) known = known || l.key == k;
    if (!known) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  json::ReadOptions options;
  options.max_depth = 64;
  options.last_duplicate_wins = true;
  auto value = json::parse(text, options);
  if (!value) return 0;
  read_answers(*value);
  read_sync(*value);
  return 0;
}
