#pragma once
// The JSON layer: a strict reader, our writers (compact and pretty) and a declarative record layer.
//
// Reading is strict everywhere: UTF-8 only, no byte-order mark, nothing but whitespace after the
// value, a nesting limit, and repeated keys refused (network frames may let the last one win). A
// generic parse refuses any repeated key; read<T> refuses a repeated key of a member (or of a map or
// a passed-through Value) and lets a repeated unknown key pass, since it is skipped anyway.
// Error texts say where (line/column, member path) and never quote the input: it may hold a token.
// That includes unknown enum and union tags: the error lists the accepted tags, not the one seen.
//
// A record declares its fields once, next to the struct (found by argument-dependent lookup):
//
//   struct DecisionRec { std::uint32_t hand_no = 0; std::string street; std::optional<double> ev; };
//   inline auto json_fields(json::Tag<DecisionRec>) {
//     return json::fields(json::field("hand_no", &DecisionRec::hand_no),       // required
//                         json::field("street", &DecisionRec::street),
//                         json::optional_field("ev", &DecisionRec::ev));       // may be missing
//   }
//
// Field kinds:
//   field           required: an object must hold it, a positional array must reach it.
//   optional_field  may be missing from an object (keeps its value in T{}); in a positional array it
//                   still holds its place (as null or a value).
//   defaulted       may be missing from an object, and a positional array may end before it when
//                   every field after it is defaulted too. The default is the member's value in T{}.
//
// A record is read from an object (members in any order, unknown keys skipped) or from a positional
// array of its fields in declaration order. It is written as an object in declaration order; the
// generic Value (to_value) has its keys sorted.
//
// The record's name in error texts ("expected struct DecisionRec") is the C++ type name without its
// namespaces, or the one given by `json_name(json::Tag<T>) -> const char*`, or the first argument of
// json::fields("DecisionRec", ...).
//
// Enums travel as tag strings:
//   inline auto json_tags(json::Tag<Street>) {
//     return json::tags(std::pair{Street::Flop, "flop"}, std::pair{Street::Turn, "turn"}); }
//
// Tagged unions: a record type holding a std::variant of alternatives, each alternative a record
// (json_fields, or no fields at all) that names its tag:
//   struct Fold {};  inline const char* json_variant_tag(json::Tag<Fold>) { return "Fold"; }
//   struct BetTo { std::uint64_t to = 0; };  ... json_variant_tag -> "BetTo", json_fields -> "to"
//   struct Action { std::variant<Fold, BetTo> v; };
//   inline auto json_union(json::Tag<Action>) { return json::tagged_union("t", &Action::v); }
// Object form {"t": "BetTo", "to": 300} (the tag member is written first), positional form
// ["BetTo", 300] (the tag, then the alternative's fields in declaration order).
//
// Member types: bool, every integer width (range-checked; unsigned refuses negatives, fractions,
// exponent forms and null), float (written in its own shortest 32-bit form; a number beyond the
// float range fails) and double (integers accepted on reading), char32_t (a string of exactly one
// character), char (a string of exactly one ASCII character), std::string,
// std::optional (null), std::vector, std::array (exact length), std::pair / std::tuple (arrays of
// exactly that many elements), std::map<std::string, T>, json::LastKeyMap<T> (repeated keys keep
// the last value), nested records, tagged enums, tagged unions and json::Value (passed through). Anything else: specialise json::Codec<T> (see below).
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "util/result.hpp"
#include "util/utf8.hpp"

namespace quarro::json {

using Value = nlohmann::json;  // generic value; object keys sorted (byte order)

enum class Style { compact, pretty };  // pretty: two-space indent, "key": value, one per line

struct ReadOptions {
  std::size_t max_depth = 127;       // arrays and objects nested deeper than this fail
  bool last_duplicate_wins = false;  // network frames: a repeated key replaces the earlier one
};

// ---------------------------------------------------------------------------------------------
// Generic values
// ---------------------------------------------------------------------------------------------

// Strict parse into a generic value. Integers keep their kind (unsigned for 0 and above written
// without fraction/exponent, signed for negatives); numbers with a fraction or exponent are floats.
Result<Value> parse(std::string_view text, const ReadOptions& options = {});

// Our text of a generic value: keys sorted, our number forms (see format_f64), strings escaped
// minimally with invalid UTF-8 replaced by U+FFFD. Never throws.
std::string dump(const Value& value, Style style = Style::compact);

// The kind of a value as error texts name it: "null", "boolean", "integer", "floating point",
// "string", "array", "object".
const char* kind_name(const Value& value);

// The member `key` of an object; nothing when `v` is no object or lacks it.
inline const Value* member(const Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// The member `key` when it is a string.
inline std::optional<std::string> string_member(const Value& v, const char* key) {
  const Value* m = member(v, key);
  if (m && m->is_string()) return m->get<std::string>();
  return std::nullopt;
}

// A JSON integer from 0 to 2^64-1 written without fraction or exponent; nothing otherwise.
inline std::optional<std::uint64_t> non_negative_integer(const Value& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer()) {
    const std::int64_t s = v.get<std::int64_t>();
    if (s >= 0) return static_cast<std::uint64_t>(s);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Number and string forms
// ---------------------------------------------------------------------------------------------

// Fewest significant digits that read back to the same double. Plain decimal with a point and at
// least one digit after it for magnitudes in [1e-5, 1e16) and for zero (2.0, 0.5, 0.0, -0.5);
// otherwise exponent form 1e+16, 1.5e+20, 1e-7, 2.5e-6. Not finite: "null".
std::string format_f64(double v);
// The same for a 32-bit float with its own shortest digits (0.1f gives 0.1); plain decimal for
// magnitudes in [1e-6, 1e13).
std::string format_f32(float v);
// Appends the JSON string literal (with quotes) of `text`: \" \\ \b \f \n \r \t, other control
// characters as \u00xx (lowercase hex); everything else, non-ASCII UTF-8 included, unchanged;
// invalid UTF-8 becomes U+FFFD.
void append_string(std::string& out, std::string_view text);
// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
inline std::string valid_utf8(std::string_view text) { return utf8::valid(text); }
// True when `text` is well-formed UTF-8 (no surrogates, no overlong forms).
inline bool is_valid_utf8(std::string_view text) { return utf8::is_valid(text); }

// ---------------------------------------------------------------------------------------------
// Streaming writer (records are written through it in declaration order)
// ---------------------------------------------------------------------------------------------

class Writer {
 public:
  explicit Writer(std::string& out, Style style = Style::compact) : out_(out), style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);  // inside an object, before each member's value

  void null();
  void boolean(bool v);
  void integer(std::int64_t v);
  void unsigned_integer(std::uint64_t v);
  void f64(double v);  // format_f64
  void f32(float v);   // format_f32
  void string(std::string_view v);
  void value(const Value& v);  // a generic value, keys sorted

  Style style() const { return style_; }

 private:
  void before_value();
  void open_container(char bracket);
  void close_container(char bracket);
  std::string& out_;
  Style style_;
  std::vector<std::size_t> counts_;  // elements written so far at each open level
  bool after_key_ = false;
};

// ---------------------------------------------------------------------------------------------
// Reading context: error text and where it happened
// ---------------------------------------------------------------------------------------------

struct PathStep {
  std::string key;          // member name, when !is_index
  std::size_t index = 0;    // array position, when is_index
  bool is_index = false;
  bool from_input = false;  // a map key: it came from the input, so texts show "*" in its place
  bool operator==(const PathStep& o) const {
    return is_index == o.is_index && (is_index ? index == o.index : key == o.key);
  }
};

namespace detail {
struct DuplicateTable;  // keys that occurred twice in one object of the parsed text
}

class ReadContext {
 public:
  ReadContext() = default;
  explicit ReadContext(const detail::DuplicateTable* dups) : dups_(dups) {}

  // Records the failure and returns false (so a codec can `return ctx.fail(...)`).
  bool fail(std::string message);
  // "invalid type: <kind of v>, expected <expected>".
  bool invalid_type(const Value& v, std::string_view expected);
  // "invalid value: <what>, expected <expected>" (never the value itself).
  bool invalid_value(std::string_view what, std::string_view expected);
  // "invalid length <n>, expected <expected>".
  bool invalid_length(std::size_t n, std::string_view expected);

  // Called while unwinding after a failure inside a member / element.
  void at_key(std::string_view key);      // a member name of ours
  void at_map_key(std::string_view key);  // a key taken from the input (never shown)
  void at_index(std::size_t index);

  const std::string& message() const { return message_; }
  std::vector<PathStep> path() const;  // outermost first
  // "hands[2].street: message", or the message alone at the top level; map keys show as "*"
  // ("counts.*: ..."), the line and column then tell which.
  std::string text() const;

  // True when `key` occurred more than once in the object `obj` of the parsed text (only known when
  // reading straight from text; repeated keys that no field uses are not an error).
  bool duplicated(const Value& obj, std::string_view key) const;
  // True when any object inside `v` had a repeated key.
  bool has_duplicates_inside(const Value& v) const;

 private:
  const detail::DuplicateTable* dups_ = nullptr;
  std::string message_;
  std::vector<PathStep> reversed_path_;  // innermost first
};

// ---------------------------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------------------------

template <class T>
struct Tag {};

enum class Presence { required, may_be_missing, defaulted };

template <class T, class M>
struct FieldDesc {
  using record_type = T;
  using member_type = M;
  const char* name;
  M T::*ptr;
  Presence presence;
};

template <class T, class M>
constexpr FieldDesc<T, M> field(const char* name, M T::*ptr) {
  return {name, ptr, Presence::required};
}
template <class T, class M>
constexpr FieldDesc<T, M> optional_field(const char* name, M T::*ptr) {
  return {name, ptr, Presence::may_be_missing};
}
template <class T, class M>
constexpr FieldDesc<T, M> defaulted(const char* name, M T::*ptr) {
  return {name, ptr, Presence::defaulted};
}

template <class... F>
struct Fields {
  const char* name = nullptr;  // record name for error texts, or nullptr
  std::tuple<F...> list;
};

template <class T>
inline constexpr bool is_field_desc = false;
template <class T, class M>
inline constexpr bool is_field_desc<FieldDesc<T, M>> = true;

template <class... F>
  requires(is_field_desc<F> && ...)
constexpr Fields<F...> fields(F... f) {
  return {nullptr, std::tuple<F...>(f...)};
}
template <class... F>
  requires(is_field_desc<F> && ...)
constexpr Fields<F...> fields(const char* name, F... f) {
  return {name, std::tuple<F...>(f...)};
}

template <class E, std::size_t N>
struct Tags {
  std::array<std::pair<E, const char*>, N> list;
};
template <class E, class... P>
constexpr Tags<E, 1 + sizeof...(P)> tags(std::pair<E, const char*> first, P... rest) {
  return Tags<E, 1 + sizeof...(P)>{{first, std::pair<E, const char*>(rest)...}};
}

template <class U, class V>
struct UnionDesc {
  const char* tag_key;
  V U::*ptr;
  const char* name = nullptr;  // for error texts, or nullptr
};
template <class U, class V>
constexpr UnionDesc<U, V> tagged_union(const char* tag_key, V U::*ptr, const char* name = nullptr) {
  return {tag_key, ptr, name};
}

// ---------------------------------------------------------------------------------------------
// Codec: the specialisation point. A codec provides
//   static bool read(const Value& v, T& out, ReadContext& ctx);   // false after ctx.fail(...)
//   static void write(Writer& w, const T& v);
//   static Value to_value(const T& v);
// ---------------------------------------------------------------------------------------------

template <class T, class Enable = void>
struct Codec;

template <class T>
concept HasFields = requires { json_fields(Tag<T>{}); };
template <class T>
concept HasTags = std::is_enum_v<T> && requires { json_tags(Tag<T>{}); };
template <class T>
concept HasUnion = requires { json_union(Tag<T>{}); };
template <class T>
concept HasVariantTag = requires {
  { json_variant_tag(Tag<T>{}) } -> std::convertible_to<std::string_view>;
};
template <class T>
concept HasName = requires {
  { json_name(Tag<T>{}) } -> std::convertible_to<std::string_view>;
};

namespace detail {
std::string plain_type_name(const char* mangled);  // C++ type name without namespaces
}

// The name of a record or union in error texts (worked out once per type).
template <class T>
const std::string& type_name() {
  static const std::string name = [] {
    if constexpr (HasName<T>) {
      return std::string(json_name(Tag<T>{}));
    } else {
      if constexpr (HasFields<T>) {
        auto f = json_fields(Tag<T>{});
        if (f.name) return std::string(f.name);
      } else if constexpr (HasUnion<T>) {
        auto u = json_union(Tag<T>{});
        if (u.name) return std::string(u.name);
      }
      return detail::plain_type_name(typeid(T).name());
    }
  }();
  return name;
}

// ----- entry points -----

namespace detail {
void destroy(DuplicateTable* t);
struct DuplicateTableDeleter {
  void operator()(DuplicateTable* t) const { destroy(t); }
};
using DuplicateTablePtr = std::unique_ptr<DuplicateTable, DuplicateTableDeleter>;
// Parses strictly; unless the last duplicate wins, repeated keys are collected in `dups` instead of
// failing, so that only repeated keys of record members fail the read.
Result<Value> parse_for_read(std::string_view text, const ReadOptions& options, DuplicateTablePtr& dups);
// The context's text with the line and column of the failing value in `text`.
std::string locate_failure(std::string_view text, const ReadOptions& options, const ReadContext& ctx);
}  // namespace detail

template <class T>
Result<T> from_value(const Value& v) {
  T out{};
  ReadContext ctx;
  if (!Codec<T>::read(v, out, ctx)) return make_error(ctx.text());
  return out;
}

template <class T>
Result<T> read(std::string_view text, const ReadOptions& options = {});

template <class T>
void write_to(std::string& out, const T& v, Style style = Style::compact) {
  Writer w(out, style);
  Codec<T>::write(w, v);
}

template <class T>
std::string write(const T& v, Style style = Style::compact) {
  std::string out;
  out.reserve(128);
  write_to(out, v, style);
  return out;
}

template <class T>
Value to_value(const T& v) {
  return Codec<T>::to_value(v);
}

// ---------------------------------------------------------------------------------------------
// Built-in codecs
// ---------------------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static bool read(const Value& v, bool& out, ReadContext& ctx) {
    if (!v.is_boolean()) return ctx.invalid_type(v, "a boolean");
    out = v.get<bool>();
    return true;
  }
  static void write(Writer& w, bool v) { w.boolean(v); }
  static Value to_value(bool v) { return Value(v); }
};

namespace detail {
template <class I>
const char* integer_expected() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return s ? "a signed 8-bit integer" : "an unsigned 8-bit integer";
    case 2: return s ? "a signed 16-bit integer" : "an unsigned 16-bit integer";
    case 4: return s ? "a signed 32-bit integer" : "an unsigned 32-bit integer";
    default: return s ? "a signed 64-bit integer" : "an unsigned 64-bit integer";
  }
}
template <class I>
inline constexpr bool is_plain_integer =
    std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
    !std::is_same_v<I, char8_t> && !std::is_same_v<I, char16_t> && !std::is_same_v<I, char32_t> &&
    !std::is_same_v<I, wchar_t>;
}  // namespace detail

template <class I>
struct Codec<I, std::enable_if_t<detail::is_plain_integer<I>>> {
  static bool read(const Value& v, I& out, ReadContext& ctx) {
    const char* expected = detail::integer_expected<I>();
    if (v.is_number_unsigned()) {
      std::uint64_t u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        return ctx.invalid_value("integer out of range", expected);
      out = static_cast<I>(u);
      return true;
    }
    if (v.is_number_integer()) {
      std::int64_t s = v.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<I>) {
        if (s < 0) return ctx.invalid_value("negative integer", expected);
        if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
          return ctx.invalid_value("integer out of range", expected);
      } else {
        if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
            s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
          return ctx.invalid_value("integer out of range", expected);
      }
      out = static_cast<I>(s);
      return true;
    }
    return ctx.invalid_type(v, expected);
  }
  static void write(Writer& w, I v) {
    if constexpr (std::is_unsigned_v<I>)
      w.unsigned_integer(static_cast<std::uint64_t>(v));
    else
      w.integer(static_cast<std::int64_t>(v));
  }
  static Value to_value(I v) {
    if constexpr (std::is_unsigned_v<I>)
      return Value(static_cast<std::uint64_t>(v));
    else
      return Value(static_cast<std::int64_t>(v));
  }
};

template <>
struct Codec<double> {
  static bool read(const Value& v, double& out, ReadContext& ctx) {
    if (!v.is_number()) return ctx.invalid_type(v, "a 64-bit float");
    out = v.get<double>();
    return true;
  }
  static void write(Writer& w, double v) { w.f64(v); }
  // Not finite: null (as the writers do).
  static Value to_value(double v);
};

template <>
struct Codec<float> {
  // Any number, rounded to the nearest float; a finite number beyond the float range fails.
  static bool read(const Value& v, float& out, ReadContext& ctx);
  static void write(Writer& w, float v) { w.f32(v); }
  // Widened exactly to double (0.85f becomes 0.8500000238418579); not finite: null.
  static Value to_value(float v) { return Codec<double>::to_value(static_cast<double>(v)); }
};

template <>
struct Codec<std::string> {
  static bool read(const Value& v, std::string& out, ReadContext& ctx) {
    if (!v.is_string()) return ctx.invalid_type(v, "a string");
    out = v.get_ref<const std::string&>();
    return true;
  }
  static void write(Writer& w, const std::string& v) { w.string(v); }
  static Value to_value(const std::string& v);  // invalid UTF-8 replaced by U+FFFD
};

// One character: a string holding exactly one (UTF-8 encoded) character.
template <>
struct Codec<char32_t> {
  static bool read(const Value& v, char32_t& out, ReadContext& ctx);
  static void write(Writer& w, char32_t v);
  static Value to_value(char32_t v);
};
// An ASCII character as a one-character string.
template <>
struct Codec<char> {
  static bool read(const Value& v, char& out, ReadContext& ctx);
  static void write(Writer& w, char v);
  static Value to_value(char v);
};

template <>
struct Codec<Value> {
  static bool read(const Value& v, Value& out, ReadContext& ctx) {
    if (ctx.has_duplicates_inside(v)) return ctx.fail("duplicate key in object");
    out = v;
    return true;
  }
  static void write(Writer& w, const Value& v) { w.value(v); }
  static Value to_value(const Value& v) { return v; }
};

template <class T>
struct Codec<std::optional<T>> {
  static bool read(const Value& v, std::optional<T>& out, ReadContext& ctx) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    T inner{};
    if (!Codec<T>::read(v, inner, ctx)) return false;
    out = std::move(inner);
    return true;
  }
  static void write(Writer& w, const std::optional<T>& v) {
    if (v)
      Codec<T>::write(w, *v);
    else
      w.null();
  }
  static Value to_value(const std::optional<T>& v) { return v ? Codec<T>::to_value(*v) : Value(nullptr); }
};

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static bool read(const Value& v, std::vector<T, A>& out, ReadContext& ctx) {
    if (!v.is_array()) return ctx.invalid_type(v, "a list");
    std::vector<T, A> tmp;
    tmp.reserve(v.size());
    std::size_t i = 0;
    for (const Value& e : v) {
      T elem{};
      if (!Codec<T>::read(e, elem, ctx)) {
        ctx.at_index(i);
        return false;
      }
      tmp.push_back(std::move(elem));
      ++i;
    }
    out = std::move(tmp);
    return true;
  }
  static void write(Writer& w, const std::vector<T, A>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, static_cast<const T&>(e));
    w.end_array();
  }
  static Value to_value(const std::vector<T, A>& v) {
    Value a = Value::array();
    for (const auto& e : v) a.push_back(Codec<T>::to_value(static_cast<const T&>(e)));
    return a;
  }
};

namespace detail {
std::string elements_text(const char* what, std::size_t n);  // "an array of 2 elements" etc.
}

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static bool read(const Value& v, std::array<T, N>& out, ReadContext& ctx) {
    std::string expected = detail::elements_text("an array", N);
    if (!v.is_array()) return ctx.invalid_type(v, expected);
    if (v.size() != N) return ctx.invalid_length(v.size(), expected);
    std::array<T, N> tmp{};
    for (std::size_t i = 0; i < N; ++i) {
      if (!Codec<T>::read(v[i], tmp[i], ctx)) {
        ctx.at_index(i);
        return false;
      }
    }
    out = std::move(tmp);
    return true;
  }
  static void write(Writer& w, const std::array<T, N>& v) {
    w.begin_array();
    for (const auto& e : v) Codec<T>::write(w, e);
    w.end_array();
  }
  static Value to_value(const std::array<T, N>& v) {
    Value a = Value::array();
    for (const auto& e : v) a.push_back(Codec<T>::to_value(e));
    return a;
  }
};

template <class... T>
struct Codec<std::tuple<T...>> {
  static constexpr std::size_t N = sizeof...(T);
  static bool read(const Value& v, std::tuple<T...>& out, ReadContext& ctx) {
    std::string expected = detail::elements_text("a tuple", N);
    if (!v.is_array()) return ctx.invalid_type(v, expected);
    if (v.size() != N) return ctx.invalid_length(v.size(), expected);
    std::tuple<T...> tmp{};
    bool ok = read_all(v, tmp, ctx, std::index_sequence_for<T...>{});
    if (ok) out = std::move(tmp);
    return ok;
  }
  static void write(Writer& w, const std::tuple<T...>& v) {
    w.begin_array();
    std::apply([&](const auto&... e) { (Codec<std::decay_t<decltype(e)>>::write(w, e), ...); }, v);
    w.end_array();
  }
  static Value to_value(const std::tuple<T...>& v) {
    Value a = Value::array();
    std::apply([&](const auto&... e) { (a.push_back(Codec<std::decay_t<decltype(e)>>::to_value(e)), ...); }, v);
    return a;
  }

 private:
  template <std::size_t... I>
  static bool read_all(const Value& v, std::tuple<T...>& t, ReadContext& ctx, std::index_sequence<I...>) {
    bool ok = true;
    ((ok = ok && read_one<I>(v, t, ctx)), ...);
    return ok;
  }
  template <std::size_t I>
  static bool read_one(const Value& v, std::tuple<T...>& t, ReadContext& ctx) {
    using E = std::tuple_element_t<I, std::tuple<T...>>;
    if (Codec<E>::read(v[I], std::get<I>(t), ctx)) return true;
    ctx.at_index(I);
    return false;
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static bool read(const Value& v, std::pair<A, B>& out, ReadContext& ctx) {
    std::string expected = detail::elements_text("a tuple", 2);
    if (!v.is_array()) return ctx.invalid_type(v, expected);
    if (v.size() != 2) return ctx.invalid_length(v.size(), expected);
    std::pair<A, B> tmp{};
    if (!Codec<A>::read(v[0], tmp.first, ctx)) {
      ctx.at_index(0);
      return false;
    }
    if (!Codec<B>::read(v[1], tmp.second, ctx)) {
      ctx.at_index(1);
      return false;
    }
    out = std::move(tmp);
    return true;
  }
  static void write(Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    Codec<A>::write(w, v.first);
    Codec<B>::write(w, v.second);
    w.end_array();
  }
  static Value to_value(const std::pair<A, B>& v) {
    Value a = Value::array();
    a.push_back(Codec<A>::to_value(v.first));
    a.push_back(Codec<B>::to_value(v.second));
    return a;
  }
};

template <class T, class C, class A>
struct Codec<std::map<std::string, T, C, A>> {
  using M = std::map<std::string, T, C, A>;
  static bool read(const Value& v, M& out, ReadContext& ctx) {
    if (!v.is_object()) return ctx.invalid_type(v, "a map");
    M tmp;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (ctx.duplicated(v, it.key())) {
        ctx.fail("duplicate key in map");
        ctx.at_map_key(it.key());
        return false;
      }
      T elem{};
      if (!Codec<T>::read(it.value(), elem, ctx)) {
        ctx.at_map_key(it.key());
        return false;
      }
      tmp.emplace(it.key(), std::move(elem));
    }
    out = std::move(tmp);
    return true;
  }
  static void write(Writer& w, const M& v) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(k);
      Codec<T>::write(w, e);
    }
    w.end_object();
  }
  static Value to_value(const M& v) {
    Value o = Value::object();
    for (const auto& [k, e] : v) o[valid_utf8(k)] = Codec<T>::to_value(e);
    return o;
  }
};

// A map read from an object whose repeated keys keep the last value, for files that other tools
// write; std::map refuses a repeated key. Written and converted like std::map.
template <class T>
struct LastKeyMap : std::map<std::string, T> {
  using std::map<std::string, T>::map;
};

template <class T>
struct Codec<LastKeyMap<T>> {
  static bool read(const Value& v, LastKeyMap<T>& out, ReadContext& ctx) {
    if (!v.is_object()) return ctx.invalid_type(v, "a map");
    LastKeyMap<T> tmp;
    for (auto it = v.begin(); it != v.end(); ++it) {
      T elem{};
      if (!Codec<T>::read(it.value(), elem, ctx)) {
        ctx.at_map_key(it.key());
        return false;
      }
      tmp.emplace(it.key(), std::move(elem));
    }
    out = std::move(tmp);
    return true;
  }
  static void write(Writer& w, const LastKeyMap<T>& v) { Codec<std::map<std::string, T>>::write(w, v); }
  static Value to_value(const LastKeyMap<T>& v) { return Codec<std::map<std::string, T>>::to_value(v); }
};

// ----- tagged enums -----

namespace detail {
// "unknown variant, expected one of `a`, `b`": the unknown text itself is never echoed.
std::string unknown_tag_text(std::string_view got, const std::vector<std::string_view>& accepted);
std::string tag_list_text(const std::vector<std::string_view>& accepted);
}  // namespace detail

template <class E>
  requires HasTags<E>
struct Codec<E> {
  static bool read(const Value& v, E& out, ReadContext& ctx) {
    const auto t = json_tags(Tag<E>{});
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      for (const auto& p : t.list) {
        if (s == p.second) {
          out = p.first;
          return true;
        }
      }
    }
    std::vector<std::string_view> names;
    for (const auto& p : t.list) names.push_back(p.second);
    if (!v.is_string()) return ctx.invalid_type(v, "one of " + detail::tag_list_text(names));
    return ctx.fail(detail::unknown_tag_text(v.get_ref<const std::string&>(), names));
  }
  static const char* tag_of(E v) {
    const auto t = json_tags(Tag<E>{});
    for (const auto& p : t.list)
      if (p.first == v) return p.second;
    return nullptr;
  }
  // A value without a tag (never in the list) is written as null.
  static void write(Writer& w, E v) {
    const char* s = tag_of(v);
    if (s)
      w.string(s);
    else
      w.null();
  }
  static Value to_value(E v) {
    const char* s = tag_of(v);
    return s ? Value(s) : Value(nullptr);
  }
};

// ----- records -----

namespace detail {

std::string struct_expected(const std::string& name);                  // "struct Name"
std::string struct_length_expected(const std::string& name, std::size_t n);  // "struct Name with n elements"
std::string missing_field_text(const char* field, const std::string& record);

template <class T, class... F>
bool read_fields_object(const Value& v, T& out, ReadContext& ctx, const std::tuple<F...>& list,
                        const std::string& record) {
  bool ok = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          if (!ok) return;
          auto it = v.find(fd.name);
          if (it == v.end()) {
            if (fd.presence == Presence::required) ok = ctx.fail(missing_field_text(fd.name, record));
            return;
          }
          if (ctx.duplicated(v, fd.name)) {
            ok = ctx.fail(std::string("duplicate field `") + fd.name + "`");
            return;
          }
          using M = typename std::decay_t<decltype(fd)>::member_type;
          if (!Codec<M>::read(*it, out.*(fd.ptr), ctx)) {
            ctx.at_key(fd.name);
            ok = false;
          }
        };
        (void)one;
        (one(f), ...);
      },
      list);
  return ok;
}

// Reads fields from v[offset...]. `total` is the length reported in errors (offset + fields).
template <class T, class... F>
bool read_fields_array(const Value& v, std::size_t offset, T& out, ReadContext& ctx,
                       const std::tuple<F...>& list, const std::string& record) {
  constexpr std::size_t n = sizeof...(F);
  const std::size_t total = offset + n;
  const std::size_t have = v.size();
  if (have > total) return ctx.invalid_length(have, struct_length_expected(record, total));
  // The array may end early only where every field from there on is defaulted.
  std::array<Presence, n> presence{};
  {
    std::size_t i = 0;
    std::apply([&](const auto&... f) { ((presence[i++] = f.presence), ...); }, list);
  }
  for (std::size_t i = have > offset ? have - offset : 0; i < n; ++i) {
    if (presence[i] != Presence::defaulted)
      return ctx.invalid_length(have, struct_length_expected(record, total));
  }
  bool ok = true;
  std::size_t i = 0;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          std::size_t at = offset + i++;
          if (!ok || at >= have) return;
          using M = typename std::decay_t<decltype(fd)>::member_type;
          if (!Codec<M>::read(v[at], out.*(fd.ptr), ctx)) {
            ctx.at_index(at);
            ok = false;
          }
        };
        (void)one;
        (one(f), ...);
      },
      list);
  return ok;
}

template <class T, class... F>
void write_fields(Writer& w, const T& v, const std::tuple<F...>& list) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          using M = typename std::decay_t<decltype(fd)>::member_type;
          w.key(fd.name);
          Codec<M>::write(w, v.*(fd.ptr));
        };
        (void)one;
        (one(f), ...);
      },
      list);
}

template <class T, class... F>
void fields_to_value(Value& o, const T& v, const std::tuple<F...>& list) {
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          using M = typename std::decay_t<decltype(fd)>::member_type;
          o[fd.name] = Codec<M>::to_value(v.*(fd.ptr));
        };
        (void)one;
        (one(f), ...);
      },
      list);
}

template <class T>
auto fields_of() {
  if constexpr (HasFields<T>)
    return json_fields(Tag<T>{}).list;
  else
    return std::tuple<>{};
}

}  // namespace detail

template <class T>
  requires HasFields<T> && (!HasUnion<T>)
struct Codec<T> {
  static bool read(const Value& v, T& out, ReadContext& ctx) {
    const auto f = json_fields(Tag<T>{});
    if (v.is_object()) {
      T tmp{};
      if (!detail::read_fields_object(v, tmp, ctx, f.list, type_name<T>())) return false;
      out = std::move(tmp);
      return true;
    }
    if (v.is_array()) {
      T tmp{};
      if (!detail::read_fields_array(v, 0, tmp, ctx, f.list, type_name<T>())) return false;
      out = std::move(tmp);
      return true;
    }
    return ctx.invalid_type(v, detail::struct_expected(type_name<T>()));
  }
  static void write(Writer& w, const T& v) {
    w.begin_object();
    detail::write_fields(w, v, json_fields(Tag<T>{}).list);
    w.end_object();
  }
  static Value to_value(const T& v) {
    Value o = Value::object();
    detail::fields_to_value(o, v, json_fields(Tag<T>{}).list);
    return o;
  }
};

// ----- tagged unions -----

template <class U>
  requires HasUnion<U>
struct Codec<U> {
  using Desc = decltype(json_union(Tag<U>{}));
  template <class D>
  struct VariantOf;
  template <class UU, class V>
  struct VariantOf<UnionDesc<UU, V>> {
    using type = V;
  };
  using Var = typename VariantOf<Desc>::type;
  static constexpr std::size_t N = std::variant_size_v<Var>;

  static std::vector<std::string_view> tag_names() {
    std::vector<std::string_view> names;
    add_names(names, std::make_index_sequence<N>{});
    return names;
  }

  static bool read(const Value& v, U& out, ReadContext& ctx) {
    const auto d = json_union(Tag<U>{});
    const std::string& uname = type_name<U>();
    const Value* tag = nullptr;
    if (v.is_object()) {
      auto it = v.find(d.tag_key);
      if (it == v.end()) return ctx.fail(detail::missing_field_text(d.tag_key, uname));
      if (ctx.duplicated(v, d.tag_key)) return ctx.fail(std::string("duplicate field `") + d.tag_key + "`");
      tag = &*it;
    } else if (v.is_array()) {
      if (v.empty()) return ctx.fail(detail::missing_field_text(d.tag_key, uname));
      tag = &v[0];
    } else {
      return ctx.invalid_type(v, "a tagged " + uname);
    }
    if (!tag->is_string()) {
      ctx.invalid_type(*tag, "a variant tag string");
      if (v.is_object())
        ctx.at_key(d.tag_key);
      else
        ctx.at_index(0);
      return false;
    }
    const std::string& name = tag->get_ref<const std::string&>();
    bool found = false;
    bool ok = false;
    U tmp{};
    try_alts(v, name, tmp.*(d.ptr), ctx, found, ok, std::make_index_sequence<N>{});
    if (!found) {
      ctx.fail(detail::unknown_tag_text(name, tag_names()));
      if (v.is_object())
        ctx.at_key(d.tag_key);
      else
        ctx.at_index(0);
      return false;
    }
    if (!ok) return false;
    out = std::move(tmp);
    return true;
  }

  static void write(Writer& w, const U& u) {
    const auto d = json_union(Tag<U>{});
    std::visit(
        [&](const auto& alt) {
          using A = std::decay_t<decltype(alt)>;
          w.begin_object();
          w.key(d.tag_key);
          w.string(json_variant_tag(Tag<A>{}));
          detail::write_fields(w, alt, detail::fields_of<A>());
          w.end_object();
        },
        u.*(d.ptr));
  }

  static Value to_value(const U& u) {
    const auto d = json_union(Tag<U>{});
    Value o = Value::object();
    std::visit(
        [&](const auto& alt) {
          using A = std::decay_t<decltype(alt)>;
          detail::fields_to_value(o, alt, detail::fields_of<A>());
          o[d.tag_key] = json_variant_tag(Tag<A>{});
        },
        u.*(d.ptr));
    return o;
  }

 private:
  template <std::size_t... I>
  static void add_names(std::vector<std::string_view>& names, std::index_sequence<I...>) {
    (names.push_back(json_variant_tag(Tag<std::variant_alternative_t<I, Var>>{})), ...);
  }
  template <std::size_t... I>
  static void try_alts(const Value& v, const std::string& name, Var& var, ReadContext& ctx, bool& found,
                       bool& ok, std::index_sequence<I...>) {
    (try_alt<I>(v, name, var, ctx, found, ok), ...);
  }
  template <std::size_t I>
  static void try_alt(const Value& v, const std::string& name, Var& var, ReadContext& ctx, bool& found,
                      bool& ok) {
    using A = std::variant_alternative_t<I, Var>;
    static_assert(HasVariantTag<A>, "each alternative of a tagged union declares json_variant_tag");
    if (found || name != std::string_view(json_variant_tag(Tag<A>{}))) return;
    found = true;
    A alt{};
    const std::string& aname = type_name<A>();
    if (v.is_object()) {
      ok = detail::read_fields_object(v, alt, ctx, detail::fields_of<A>(), aname);
    } else {
      ok = detail::read_fields_array(v, 1, alt, ctx, detail::fields_of<A>(), aname);
    }
    if (ok) var.template emplace<I>(std::move(alt));
  }
};

// ----- reading from text -----

template <class T>
Result<T> read(std::string_view text, const ReadOptions& options) {
  detail::DuplicateTablePtr dups;
  auto parsed = detail::parse_for_read(text, options, dups);
  if (!parsed.ok()) return make_error(parsed.error());
  T out{};
  ReadContext ctx(dups.get());
  if (!Codec<T>::read(*parsed, out, ctx)) return make_error(detail::locate_failure(text, options, ctx));
  return out;
}

}  // namespace quarro::json
