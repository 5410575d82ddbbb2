#pragma once
// A fallible step's outcome: a value or an error, its text with the refusal
// a page tells it apart by.
#include "core/refusal.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velbrook {

// How far a delivery of several items came before it stopped.
struct ItemsSent {
  std::size_t sent = 0;
  std::size_t total = 0;
};

struct Error {
  std::string message;
  Refusal refusal = Refusal::Failed;
  // What the log may keep, when the message quotes a value a page sent or
  // the log needs more than the user (none: all of it).
  std::optional<std::string> logged;
  // A delivery that stopped after some of its items went (none: nothing went).
  std::optional<ItemsSent> items;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const std::string& error() const { return failure().message; }
  // The error as a whole, to pass it on with its refusal.
  const Error& failure() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_->message; }
  const Error& failure() const { return *error_; }

 private:
  std::optional<Error> error_;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }
inline Error fail(Refusal refusal, std::string message) { return Error{std::move(message), refusal}; }

}  // namespace velbrook
