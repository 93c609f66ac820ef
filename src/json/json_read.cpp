// The strict reader: UTF-8 only, a depth limit, duplicate keys found, errors that never quote the input.
#include "json/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "json/duplicate_table.hpp"
#include "util/utf8.hpp"

namespace quarro::json {

// ---------------------------------------------------------------------------------------------
// Strict parser
// ---------------------------------------------------------------------------------------------

namespace detail {
// Frees a table that parse_for_read made with new. The type is complete at this point, so its
// destructor runs; a null pointer is a no-op.
void destroy(DuplicateTable* t) { delete t; }
}  // namespace detail

namespace {

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Line and column (counted in characters, from 1) of byte offset `at`.
Position position_of(std::string_view text, std::size_t at) {
  Position p;
  // An offset past the end counts as the end, which keeps the loop inside the text.
  at = std::min(at, text.size());
  for (std::size_t i = 0; i < at; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if (!utf8::is_continuation(c)) {
      // Continuation bytes do not get here, so a three-byte character moves the column by one.
      ++p.column;
    }
  }
  return p;
}

std::string where(std::string_view text, std::size_t at) {
  Position p = position_of(text, at);
  return fmt::format(" at line {} column {}", p.line, p.column);
}

// Recursive descent over one cursor, i_. parse_value picks a method by the first byte, and
// parse_object and parse_array call back into it for what they contain. The parse methods return
// false on failure and callers pass that straight up, leaving a half-built tree that must be
// dropped. collect_duplicates and find have to be called before run. An instance serves one run,
// since cursor and error are not reset.
class Parser {
 public:
  Parser(std::string_view text, const ReadOptions& options) : s_(text), opt_(options) {}

  // Collect repeated keys here instead of failing on them.
  void collect_duplicates(detail::DuplicateTable* t) { dups_ = t; }
  // Remember where the value at `path` starts.
  void find(const std::vector<PathStep>* path) { target_ = path; }

  bool run(Value& out) {
    // Refused by name here; otherwise the mark would fail in parse_value with a message that does
    // not mention it.
    if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte order mark before the value");
    skip_ws();
    if (!parse_value(out, 0)) return false;
    skip_ws();
    // Without this check the input 1 2 would pass as 1.
    if (i_ != s_.size()) return fail("trailing characters after the value");
    return true;
  }

  // For use after run has returned false; without a recorded error it would give a bare position.
  std::string error_text() const { return err_ + where(s_, err_pos_); }
  std::optional<std::size_t> found() const { return found_; }

 private:
  bool fail(std::string msg) {
    // The first error wins: a later call cannot replace the message or its position.
    if (err_.empty()) {
      err_ = std::move(msg);
      err_pos_ = i_;
    }
    return false;
  }
  // Moves the cursor first because fail takes the position from i_. The error then points at the
  // start of the key, escape or number, not behind it.
  bool fail_at(std::size_t at, std::string msg) {
    i_ = at;
    return fail(std::move(msg));
  }

  void skip_ws() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        ++i_;
      else
        break;
    }
  }

  // Expects the cursor on the first byte of the value, with whitespace skipped by the caller.
  // depth is the number of containers open around the value: 0 for the top value, 1 for its
  // children.
  bool parse_value(Value& out, std::size_t depth) {
    // The last match: with repeated keys where the last one wins, that is the value that was read.
    if (target_ && path_ == *target_) found_ = i_;
    if (i_ >= s_.size()) return fail("unexpected end of input, expected a value");
    char c = s_[i_];
    switch (c) {
      case '{': return parse_object(out, depth + 1);
      case '[': return parse_array(out, depth + 1);
      case '"': {
        std::string str;
        if (!parse_string(str)) return false;
        out = std::move(str);
        return true;
      }
      case 't': return literal("true", Value(true), out);
      case 'f': return literal("false", Value(false), out);
      case 'n': return literal("null", Value(nullptr), out);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
        return fail("expected a value");
    }
  }

  // Compares just the length of the word, so truex matches here. The x is then refused by the
  // caller, which finds neither a separator nor the end.
  bool literal(std::string_view word, Value v, Value& out) {
    if (s_.substr(i_, word.size()) != word) return fail("invalid literal, expected a value");
    i_ += word.size();
    out = std::move(v);
    return true;
  }

  // True means failure, the reverse of the parse methods. With max_depth 2, [[1]] passes and
  // [[[1]]] fails at the third bracket.
  bool too_deep(std::size_t depth) {
    if (depth <= opt_.max_depth) return false;
    fail(fmt::format("nesting deeper than {} levels", opt_.max_depth));
    return true;
  }

  bool parse_object(Value& out, std::size_t depth) {
    if (too_deep(depth)) return false;
    ++i_;  // '{'
    out = Value::object();
    // This map lives on the heap, and moving the Value that owns it keeps its address. That is why
    // the address can serve as a key in the duplicate table.
    auto* obj = out.get_ptr<Value::object_t*>();
    skip_ws();
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    while (true) {
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected a member name");
      // A closing brace after a comma ends up here, so a trailing comma is refused.
      if (s_[i_] != '"') return fail("expected a member name in quotes");
      // Kept for the duplicate error, because the cursor is past the colon by the time the key is
      // looked up.
      std::size_t key_pos = i_;
      std::string key;
      if (!parse_string(key)) return false;
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected `:`");
      if (s_[i_] != ':') return fail("expected `:` after a member name");
      ++i_;
      skip_ws();
      // Pushed before the value and popped after it, so path_ names the value being parsed. Kept
      // up only in find mode, which spares a key copy per member otherwise.
      if (target_) path_.push_back(PathStep{key, 0, false});
      auto it = obj->find(key);
      if (it == obj->end()) {
        // The slot is added first and the value parsed in place. Nested calls fill the slot but
        // insert nothing into this map, so slot stays valid.
        auto slot = obj->emplace(key, Value()).first;
        if (!parse_value(slot->second, depth)) return false;
      } else {
        // Past this check, dups_ is not null whenever last_duplicate_wins is off; the table update
        // below relies on that.
        if (!opt_.last_duplicate_wins && !dups_) return fail_at(key_pos, "duplicate key in object");
        // Parsed while the old value is still alive, so objects in the two cannot share an
        // address. Forgetting the old ones then leaves the entries of the new ones alone.
        Value v;
        if (!parse_value(v, depth)) return false;
        // The later value is kept either way: a map that lets the last key win (LastKeyMap)
        // reads it, and every other reader refuses the repeated key. The objects of the value
        // it replaces go away, so their entries in the table go too (their addresses get reused).
        if (dups_) forget_objects(it->second);
        it->second = std::move(v);
        if (!opt_.last_duplicate_wins) {
          auto& list = dups_->keys[obj];
          // A key that appears three times is still listed once.
          if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
        }
      }
      if (target_) path_.pop_back();
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected `,` or `}`");
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (s_[i_] == '}') {
        ++i_;
        return true;
      }
      return fail("expected `,` or `}`");
    }
  }

  bool parse_array(Value& out, std::size_t depth) {
    if (too_deep(depth)) return false;
    ++i_;  // '['
    out = Value::array();
    auto* arr = out.get_ptr<Value::array_t*>();
    skip_ws();
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return true;
    }
    while (true) {
      skip_ws();
      // The index is the size before the element is added, so the first element is step 0.
      if (target_) path_.push_back(PathStep{{}, arr->size(), true});
      // Growing the vector moves its elements, but the maps they own stay where they are, so
      // entries in the duplicate table still match.
      arr->emplace_back();
      if (!parse_value(arr->back(), depth)) return false;
      if (target_) path_.pop_back();
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected `,` or `]`");
      if (s_[i_] == ',') {
        // A closing bracket right after this comma fails in parse_value, so [1,] is refused.
        ++i_;
        continue;
      }
      if (s_[i_] == ']') {
        ++i_;
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }

  // Steps past the four digits only on success, so an error points at the first of them. For 00e9,
  // out goes 0, 0, 14, 233.
  bool hex4(unsigned& out) {
    if (i_ + 4 > s_.size()) return fail("unexpected end of input in a \\u escape");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_ + static_cast<std::size_t>(k)];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        return fail("invalid \\u escape");
      out = out * 16 + d;
    }
    i_ += 4;
    return true;
  }

  // Starts on the opening quote and ends just after the closing one. It appends to out, so callers
  // pass an empty string. A turn of the outer loop copies a run of plain bytes, then deals with
  // the byte that stopped it.
  bool parse_string(std::string& out) {
    ++i_;  // opening quote
    while (true) {
      std::size_t start = i_;
      while (i_ < s_.size()) {
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++i_;
      }
      out.append(s_.data() + start, i_ - start);
      if (i_ >= s_.size()) return fail("unexpected end of input in a string");
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return fail("control character in a string");
      if (c >= 0x80) {
        // Length 0 marks a malformed sequence; a valid one is copied unchanged.
        std::size_t n = utf8::sequence_length(s_, i_);
        if (n == 0) return fail("invalid UTF-8 in a string");
        out.append(s_.data() + i_, n);
        i_ += n;
        continue;
      }
      // Backslash.
      std::size_t esc_pos = i_;
      ++i_;
      if (i_ >= s_.size()) return fail("unexpected end of input in a string");
      char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          // A low half is valid only as the second escape of a pair, and that one is consumed
          // below, so one met here has no partner.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(esc_pos, "lone low surrogate in a \\u escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (s_.substr(i_, 2) != "\\u") return fail_at(esc_pos, "high surrogate without its low half");
            i_ += 2;
            unsigned lo;
            if (!hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return fail_at(esc_pos, "high surrogate without its low half");
            // Each half carries ten bits. For D83D and DE00: 0x3D shifted by ten is 0xF400, plus
            // 0x200, plus 0x10000 gives 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          utf8::append(out, static_cast<char32_t>(cp));
          break;
        }
        default: return fail_at(esc_pos, "invalid escape in a string");
      }
    }
  }

  // False means the cursor was not on a digit, which is how callers notice an empty group of
  // digits.
  bool digits() {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  // Checks the grammar by hand first, since from_chars also takes forms that JSON forbids, such as
  // 01. The checked text is then converted: integers to 64 bits where they fit, everything else to
  // double.
  bool parse_number(Value& out) {
    std::size_t start = i_;
    bool neg = false;
    if (s_[i_] == '-') {
      neg = true;
      ++i_;
    }
    std::size_t int_start = i_;
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
      // So 0.5 and -0 pass, while 01 fails.
      if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') return fail("leading zero in a number");
    } else if (!digits()) {
      return fail("invalid number");
    }
    std::size_t int_end = i_;
    bool is_float = false;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      is_float = true;
      if (!digits()) return fail("invalid number: no digit after the point");
    }
    std::size_t frac_end = i_;
    long long exp10 = 0;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      is_float = true;
      bool eneg = false;
      // Steps past either sign but records just the minus.
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) eneg = s_[i_++] == '-';
      std::size_t es = i_;
      if (!digits()) return fail("invalid number: no digit in the exponent");
      for (std::size_t k = es; k < i_; ++k) {
        exp10 = exp10 * 10 + (s_[k] - '0');
        if (exp10 > 1000000) exp10 = 1000000;  // saturate; only the sign of the magnitude matters
      }
      if (eneg) exp10 = -exp10;
    }
    const char* b = s_.data() + start;
    const char* e = s_.data() + i_;
    if (!is_float) {
      // Unsigned covers 0 to 18446744073709551615, and one more falls through to the double below.
      // Negative numbers use the signed type and fall through under -9223372036854775808.
      if (!neg) {
        std::uint64_t u = 0;
        auto r = std::from_chars(b, e, u);
        if (r.ec == std::errc() && r.ptr == e) {
          out = u;
          return true;
        }
      } else {
        std::int64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
          out = v;
          return true;
        }
      }
      // Too large for 64 bits: kept as a float, which integer members refuse.
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    // from_chars reports too large and too small with the same code, yet they need different
    // answers: 1e400 fails, 1e-400 becomes 0.0 and -1e-400 becomes -0.0.
    if (r.ec == std::errc::result_out_of_range) {
      // Decimal exponent of the leading digit tells overflow from underflow.
      long long lead = 0;
      std::size_t k = int_start;
      while (k < int_end && s_[k] == '0') ++k;
      if (k < int_end) {
        // For 123 the leading digit has exponent 2.
        lead = static_cast<long long>(int_end - k) - 1;
      } else {
        // The integer part is zero, so the leading digit is in the fraction; the + 1 skips the
        // point. In 0.001e-400 two zeros give lead -3, and -3 - 400 is below 0, so the result is
        // zero.
        std::size_t f = int_end + 1;
        long long zeros = 0;
        while (f < frac_end && s_[f] == '0') ++f, ++zeros;
        lead = -(zeros + 1);
      }
      if (lead + exp10 > 0) return fail_at(start, "number out of range");
      out = neg ? -0.0 : 0.0;
      return true;
    }
    if (r.ec != std::errc() || r.ptr != e) return fail_at(start, "invalid number");
    out = d;
    return true;
  }

  // A view and a reference: the text and the options must outlive the parser.
  std::string_view s_;
  const ReadOptions& opt_;
  std::size_t i_ = 0;
  std::string err_;
  std::size_t err_pos_ = 0;
  // Not owned. Null makes a repeated key an error unless last_duplicate_wins is set.
  detail::DuplicateTable* dups_ = nullptr;

  // Walks a value that is about to be replaced and drops the table entries of the objects in it,
  // at whatever depth. dups_ must be set.
  void forget_objects(const Value& v) {
    if (v.is_object()) {
      dups_->keys.erase(v.get_ptr<const Value::object_t*>());
      for (const auto& e : *v.get_ptr<const Value::object_t*>()) forget_objects(e.second);
    } else if (v.is_array()) {
      for (const Value& e : v) forget_objects(e);
    }
  }
  const std::vector<PathStep>* target_ = nullptr;
  std::vector<PathStep> path_;
  // Set before the value itself is parsed, so the position is known even if that value turns out
  // to be broken.
  std::optional<std::size_t> found_;
};

}  // namespace

// Sets no duplicate table, so a repeated key fails here unless last_duplicate_wins is on.
Result<Value> parse(std::string_view text, const ReadOptions& options) {
  Parser p(text, options);
  Value v;
  if (!p.run(v)) return make_error(p.error_text());
  return v;
}

namespace detail {

// Lets repeated keys through and records them in dups, keyed by the address of their object, so
// that the reader of that object can decide.
Result<Value> parse_for_read(std::string_view text, const ReadOptions& options, DuplicateTablePtr& dups) {
  Parser p(text, options);
  if (!options.last_duplicate_wins) {
    dups.reset(new DuplicateTable);
    p.collect_duplicates(dups.get());
  }
  Value v;
  if (!p.run(v)) return make_error(p.error_text());
  // An empty table is dropped, so a null pointer means there is nothing to check.
  if (dups && dups->keys.empty()) dups.reset();
  return v;
}

// The tree holds no offsets, so the text is parsed again with the failed path as the target. The
// options should match those of the first parse, or this one may stop before reaching the value.
std::string locate_failure(std::string_view text, const ReadOptions& options, const ReadContext& ctx) {
  std::vector<PathStep> path = ctx.path();
  Parser p(text, options);
  DuplicateTable scratch;
  // Without a table, a repeated key would end this parse before the target. What it collects is
  // not read.
  if (!options.last_duplicate_wins) p.collect_duplicates(&scratch);
  p.find(&path);
  Value v;
  (void)p.run(v);
  std::size_t at = p.found().value_or(0);
  return ctx.text() + where(text, at);
}

}  // namespace detail

}  // namespace quarro::json
