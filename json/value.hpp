// sorvel::json::Value: a parsed JSON value.
//
// Numbers keep the form they were written in: a non-negative integer is UInt (u64), a negative
// integer Int (i64), anything else (fraction, exponent, beyond both ranges, -0) Float (f64).
// Objects hold each key once, in ascending byte order of the keys; parsing keeps the last of
// repeated keys, and a record read from the value reads that last value without complaint (only
// the text road refuses a repeated key). Parsing also remembers which keys were repeated, for the
// few readers of a wire message that refuse them themselves. Those properties are what every
// value-path reader relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::json {

enum class Kind : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;

// Members in ascending byte order of keys, each key once.
class Object {
 public:
  using iterator = std::vector<Member>::iterator;
  using const_iterator = std::vector<Member>::const_iterator;

  Object() = default;
  Object(std::initializer_list<Member> members);
  Object(const Object& other);
  Object(Object&&) noexcept = default;
  Object& operator=(const Object& other);
  Object& operator=(Object&&) noexcept = default;
  ~Object() = default;
  // Takes members in any order; a repeated key keeps its last value.
  static Object from_members(std::vector<Member> members);
  // Members already in ascending byte order of their keys, each key once (the engine's records,
  // whose key order is known beforehand): kept as given, without sorting.
  static Object from_sorted_members(std::vector<Member> members);
  // The same for members parsed from text, remembering the keys that were repeated.
  static Object from_parsed_members(std::vector<Member> members);
  // Whether parsing met `key` more than once in this object (the value kept is the last).
  bool key_was_repeated(std::string_view key) const;
  bool has_repeated_keys() const { return repeated_ != nullptr; }

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;
  iterator begin();
  iterator end();

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts or replaces, keeping the order.
  Value& insert_or_assign(std::string key, Value value);
  // The member's value; a missing key is inserted as null.
  Value& operator[](std::string_view key);
  bool erase(std::string_view key);

  bool operator==(const Object& other) const;

  // For the engine: members in the order given, possibly repeated (buffered content).
  std::vector<Member>& raw_members() { return members_; }
  const std::vector<Member>& raw_members() const { return members_; }

 private:
  static Object collapse(std::vector<Member> members, bool remember_repeats);

  std::vector<Member> members_;
  // Keys met more than once while parsing, in byte order; none for most objects.
  std::unique_ptr<std::vector<std::string>> repeated_;
};

class Value {
 public:
  Value() noexcept : kind_(Kind::Null), u_(0) {}
  Value(std::nullptr_t) noexcept : Value() {}
  Value(bool b) noexcept : kind_(Kind::Bool), b_(b) {}
  Value(int v) noexcept : Value(static_cast<long long>(v)) {}
  Value(long v) noexcept : Value(static_cast<long long>(v)) {}
  Value(long long v) noexcept;  // a non-negative value is held as UInt
  Value(unsigned v) noexcept : Value(static_cast<unsigned long long>(v)) {}
  Value(unsigned long v) noexcept : Value(static_cast<unsigned long long>(v)) {}
  Value(unsigned long long v) noexcept : kind_(Kind::UInt), u_(v) {}
  Value(double v) noexcept : kind_(Kind::Float), f_(v) {}
  explicit Value(std::string s) : kind_(Kind::String) { new (&s_) std::string(std::move(s)); }
  explicit Value(std::string_view s) : Value(std::string(s)) {}
  explicit Value(const char* s) : Value(std::string(s)) {}
  // A pointer would otherwise become a boolean.
  template <class T>
  Value(T*) = delete;
  Value(Array a) : kind_(Kind::Array) { new (&a_) Array(std::move(a)); }
  Value(Object o) : kind_(Kind::Object) { new (&o_) Object(std::move(o)); }

  static Value from_float(double v) { return Value(v); }
  static Value from_int(std::int64_t v) { return Value(static_cast<long long>(v)); }
  static Value from_uint(std::uint64_t v) { return Value(static_cast<unsigned long long>(v)); }
  // An int64 held as Int even when not negative; only the engine needs this.
  static Value raw_int(std::int64_t v) noexcept;

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;
  ~Value() { destroy(); }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::UInt || kind_ == Kind::Int || kind_ == Kind::Float; }
  bool is_integer() const { return kind_ == Kind::UInt || kind_ == Kind::Int; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // Accessors assume the kind (checked with assert in debug builds).
  bool as_bool() const;
  std::uint64_t as_uint() const;
  std::int64_t as_int() const;
  double as_double() const;  // any number, converted
  const std::string& as_string() const;
  std::string& as_string();
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Convenient lookups: null (a shared static) when missing or of another kind.
  const Value* find(std::string_view key) const;
  const Value& operator[](std::string_view key) const;
  const Value& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
  const Value& operator[](std::size_t index) const;
  const Value& operator[](int index) const {
    return (*this)[static_cast<std::size_t>(index < 0 ? -1 : index)];
  }
  std::size_t size() const;  // elements or members; 0 for other kinds

  // Same kind and content; numbers compare by form and value (-0.0 == 0.0 as doubles do).
  bool operator==(const Value& other) const;

 private:
  void destroy() noexcept;
  void copy_from(const Value& other);
  void move_from(Value&& other) noexcept;

  Kind kind_;
  union {
    bool b_;
    std::uint64_t u_;
    std::int64_t i_;
    double f_;
    std::string s_;
    Array a_;
    Object o_;
  };
};

const Value& null_value();

// Defined here, where Value is complete (clang instantiates eagerly).
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }
inline Object::iterator Object::begin() { return members_.begin(); }
inline Object::iterator Object::end() { return members_.end(); }

}  // namespace sorvel::json
