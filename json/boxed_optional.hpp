// An optional held on the heap: one pointer wide, set or not. A record with many members that
// are rarely set (a text run's dozen optional texts, a story block's captions and styles) costs
// little while they are absent, and a choice of such records (a story block) is only as large
// as its largest member list of pointers. Used as std::optional is; read and written by the
// record tables as an optional.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace sorvel::json {

template <class T>
class BoxedOptional;

namespace detail {
template <class U>
struct is_std_optional : std::false_type {};
template <class U>
struct is_std_optional<std::optional<U>> : std::true_type {};
template <class U>
struct is_boxed_optional : std::false_type {};
template <class U>
struct is_boxed_optional<BoxedOptional<U>> : std::true_type {};
// A value (not an optional of any kind, not nullopt) that a T can be made from.
template <class T, class U>
concept boxable_value = std::is_constructible_v<T, U> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                        !std::is_same_v<std::remove_cvref_t<U>, std::in_place_t> &&
                        !is_std_optional<std::remove_cvref_t<U>>::value &&
                        !is_boxed_optional<std::remove_cvref_t<U>>::value;
}  // namespace detail

template <class T>
class BoxedOptional {
 public:
  using value_type = T;

  constexpr BoxedOptional() noexcept = default;
  constexpr BoxedOptional(std::nullopt_t) noexcept {}
  BoxedOptional(const BoxedOptional& other) : p_(other.p_ ? new T(*other.p_) : nullptr) {}
  BoxedOptional(BoxedOptional&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U = T>
    requires detail::boxable_value<T, U>
  BoxedOptional(U&& value) : p_(new T(std::forward<U>(value))) {}
  template <class... A>
  explicit BoxedOptional(std::in_place_t, A&&... args) : p_(new T(std::forward<A>(args)...)) {}
  // Templates, so that `= {}` still means "absent" without ambiguity.
  template <class U>
    requires std::is_same_v<U, T>
  BoxedOptional(const std::optional<U>& other) : p_(other ? new T(*other) : nullptr) {}
  template <class U>
    requires std::is_same_v<U, T>
  BoxedOptional(std::optional<U>&& other) : p_(other ? new T(std::move(*other)) : nullptr) {}
  ~BoxedOptional() { delete p_; }

  BoxedOptional& operator=(const BoxedOptional& other) {
    if (this != &other) {
      if (other.p_) {
        assign(*other.p_);
      } else {
        reset();
      }
    }
    return *this;
  }
  BoxedOptional& operator=(BoxedOptional&& other) noexcept {
    if (this != &other) {
      delete p_;
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  BoxedOptional& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  template <class U = T>
    requires detail::boxable_value<T, U> && std::is_assignable_v<T&, U>
  BoxedOptional& operator=(U&& value) {
    assign(std::forward<U>(value));
    return *this;
  }
  template <class U>
    requires std::is_same_v<U, T>
  BoxedOptional& operator=(const std::optional<U>& other) {
    if (other) {
      assign(*other);
    } else {
      reset();
    }
    return *this;
  }
  template <class U>
    requires std::is_same_v<U, T>
  BoxedOptional& operator=(std::optional<U>&& other) {
    if (other) {
      assign(std::move(*other));
    } else {
      reset();
    }
    return *this;
  }

  // Where a plain std::optional is wanted.
  operator std::optional<T>() const& { return p_ ? std::optional<T>(*p_) : std::nullopt; }
  operator std::optional<T>() && { return p_ ? std::optional<T>(std::move(*p_)) : std::nullopt; }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  T& operator*() & { return *p_; }
  const T& operator*() const& { return *p_; }
  T&& operator*() && { return std::move(*p_); }
  T* operator->() { return p_; }
  const T* operator->() const { return p_; }
  T& value() & { return p_ ? *p_ : throw std::bad_optional_access(); }
  const T& value() const& { return p_ ? *p_ : throw std::bad_optional_access(); }
  T&& value() && { return p_ ? std::move(*p_) : throw std::bad_optional_access(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    return p_ ? std::move(*p_) : static_cast<T>(std::forward<U>(fallback));
  }

  template <class... A>
  T& emplace(A&&... args) {
    T* made = new T(std::forward<A>(args)...);
    delete p_;
    p_ = made;
    return *p_;
  }
  void reset() noexcept {
    delete p_;
    p_ = nullptr;
  }
  void swap(BoxedOptional& other) noexcept { std::swap(p_, other.p_); }

  friend bool operator==(const BoxedOptional& a, const BoxedOptional& b) {
    return a.p_ ? (b.p_ && *a.p_ == *b.p_) : !b.p_;
  }
  friend bool operator==(const BoxedOptional& a, std::nullopt_t) noexcept { return !a.p_; }
  template <class U>
  friend bool operator==(const BoxedOptional& a, const std::optional<U>& b) {
    return a.p_ ? (b && *a.p_ == *b) : !b;
  }
  template <class U>
    requires(!detail::is_std_optional<U>::value && !detail::is_boxed_optional<U>::value &&
             !std::is_same_v<U, std::nullopt_t>)
  friend bool operator==(const BoxedOptional& a, const U& value) {
    return a.p_ && *a.p_ == value;
  }
  // Written value first, `std::optional<T> == BoxedOptional` would take std::optional's own
  // comparison with a value, which calls two absent optionals different; write the boxed side
  // first instead.
  template <class U>
    requires std::is_same_v<U, T>
  friend bool operator==(const U& value, const BoxedOptional& a) = delete;

 private:
  template <class U>
  void assign(U&& value) {
    if (p_) {
      *p_ = std::forward<U>(value);
    } else {
      p_ = new T(std::forward<U>(value));
    }
  }

  T* p_ = nullptr;
};

}  // namespace sorvel::json
