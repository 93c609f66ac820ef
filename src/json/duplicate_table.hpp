#pragma once
// Shared by the reader, which fills it, and the record layer, which asks it: the keys that occurred
// more than once in each object of a parsed text.
#include <string>
#include <unordered_map>
#include <vector>

#include "json/json.hpp"

namespace quarro::json::detail {

struct DuplicateTable {
  std::unordered_map<const Value::object_t*, std::vector<std::string>> keys;
};

}  // namespace quarro::json::detail
