// The writers: string literals, the fixed number forms, the compact and pretty writer.
#include "json/json.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "util/utf8.hpp"

namespace quarro::json {

// ---------------------------------------------------------------------------------------------
// String literals
// ---------------------------------------------------------------------------------------------

namespace {
using utf8::kReplacementText;
}  // namespace

// Appends a quoted literal. Where parse_string fails on malformed UTF-8, this puts in a
// replacement and goes on, so writing a string cannot fail.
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
      // On a malformed sequence sub tells how many bytes one replacement stands for. It starts at
      // 1 so that the loop moves on.
      std::size_t sub = 1;
      std::size_t n = utf8::sequence_length(text, i, &sub);
      if (n == 0) {
        out += kReplacementText;
        i += sub;
      } else {
        out.append(text.data() + i, n);
        i += n;
      }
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
  // The sign goes out first, so the rest deals with digits and exponent alone.
  std::size_t i = 0;
  if (i < sci.size() && sci[i] == '-') {
    out += '-';
    ++i;
  }
  char digit_buf[32];
  std::size_t nd = 0;
  while (i < sci.size() && sci[i] != 'e') {
    // Drops the point, so 1.25 is kept as 125. A shortest double has at most 17 digits, which fits
    // the buffer.
    if (sci[i] != '.' && nd < sizeof digit_buf) digit_buf[nd++] = sci[i];
    ++i;
  }
  const std::string_view digits(digit_buf, nd);
  int exp = 0;
  if (i < sci.size()) {
    ++i;  // 'e'
    bool neg = false;
    // The sign is read by hand because from_chars does not accept a plus.
    if (i < sci.size() && (sci[i] == '+' || sci[i] == '-')) neg = sci[i++] == '-';
    std::from_chars(sci.data() + i, sci.data() + sci.size(), exp);
    if (neg) exp = -exp;
  }
  // Inside this range the number is written without an exponent; the lower bound belongs to it,
  // the upper one does not. With -5 and 16, 1e15 is written out in full and 1e16 stays 1e+16.
  if (exp >= plain_min_exp && exp < plain_max_exp) {
    if (exp >= 0) {
      // An exponent of 2 means three integer digits. So 1.5e+02 has digits 15, gets one zero and
      // ends as 150.0, while 1.25e+01 is split after two digits into 12.5.
      std::size_t int_len = static_cast<std::size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        // The .0 keeps the number a float when it is read back, since parse_number takes digits
        // alone as an integer.
        out += ".0";
      } else {
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    } else {
      out += "0.";
      // For 1e-05 this adds four zeros, giving 0.00001.
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return;
  }
  // Needs at least one digit, which holds because the callers handle zero and non-finite values
  // themselves.
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  out += exp < 0 ? '-' : '+';
  // The exponent is written without padding, so 5e-07 becomes 5e-7. A double needs three digits at
  // most.
  char ebuf[8];
  auto r = std::to_chars(ebuf, ebuf + sizeof ebuf, exp < 0 ? -exp : exp);
  out.append(ebuf, r.ptr);
}

// Zero is handled apart and keeps its sign. The longest shortest form of a double has 24
// characters, so the buffer suffices and the result of to_chars needs no check.
void append_f64(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
  } else if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
  } else {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    layout_number(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), -5, 16);
  }
}

// Converts the float itself, not a widened double: 0.1f gives 0.1, where the double would give
// 0.10000000149011612. The plain range differs from append_f64: 1e12 is written out and 1e13 is
// not.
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
  // key() has already written the comma and indentation for this member and counted it, so its
  // value adds nothing.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // No open container means a top-level value, which takes no separator.
  if (counts_.empty()) return;
  // The count is raised after the comparison, so the first child sees 0 and gets no comma.
  if (counts_.back()++ > 0) out_ += ',';
  if (style_ == Style::pretty) {
    out_ += '\n';
    // Two spaces per open container.
    out_.append(counts_.size() * 2, ' ');
  }
}

// before_value must come before the push: the container is counted as a child of its parent, and
// its own count starts at 0.
void Writer::open_container(char bracket) {
  before_value();
  out_ += bracket;
  counts_.push_back(0);
}

void Writer::close_container(char bracket) {
  std::size_t n = counts_.empty() ? 0 : counts_.back();
  // Popped before the indentation is written, so the closing bracket lines up with the line that
  // opened the container.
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

// Clearing the flag first makes before_value treat the key as a new member. Setting it at the end
// keeps the value on the same line, without a comma.
void Writer::key(std::string_view name) {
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
  // The longest 64-bit integer, sign included, takes 20 characters.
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

// Walks the tree through the same public calls that other code uses, so commas and indentation
// come from before_value alone. It recurses once per nesting level.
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
    // Kept apart from the signed case, because values above 9223372036854775807 do not fit
    // std::int64_t.
    case Value::value_t::number_unsigned: unsigned_integer(v.get<std::uint64_t>()); break;
    case Value::value_t::number_float: f64(v.get<double>()); break;
    default: null(); break;  // null, binary, discarded
  }
}

// The Writer appends directly to out, so the text is complete once value returns.
std::string dump(const Value& value, Style style) {
  std::string out;
  Writer w(out, style);
  w.value(value);
  return out;
}

// Both integer kinds share one name, as the difference comes from the sign in the input. An
// integer too large for 64 bits was parsed as a double and shows as floating point.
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

}  // namespace quarro::json
