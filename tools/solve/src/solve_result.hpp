#pragma once
// The solver library stands on its own (nothing from src/), so it carries its own small
// "value or Chinese error text" type. It reads like quarro::Result so callers treat both alike.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace quarro::solve {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f.text)) {}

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
  std::variant<T, std::string> v_;
};

// Success, or the error text of the first check that failed.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure f) : err_(std::move(f.text)) {}
  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return *err_; }

 private:
  std::optional<std::string> err_;
};

// A broken invariant of the engine's own data (a history no traversal can produce). Input can never
// cause one; the solve run catches it and ends with its text instead of taking the process down.
class EngineFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] inline void engine_fault(const std::string& text) { throw EngineFault(text); }

}  // namespace quarro::solve
