// Result<T>: a value or an error text, the currency across module boundaries.
// Errors are the system's own sentences, so the error side is plain text.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sorvel {

struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

// Holds either a value (index 0) or an error (index 1). The implicit constructors let a function
// return either directly. Asking for the side not held throws std::bad_variant_access, so check
// `ok()` first.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_).message; }
  // Moves the message out, so it must be called on an rvalue, as in `std::move(r).take_error()`.
  Error take_error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// Default construction means success, which is what `return {};` gives. Here `error()` on success
// is an empty string and does not throw.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }
  Error take_error() && { return Error{std::move(error_)}; }

 private:
  std::string error_;
  // A flag of its own, so that an error with an empty message still counts as failure.
  bool failed_ = false;
};

}  // namespace sorvel
