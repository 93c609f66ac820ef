// The record layer: read contexts, their error texts, and the codecs defined out of line.
#include "json/json.hpp"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "json/duplicate_table.hpp"
#include "util/utf8.hpp"

namespace quarro::json {

namespace detail {

// Demangles a type name and cuts it after the last :: outside brackets, so a::b::Foo<c::Bar>
// becomes Foo<c::Bar>. If demangling fails, the mangled name is used instead.
std::string plain_type_name(const char* mangled) {
  int status = 0;
  char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string full = (status == 0 && dem) ? dem : mangled;
  // __cxa_demangle allocates with malloc, so the buffer is released with free, after its text was
  // copied into full. Null is fine here.
  std::free(dem);
  // Drop the namespaces of the outermost name (not those inside template arguments).
  int depth = 0;
  std::size_t cut = 0;
  for (std::size_t i = 0; i + 1 < full.size(); ++i) {
    char c = full[i];
    // Parentheses count too, so the space inside (anonymous namespace) is skipped as one unit and
    // the :: behind it still moves the cut.
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && c == ':' && full[i + 1] == ':') cut = i + 2;
  }
  return full.substr(cut);
}

// For example, array and 1 give "array of 1 element", and 0 gives "0 elements".
std::string elements_text(const char* what, std::size_t n) {
  return fmt::format("{} of {} element{}", what, n, n == 1 ? "" : "s");
}

std::string tag_list_text(const std::vector<std::string_view>& accepted) {
  std::string out;
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    if (i) out += ", ";
    out += '`';
    out += accepted[i];
    out += '`';
  }
  return out;
}

std::string unknown_tag_text(std::string_view got, const std::vector<std::string_view>& accepted) {
  // The text itself is never shown: it comes from outside and may be anything, a token included.
  (void)got;
  std::string out = "unknown variant";
  // A single tag reads better without "one of"; with no tags at all a list would be empty, so that
  // case gets its own words.
  if (accepted.size() == 1)
    out += ", expected " + tag_list_text(accepted);
  else if (accepted.empty())
    out += ", there are no variants";
  else
    out += ", expected one of " + tag_list_text(accepted);
  return out;
}

std::string struct_expected(const std::string& name) { return "struct " + name; }

std::string struct_length_expected(const std::string& name, std::size_t n) {
  return fmt::format("struct {} with {} element{}", name, n, n == 1 ? "" : "s");
}

std::string missing_field_text(const char* field, const std::string& record) {
  return fmt::format("missing field `{}` in struct {}", field, record);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// ReadContext
// ---------------------------------------------------------------------------------------------

bool ReadContext::fail(std::string message) {
  // Starts a new error. Steps left from an earlier failure are cleared, or they would be printed
  // in front of this message. Callers must therefore add their steps after this call, while
  // returning outwards.
  message_ = std::move(message);
  reversed_path_.clear();
  return false;
}

// Names the kind of the value, not its content, so input text stays out of the message.
bool ReadContext::invalid_type(const Value& v, std::string_view expected) {
  return fail(fmt::format("invalid type: {}, expected {}", kind_name(v), expected));
}

bool ReadContext::invalid_value(std::string_view what, std::string_view expected) {
  return fail(fmt::format("invalid value: {}, expected {}", what, expected));
}

bool ReadContext::invalid_length(std::size_t n, std::string_view expected) {
  return fail(fmt::format("invalid length {}, expected {}", n, expected));
}

// Steps arrive innermost first, as the failed read unwinds, hence the reversed order of the list.
void ReadContext::at_key(std::string_view key) { reversed_path_.push_back(PathStep{std::string(key), 0, false}); }

// The last flag marks a key taken from the input. text() prints it as *, while path() keeps the
// real key so that the position can still be found.
void ReadContext::at_map_key(std::string_view key) {
  reversed_path_.push_back(PathStep{std::string(key), 0, false, true});
}

void ReadContext::at_index(std::size_t index) { reversed_path_.push_back(PathStep{{}, index, true}); }

// Outermost first, the order in which the parser builds its own path.
std::vector<PathStep> ReadContext::path() const {
  return std::vector<PathStep>(reversed_path_.rbegin(), reversed_path_.rend());
}

// Steps pushed as name, 2, users print as users[2].name followed by the message. An index takes no
// dot before it, and a key gets one unless it comes first.
std::string ReadContext::text() const {
  if (reversed_path_.empty()) return message_;
  std::string out;
  bool first = true;
  for (auto it = reversed_path_.rbegin(); it != reversed_path_.rend(); ++it) {
    if (it->is_index) {
      out += fmt::format("[{}]", it->index);
    } else {
      if (!first) out += '.';
      out += it->from_input ? std::string("*") : it->key;
    }
    first = false;
  }
  return out + ": " + message_;
}

// Looks the object up by the address of its map, so obj must belong to the parsed tree itself; a
// copy has other addresses and would report no duplicates.
bool ReadContext::duplicated(const Value& obj, std::string_view key) const {
  if (!dups_ || dups_->keys.empty() || !obj.is_object()) return false;
  auto it = dups_->keys.find(obj.get_ptr<const Value::object_t*>());
  if (it == dups_->keys.end()) return false;
  for (const auto& k : it->second)
    if (k == key) return true;
  return false;
}

// Searches the whole subtree and stops at the first object listed in the table. The early return
// spares that walk when nothing was recorded.
bool ReadContext::has_duplicates_inside(const Value& v) const {
  if (!dups_ || dups_->keys.empty()) return false;
  if (v.is_object()) {
    if (dups_->keys.count(v.get_ptr<const Value::object_t*>())) return true;
    for (const auto& [k, e] : v.items()) {
      (void)k;
      if (has_duplicates_inside(e)) return true;
    }
  } else if (v.is_array()) {
    for (const Value& e : v)
      if (has_duplicates_inside(e)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Codecs defined out of line
// ---------------------------------------------------------------------------------------------

Value Codec<double>::to_value(double v) {
  // JSON has no form for infinity or NaN, so they become null, as in append_f64.
  if (!std::isfinite(v)) return Value(nullptr);
  return Value(v);
}

bool Codec<float>::read(const Value& v, float& out, ReadContext& ctx) {
  if (!v.is_number()) return ctx.invalid_type(v, "a 32-bit float");
  double d = v.get<double>();
  float f = static_cast<float>(d);
  // Catches a finite double that is too large: 1e39 turns into infinity as a float and is refused.
  // Mere loss of precision is accepted, so 0.1 becomes the nearest float.
  if (std::isinf(f) && std::isfinite(d)) return ctx.invalid_value("number out of range", "a 32-bit float");
  out = f;
  return true;
}

Value Codec<std::string>::to_value(const std::string& v) { return Value(valid_utf8(v)); }

bool Codec<char32_t>::read(const Value& v, char32_t& out, ReadContext& ctx) {
  if (!v.is_string()) return ctx.invalid_type(v, "a string of one character");
  const std::string& s = v.get_ref<const std::string&>();
  std::size_t n = s.empty() ? 0 : utf8::sequence_length(s, 0);
  // The first sequence must span the whole string: a two-byte letter has n 2 and size 2 and
  // passes, ab has n 1 and size 2 and fails. Malformed UTF-8 gives 0 and fails too.
  if (s.empty() || n != s.size()) return ctx.invalid_value("not one character", "a string of one character");
  std::size_t at = 0;
  out = utf8::decode_next(s, at);
  return true;
}

void Codec<char32_t>::write(Writer& w, char32_t v) { w.string(utf8::encode(v)); }
Value Codec<char32_t>::to_value(char32_t v) { return Value(utf8::encode(v)); }

bool Codec<char>::read(const Value& v, char& out, ReadContext& ctx) {
  if (!v.is_string()) return ctx.invalid_type(v, "a string of one character");
  const std::string& s = v.get_ref<const std::string&>();
  // A byte from 0x80 up is just a part of a UTF-8 sequence, so one char cannot hold such a
  // character.
  if (s.size() != 1 || static_cast<unsigned char>(s[0]) >= 0x80)
    return ctx.invalid_value("not one ASCII character", "a string of one character");
  out = s[0];
  return true;
}

// The view points at the parameter, which lives until the call returns.
void Codec<char>::write(Writer& w, char v) { w.string(std::string_view(&v, 1)); }
Value Codec<char>::to_value(char v) { return Value(valid_utf8(std::string_view(&v, 1))); }

}  // namespace quarro::json
