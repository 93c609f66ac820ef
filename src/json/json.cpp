/*
 * Turns JSON text into Value trees and back, and words the errors that typed reading reports. Text
 * goes through Parser, a strict recursive descent over one cursor, whose first failure fixes both
 * message and position. Output goes through Writer, which appends to a string and uses a stack of
 * element counts to place commas and indentation. Repeated keys are noted in a table keyed by
 * object address, which ReadContext consults later. A Value carries no source position, so
 * locate_failure parses the text again to find where a path starts. UTF-8 is checked on input and
 * repaired on output by the same sequence scanner.
 */
#include "json/json.hpp"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace quarro::json {

// ---------------------------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------------------------

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when none starts there. `max_sub` gets the
// length of the maximal ill-formed prefix (at least 1) when 0 is returned, so that a broken
// sequence is replaced by one U+FFFD.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t* max_sub = nullptr) {
  // Bytes are widened through unsigned char because plain char may be signed, which would make
  // 0xC2 compare as negative.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t need = 0;
  // These bounds apply to the second byte alone; later bytes use the full continuation range 0x80
  // to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80 in two
  // bytes, an overlong form.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    // A second byte below 0xA0 would be an overlong form of a value under 0x800.
    need = 2, lo = 0xA0;
  } else if (c >= 0xE1 && c <= 0xEC) {
    need = 2;
  } else if (c == 0xED) {
    // A second byte above 0x9F would encode a surrogate, D800 to DFFF, which UTF-8 excludes.
    need = 2, hi = 0x9F;
  } else if (c >= 0xEE && c <= 0xEF) {
    need = 2;
  } else if (c == 0xF0) {
    // A second byte below 0x90 would be an overlong form of a value under 0x10000.
    need = 3, lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    // A second byte above 0x8F would go past U+10FFFF, the last code point.
    need = 3, hi = 0x8F;
  } else {
    // Stray continuation bytes and impossible lead bytes land here and count as one broken byte.
    if (max_sub) *max_sub = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    unsigned char x = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (x < l || x > h) break;
  }
  // k passes need only if the loop accepted every continuation byte. Otherwise k is the number of
  // bytes that still fitted: for E2 82 41 it stops at k = 2, so the two broken bytes are replaced
  // together and the 41 is kept as the letter A.
  if (k > need) return need + 1;
  if (max_sub) *max_sub = k;
  return 0;
}

// Encodes one code point without checking it, so callers must rule out surrogates and values above
// 0x10FFFF first. For example 0xE9 takes the two-byte branch: 0xC0 | 3 gives C3 and 0x80 | 0x29
// gives A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // ASCII is handled inline to spare plain text the call to utf8_sequence.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = utf8_sequence(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Text that is already well formed is copied unchanged; otherwise it is rebuilt with one U+FFFD
// for each broken sequence.
std::string valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // This is a guess at the size, not a bound: a replacement takes three bytes and may stand for a
  // single one, so the string can still grow.
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t sub = 1;
    std::size_t n = utf8_sequence(text, i, &sub);
    if (n == 0) {
      out += kReplacement;
      i += sub;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Appends text as a quoted JSON string. Broken UTF-8 becomes U+FFFD here, so callers may pass
// arbitrary bytes and the output still is valid UTF-8. Characters beyond ASCII are copied as they
// are, not escaped.
void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Copy the run of bytes that need no attention in one go.
    std::size_t start = i;
    while (i < text.size()) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++i;
    }
    out.append(text.data() + start, i - start);
    if (i >= text.size()) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      std::size_t sub = 1;
      std::size_t n = utf8_sequence(text, i, &sub);
      if (n == 0) {
        out += kReplacement;
        i += sub;
      } else {
        out.append(text.data() + i, n);
        i += n;
      }
      // i already stands after the sequence, so the increment at the end of the loop must be
      // skipped.
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++i;
  }
  out += '"';
}

// ---------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------

namespace {

// Lays out the shortest scientific digits that std::to_chars produced ("-1.25e+20", "5e-07").
void layout_number(std::string& out, std::string_view sci, int plain_min_exp, int plain_max_exp) {
  // Splits the text into sign, digits and exponent, then places the point itself. The exponent
  // belongs to the first digit, so "1.25e+01" yields digits 125 and exp 1. Plain notation is used
  // for plain_min_exp <= exp < plain_max_exp, and scientific notation elsewhere.
  std::size_t i = 0;
  if (i < sci.size() && sci[i] == '-') {
    out += '-';
    ++i;
  }
  // The shortest form of a double has at most 17 significant digits, so the buffer has room to
  // spare.
  char digit_buf[32];
  std::size_t nd = 0;
  while (i < sci.size() && sci[i] != 'e') {
    if (sci[i] != '.' && nd < sizeof digit_buf) digit_buf[nd++] = sci[i];
    ++i;
  }
  const std::string_view digits(digit_buf, nd);
  int exp = 0;
  if (i < sci.size()) {
    ++i;  // 'e'
    bool neg = false;
    // The sign is consumed by hand because std::from_chars does not accept a leading plus.
    if (i < sci.size() && (sci[i] == '+' || sci[i] == '-')) neg = sci[i++] == '-';
    std::from_chars(sci.data() + i, sci.data() + sci.size(), exp);
    if (neg) exp = -exp;
  }
  if (exp >= plain_min_exp && exp < plain_max_exp) {
    if (exp >= 0) {
      // With exp 1 there are two integer digits, so 125 becomes 12.5. With exp 4 there are five,
      // so 125 is padded to 12500 and gets ".0", which makes parse_number read it back as a float
      // rather than an integer.
      std::size_t int_len = static_cast<std::size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    } else {
      out += "0.";
      // The point comes before the first digit, with -exp - 1 zeros between them: digits 125 with
      // exp -3 give 0.00125.
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  // The sign is written for positive exponents too, and the exponent is not padded, so 1e16 from
  // append_f64 comes out as 1e+16 and 5e-07 as 5e-7.
  out += exp < 0 ? '-' : '+';
  char ebuf[8];
  auto r = std::to_chars(ebuf, ebuf + sizeof ebuf, exp < 0 ? -exp : exp);
  out.append(ebuf, r.ptr);
}

// Writes the shortest digits that read back as the same double. JSON has no infinity or NaN, so
// those become null. Negative zero keeps its sign.
void append_f64(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
  } else if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
  } else {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    // Plain notation covers 0.00001 up to, but not including, 1e16.
    layout_number(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), -5, 16);
  }
}

// Works on the float itself and not on a widened double, so 0.1f is written as 0.1 instead of
// 0.10000000149011612. The limits for plain notation also differ from those of append_f64: 1e12 is
// written out, 1e13 is not.
void append_f32(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
  } else if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
  } else {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    layout_number(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), -6, 13);
  }
}

}  // namespace

std::string format_f64(double v) {
  std::string out;
  append_f64(out, v);
  return out;
}

std::string format_f32(float v) {
  std::string out;
  append_f32(out, v);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------------

void Writer::before_value() {
  // A value that follows its key belongs on the same line, and key() has already counted the
  // member and written its comma.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // Outside a container there is nothing to separate or indent.
  if (counts_.empty()) return;
  // The count rises even for the first element, since close_container uses it to tell an empty
  // container from a filled one.
  if (counts_.back()++ > 0) out_ += ',';
  if (style_ == Style::pretty) {
    out_ += '\n';
    out_.append(counts_.size() * 2, ' ');
  }
}

void Writer::open_container(char bracket) {
  // The container is itself an element of its parent, so it must be counted there before its own
  // counter is pushed.
  before_value();
  out_ += bracket;
  counts_.push_back(0);
}

void Writer::close_container(char bracket) {
  // The count is popped before the indentation is computed, so the closing bracket lines up with
  // the line that opened the container. Closing with no container open writes just the bracket.
  std::size_t n = counts_.empty() ? 0 : counts_.back();
  if (!counts_.empty()) counts_.pop_back();
  // An empty container stays on one line: [] and {}.
  if (n > 0 && style_ == Style::pretty) {
    out_ += '\n';
    out_.append(counts_.size() * 2, ' ');
  }
  out_ += bracket;
}

void Writer::begin_object() { open_container('{'); }
void Writer::end_object() { close_container('}'); }
void Writer::begin_array() { open_container('['); }
void Writer::end_array() { close_container(']'); }

void Writer::key(std::string_view name) {
  // Clearing the flag makes before_value treat the key as a new member, with comma and line break.
  // Setting it again at the end lets the value follow directly, so each key must be followed by
  // exactly one value.
  after_key_ = false;
  before_value();
  append_string(out_, name);
  out_ += style_ == Style::pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool v) {
  before_value();
  out_ += v ? "true" : "false";
}

void Writer::integer(std::int64_t v) {
  before_value();
  // The longest 64-bit integer takes 20 characters, so to_chars cannot run out of room.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::unsigned_integer(std::uint64_t v) {
  before_value();
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::f64(double v) {
  before_value();
  append_f64(out_, v);
}

void Writer::f32(float v) {
  before_value();
  append_f32(out_, v);
}

void Writer::string(std::string_view v) {
  before_value();
  append_string(out_, v);
}

// Walks the tree recursively through the same methods a caller would use, so separators and number
// formats match hand-written output. The recursion is as deep as the value is nested.
void Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::value_t::object:
      begin_object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      end_object();
      break;
    case Value::value_t::array:
      begin_array();
      for (const Value& e : v) value(e);
      end_array();
      break;
    case Value::value_t::string: string(v.get_ref<const std::string&>()); break;
    case Value::value_t::boolean: boolean(v.get<bool>()); break;
    case Value::value_t::number_integer: integer(v.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: unsigned_integer(v.get<std::uint64_t>()); break;
    case Value::value_t::number_float: f64(v.get<double>()); break;
    default: null(); break;  // null, binary, discarded
  }
}

// Renders a whole tree to a new string, with the Writer appending to out as it goes.
std::string dump(const Value& value, Style style) {
  std::string out;
  Writer w(out, style);
  w.value(value);
  return out;
}

// Gives the word used for a value in invalid_type messages. Signed and unsigned are storage
// details of the parser, so both are called "integer".
const char* kind_name(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return "boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned: return "integer";
    case Value::value_t::number_float: return "floating point";
    case Value::value_t::string: return "string";
    case Value::value_t::array: return "array";
    case Value::value_t::object: return "object";
    case Value::value_t::binary: return "binary";
    default: return "discarded";
  }
}

// ---------------------------------------------------------------------------------------------
// Strict parser
// ---------------------------------------------------------------------------------------------

namespace detail {
// The key is the address of the object's storage, so the table speaks about one particular tree. A
// copy of that tree has other addresses and is not found in it. Each name is listed once, however
// often it was repeated.
struct DuplicateTable {
  std::unordered_map<const Value::object_t*, std::vector<std::string>> keys;
};
// The delete stands where the struct is complete, which it needs in order to run the map's
// destructor.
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
  // An offset past the end is treated as the end, which is where errors about unexpected end of
  // input point.
  at = std::min(at, text.size());
  for (std::size_t i = 0; i < at; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

std::string where(std::string_view text, std::size_t at) {
  Position p = position_of(text, at);
  return fmt::format(" at line {} column {}", p.line, p.column);
}

// Parses a single text per instance: the cursor, path and error are not reset between runs. The
// text and the options are referenced, not copied, so both must outlive the parser. Methods return
// false on failure and callers pass that straight up without cleaning up.
class Parser {
 public:
  Parser(std::string_view text, const ReadOptions& options) : s_(text), opt_(options) {}

  // Collect repeated keys here instead of failing on them.
  void collect_duplicates(detail::DuplicateTable* t) { dups_ = t; }
  // Remember where the value at `path` starts.
  void find(const std::vector<PathStep>* path) { target_ = path; }

  // Accepts exactly one value with optional whitespace around it. On failure out may hold a partly
  // built tree and must not be used.
  bool run(Value& out) {
    if (s_.size() >= 3 && s_.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte order mark before the value");
    skip_ws();
    if (!parse_value(out, 0)) return false;
    skip_ws();
    if (i_ != s_.size()) return fail("trailing characters after the value");
    return true;
  }

  std::string error_text() const { return err_ + where(s_, err_pos_); }
  std::optional<std::size_t> found() const { return found_; }

 private:
  // The first message wins, because an outer level that fails afterwards would only blur the
  // cause. It returns false so that callers can fail and return in one statement.
  bool fail(std::string msg) {
    if (err_.empty()) {
      err_ = std::move(msg);
      err_pos_ = i_;
    }
    return false;
  }
  // Moves the cursor back first, since fail records the position from it. Used where the fault is
  // noticed later than the place the reader should look at.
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

  // Expects whitespace to be skipped already. depth is the number of containers around the value;
  // the outermost value has 0, so with max_depth 1 the text [1] passes and [[1]] fails at the
  // inner bracket.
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

  bool literal(std::string_view word, Value v, Value& out) {
    // Compares just the length of the word. In "truex" the literal is accepted, and the x is
    // refused by whoever looks for a comma, a bracket or the end.
    if (s_.substr(i_, word.size()) != word) return fail("invalid literal, expected a value");
    i_ += word.size();
    out = std::move(v);
    return true;
  }

  // Checked before the bracket is consumed, so the error points at it. The limit bounds the
  // recursion, and with it the use of the call stack.
  bool too_deep(std::size_t depth) {
    if (depth <= opt_.max_depth) return false;
    fail(fmt::format("nesting deeper than {} levels", opt_.max_depth));
    return true;
  }

  bool parse_object(Value& out, std::size_t depth) {
    if (too_deep(depth)) return false;
    ++i_;  // '{'
    out = Value::object();
    // Members are added through this pointer, so out must not be reassigned before the object is
    // finished; that would free the storage it points to.
    auto* obj = out.get_ptr<Value::object_t*>();
    skip_ws();
    // The empty object is handled here, because inside the loop a closing brace in place of a name
    // is an error.
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return true;
    }
    while (true) {
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected a member name");
      if (s_[i_] != '"') return fail("expected a member name in quotes");
      // Kept so that a repeated key is reported where its name starts, although that is noticed
      // after the colon.
      std::size_t key_pos = i_;
      std::string key;
      if (!parse_string(key)) return false;
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected `:`");
      if (s_[i_] != ':') return fail("expected `:` after a member name");
      ++i_;
      skip_ws();
      // The path is maintained just for a search. On failure the step is not removed again, which
      // does no harm because parsing ends there.
      if (target_) path_.push_back(PathStep{key, 0, false});
      auto it = obj->find(key);
      if (it == obj->end()) {
        // The slot is created first and the value parsed directly into it, which saves moving a
        // finished subtree.
        auto slot = obj->emplace(key, Value()).first;
        if (!parse_value(slot->second, depth)) return false;
      } else {
        if (!opt_.last_duplicate_wins && !dups_) return fail_at(key_pos, "duplicate key in object");
        // The new value is parsed on the side so that the old one is still intact when
        // forget_objects walks it.
        Value v;
        if (!parse_value(v, depth)) return false;
        // The later value is kept either way: a map that lets the last key win (LastKeyMap)
        // reads it, and every other reader refuses the repeated key. The objects of the value
        // it replaces go away, so their entries in the table go too (their addresses get reused).
        if (dups_) forget_objects(it->second);
        it->second = std::move(v);
        if (!opt_.last_duplicate_wins) {
          // dups_ is set here: without it, and without last_duplicate_wins, the duplicate check
          // above has already failed.
          auto& list = dups_->keys[obj];
          if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
        }
      }
      if (target_) path_.pop_back();
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected `,` or `}`");
      // After a comma the loop demands another name, so {"a":1,} is refused.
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
      // The size before the new element is added is that element's index, starting at 0.
      if (target_) path_.push_back(PathStep{{}, arr->size(), true});
      arr->emplace_back();
      if (!parse_value(arr->back(), depth)) return false;
      if (target_) path_.pop_back();
      skip_ws();
      if (i_ >= s_.size()) return fail("unexpected end of input, expected `,` or `]`");
      // After a comma another value must follow, so [1,] fails with "expected a value".
      if (s_[i_] == ',') {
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

  // Starts on the opening quote and ends after the closing one, appending the decoded text to out.
  // Raw bytes are copied in runs, and only escapes and multi-byte sequences are handled one at a
  // time. Unlike the writer, it refuses broken UTF-8 instead of replacing it.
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
        std::size_t n = utf8_sequence(s_, i_);
        if (n == 0) return fail("invalid UTF-8 in a string");
        out.append(s_.data() + i_, n);
        i_ += n;
        continue;
      }
      // Backslash.
      std::size_t esc_pos = i_;
      // esc_pos keeps the place of the backslash, so that a bad escape or surrogate is reported
      // there and not after the characters already read.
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
          // A low half is valid only after a high half, and that pair is consumed together below.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at(esc_pos, "lone low surrogate in a \\u escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (s_.substr(i_, 2) != "\\u") return fail_at(esc_pos, "high surrogate without its low half");
            i_ += 2;
            unsigned lo;
            if (!hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return fail_at(esc_pos, "high surrogate without its low half");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return fail_at(esc_pos, "invalid escape in a string");
      }
    }
  }

  // Skips a run of decimal digits and tells whether there was at least one.
  bool digits() {
    std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  // Checks the JSON grammar first and leaves the conversion to std::from_chars, which by itself
  // would let through forms such as 01. Without a point or exponent the result is an integer:
  // unsigned when there is no minus sign, signed otherwise. The rest become doubles.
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
    // With int_end, this marks the fraction digits, which the out-of-range case below needs to
    // look at again.
    std::size_t frac_end = i_;
    long long exp10 = 0;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      is_float = true;
      bool eneg = false;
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
      if (!neg) {
        std::uint64_t u = 0;
        auto r = std::from_chars(b, e, u);
        // Checking the end pointer as well ensures that the whole token was converted.
        // 18446744073709551615 still fits here; one more falls through to the float conversion.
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
    // std::from_chars reports the same error for values too large and too small, and leaves d
    // unchanged, so the two are told apart from the text.
    if (r.ec == std::errc::result_out_of_range) {
      // Decimal exponent of the leading digit tells overflow from underflow.
      long long lead = 0;
      std::size_t k = int_start;
      while (k < int_end && s_[k] == '0') ++k;
      if (k < int_end) {
        // Digits after the first nonzero one in the integer part give the magnitude: 00 does not
        // occur, and 123 has lead 2.
        lead = static_cast<long long>(int_end - k) - 1;
      } else {
        // Starts behind the point and counts the zeros there: 0.001 has two, so lead is -3.
        std::size_t f = int_end + 1;
        long long zeros = 0;
        while (f < frac_end && s_[f] == '0') ++f, ++zeros;
        lead = -(zeros + 1);
      }
      // 1e400 gives 0 + 400 and is refused, while 1e-400 gives -400 and becomes zero with its sign
      // kept.
      if (lead + exp10 > 0) return fail_at(start, "number out of range");
      out = neg ? -0.0 : 0.0;
      return true;
    }
    if (r.ec != std::errc() || r.ptr != e) return fail_at(start, "invalid number");
    out = d;
    return true;
  }

  std::string_view s_;
  const ReadOptions& opt_;
  std::size_t i_ = 0;
  std::string err_;
  std::size_t err_pos_ = 0;
  detail::DuplicateTable* dups_ = nullptr;

  // Removes the entries of every object in a subtree that is about to be destroyed. An address
  // left behind could later belong to a new object, which would then seem to have repeated keys.
  // Requires dups_ to be set.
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
  // Byte offset where the target value starts; stays empty when the path was not reached.
  std::optional<std::size_t> found_;
};

}  // namespace

// Without a duplicate table, a repeated key is an error here unless last_duplicate_wins is set.
Result<Value> parse(std::string_view text, const ReadOptions& options) {
  Parser p(text, options);
  Value v;
  if (!p.run(v)) return make_error(p.error_text());
  return v;
}

namespace detail {

// Like parse, but repeated keys do not fail: they are collected in dups, so that the typed reader
// can decide for each object. With last_duplicate_wins no table is made.
Result<Value> parse_for_read(std::string_view text, const ReadOptions& options, DuplicateTablePtr& dups) {
  Parser p(text, options);
  if (!options.last_duplicate_wins) {
    dups.reset(new DuplicateTable);
    p.collect_duplicates(dups.get());
  }
  Value v;
  if (!p.run(v)) return make_error(p.error_text());
  // ReadContext treats a missing table like an empty one, so the usual text without repeats leaves
  // nothing to look up.
  if (dups && dups->keys.empty()) dups.reset();
  return v;
}

// Adds line and column to a read error by parsing the text a second time and noting where the
// value at the failed path starts. This costs a full parse, but only after a failure.
std::string locate_failure(std::string_view text, const ReadOptions& options, const ReadContext& ctx) {
  std::vector<PathStep> path = ctx.path();
  Parser p(text, options);
  DuplicateTable scratch;
  // Repeated keys must be tolerated as in parse_for_read, or this run would stop at the first one,
  // perhaps before the target. The collected table itself is not used.
  if (!options.last_duplicate_wins) p.collect_duplicates(&scratch);
  p.find(&path);
  Value v;
  (void)p.run(v);
  std::size_t at = p.found().value_or(0);
  return ctx.text() + where(text, at);
}

// Makes a readable type name for messages. When demangling fails, the mangled name goes through
// the same steps.
std::string plain_type_name(const char* mangled) {
  int status = 0;
  char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string full = (status == 0 && dem) ? dem : mangled;
  std::free(dem);
  // Drop the namespaces of the outermost name (not those inside template arguments).
  int depth = 0;
  // Follows the last "::" outside brackets, so a::b::Foo<c::D> becomes Foo<c::D>. Parentheses
  // count as brackets too, which lets "(anonymous namespace)::Foo" shrink to Foo.
  std::size_t cut = 0;
  for (std::size_t i = 0; i + 1 < full.size(); ++i) {
    char c = full[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && c == ':' && full[i + 1] == ':') cut = i + 2;
  }
  return full.substr(cut);
}

// Gives for instance "tuple of 1 element" or "tuple of 3 elements"; zero takes the plural.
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

// Builds the message from the accepted names alone: tags a and b give "unknown variant, expected
// one of `a`, `b`".
std::string unknown_tag_text(std::string_view got, const std::vector<std::string_view>& accepted) {
  // The text itself is never shown: it comes from outside and may be anything, a token included.
  (void)got;
  std::string out = "unknown variant";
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
  message_ = std::move(message);
  reversed_path_.clear();
  return false;
}

bool ReadContext::invalid_type(const Value& v, std::string_view expected) {
  return fail(fmt::format("invalid type: {}, expected {}", kind_name(v), expected));
}

bool ReadContext::invalid_value(std::string_view what, std::string_view expected) {
  return fail(fmt::format("invalid value: {}, expected {}", what, expected));
}

bool ReadContext::invalid_length(std::size_t n, std::string_view expected) {
  return fail(fmt::format("invalid length {}, expected {}", n, expected));
}

void ReadContext::at_key(std::string_view key) { reversed_path_.push_back(PathStep{std::string(key), 0, false}); }

// The last field marks the key as coming from the input. text() then shows "*" in its place, while
// path() keeps the real key so that locate_failure can find the value.
void ReadContext::at_map_key(std::string_view key) {
  reversed_path_.push_back(PathStep{std::string(key), 0, false, true});
}

void ReadContext::at_index(std::size_t index) { reversed_path_.push_back(PathStep{{}, index, true}); }

// Turns the steps around so that the outermost comes first, the order in which Parser builds its
// own path.
std::vector<PathStep> ReadContext::path() const {
  return std::vector<PathStep>(reversed_path_.rbegin(), reversed_path_.rend());
}

// Steps id, 2 and items, pushed in that order, are shown as "items[2].id: " and the message. An
// index takes no dot before it, and neither does the first step.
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

// The lookup is by address, so obj must be the very object from the parsed tree and not a copy.
bool ReadContext::duplicated(const Value& obj, std::string_view key) const {
  if (!dups_ || dups_->keys.empty() || !obj.is_object()) return false;
  auto it = dups_->keys.find(obj.get_ptr<const Value::object_t*>());
  if (it == dups_->keys.end()) return false;
  for (const auto& k : it->second)
    if (k == key) return true;
  return false;
}

// Searches the value and everything nested in it, stopping at the first hit. The early return
// spares the walk for texts without repeats.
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
  // Matches Writer::f64, which also writes null for infinity and NaN.
  if (!std::isfinite(v)) return Value(nullptr);
  return Value(v);
}

// Integers are accepted as well as floats, and digits beyond float precision are rounded away.
bool Codec<float>::read(const Value& v, float& out, ReadContext& ctx) {
  if (!v.is_number()) return ctx.invalid_type(v, "a 32-bit float");
  double d = v.get<double>();
  float f = static_cast<float>(d);
  // The range is checked after the cast: 1e39 is finite as a double but infinite as a float, and
  // is refused.
  if (std::isinf(f) && std::isfinite(d)) return ctx.invalid_value("number out of range", "a 32-bit float");
  out = f;
  return true;
}

// Repairs the text as append_string does, so a string gives the same characters through a Value as
// when written directly.
Value Codec<std::string>::to_value(const std::string& v) { return Value(valid_utf8(v)); }

bool Codec<char32_t>::read(const Value& v, char32_t& out, ReadContext& ctx) {
  if (!v.is_string()) return ctx.invalid_type(v, "a string of one character");
  const std::string& s = v.get_ref<const std::string&>();
  // utf8_sequence must not be called on an empty string, since it reads its first byte at once. A
  // broken sequence gives 0, which cannot equal the size of a non-empty string, so one comparison
  // refuses both bad and surplus bytes.
  std::size_t n = s.empty() ? 0 : utf8_sequence(s, 0);
  if (s.empty() || n != s.size()) return ctx.invalid_value("not one character", "a string of one character");
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  // The sequence is known to be well formed, so the payload bits can be joined without checks. C3
  // A9 gives (3 << 6) | 0x29 = 0xE9.
  switch (n) {
    case 1: out = b(0); break;
    case 2: out = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: out = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    default: out = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  return true;
}

namespace {
// Surrogates and values above 0x10FFFF have no UTF-8 form and append_utf8 does not check for them,
// so they become U+FFFD here.
std::string char32_text(char32_t c) {
  std::string s;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    s = kReplacement;
  else
    append_utf8(s, c);
  return s;
}
}  // namespace

void Codec<char32_t>::write(Writer& w, char32_t v) { w.string(char32_text(v)); }
Value Codec<char32_t>::to_value(char32_t v) { return Value(char32_text(v)); }

// Accepts one ASCII byte. A character such as é takes two bytes in UTF-8 and does not fit a char.
bool Codec<char>::read(const Value& v, char& out, ReadContext& ctx) {
  if (!v.is_string()) return ctx.invalid_type(v, "a string of one character");
  const std::string& s = v.get_ref<const std::string&>();
  if (s.size() != 1 || static_cast<unsigned char>(s[0]) >= 0x80)
    return ctx.invalid_value("not one ASCII character", "a string of one character");
  out = s[0];
  return true;
}

// A byte from 0x80 up is not a character by itself, so both this and to_value turn it into U+FFFD.
void Codec<char>::write(Writer& w, char v) { w.string(std::string_view(&v, 1)); }
Value Codec<char>::to_value(char v) { return Value(valid_utf8(std::string_view(&v, 1))); }

}  // namespace quarro::json
