/*
 * Failure travels as an ordinary return value here. make_error wraps a text in Error, which
 * converts implicitly to a failed Result or Status, so a function can return a plain value or
 * make_error(...) alike. Callers test ok() first: value() on a failed Result throws
 * std::bad_variant_access, and so does error() on a successful one.
 */
#pragma once
// Errors are values: an operation returns its result or a Chinese error text.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quarro {

struct Error {
  std::string text;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e.text)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const std::string& error() const { return std::get<1>(v_); }

 private:
  // Index 0 is success and 1 failure. Selecting by index instead of type keeps Result<std::string>
  // unambiguous.
  std::variant<T, std::string> v_;
};

// The result of an operation that returns nothing but may fail.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error e) : err_(std::move(e.text)) {}
  static Status success() { return Status(); }
  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Call only when ok() is false: the optional is dereferenced without a check.
  const std::string& error() const { return *err_; }

 private:
  std::optional<std::string> err_;
};

}  // namespace quarro
