/*
 * Keeps JSON objects as sorted vectors of members and JSON values as a tagged union whose payload
 * is built and destroyed by hand. Object's makers establish the key order and uniqueness, and its
 * lookups and changes are binary searches that rely on them. In Value, kind_ tells which union
 * member is alive, so copying, moving and assigning go through copy_from, move_from and destroy,
 * which keep the two in step. Lookups through a Value answer null, not a failure, when the key,
 * the index or the kind does not fit.
 */
#include "json/value.hpp"

#include <algorithm>
#include <cassert>
#include <new>

namespace sorvel::json {

namespace {
bool key_less(const Member& m, std::string_view key) { return std::string_view(m.first) < key; }
}  // namespace

Object::Object(std::initializer_list<Member> members) : Object(from_members(std::vector<Member>(members))) {}

Object::Object(const Object& other) : members_(other.members_) {
  if (other.repeated_) repeated_ = std::make_unique<std::vector<std::string>>(*other.repeated_);
}

Object& Object::operator=(const Object& other) {
  if (this != &other) {
    members_ = other.members_;
    repeated_ = other.repeated_ ? std::make_unique<std::vector<std::string>>(*other.repeated_) : nullptr;
  }
  return *this;
}

bool Object::key_was_repeated(std::string_view key) const {
  if (!repeated_) return false;
  // The search needs repeated_ in byte order, which holds because collapse gathers these keys from
  // members it has already sorted.
  return std::binary_search(repeated_->begin(), repeated_->end(), key,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

Object Object::from_members(std::vector<Member> members) { return collapse(std::move(members), false); }

Object Object::from_sorted_members(std::vector<Member> members) {
  // adjacent_find looks for neighbours that are not strictly ascending, so an equal pair fails as
  // well as a misplaced one. Where assert is compiled out nothing checks this, and find may then
  // miss keys of a wrongly ordered vector.
  assert(std::adjacent_find(members.begin(), members.end(), [](const Member& a, const Member& b) {
           return !(a.first < b.first);
         }) == members.end());
  Object o;
  o.members_ = std::move(members);
  return o;
}

Object Object::from_parsed_members(std::vector<Member> members) { return collapse(std::move(members), true); }

Object Object::collapse(std::vector<Member> members, bool remember_repeats) {
  auto less = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (members.size() <= 24) {
    // Small objects: a stable insertion sort, without the temporary buffer of stable_sort.
    for (std::size_t i = 1; i < members.size(); ++i) {
      if (!less(members[i], members[i - 1])) continue;
      Member m = std::move(members[i]);
      std::size_t j = i;
      // The strict comparison stops at an equal key, so repeated keys stay in the order given;
      // keeping the last value below depends on that.
      while (j > 0 && less(m, members[j - 1])) {
        members[j] = std::move(members[j - 1]);
        --j;
      }
      members[j] = std::move(m);
    }
  } else {
    std::stable_sort(members.begin(), members.end(), less);
  }
  bool unique = true;
  for (std::size_t i = 1; i < members.size() && unique; ++i)
    unique = members[i - 1].first != members[i].first;
  if (unique) {
    Object o;
    o.members_ = std::move(members);
    return o;
  }
  // Keep the last of each run of equal keys.
  std::vector<Member> out;
  out.reserve(members.size());
  std::vector<std::string> repeated;
  for (auto& m : members) {
    // With a=1, b=2, a=3 the sorted members are a=1, a=3, b=2: the second a overwrites the value
    // in out.back(), giving a=3, b=2, and "a" enters repeated. A third a would not be entered
    // again, since repeated.back() already equals it.
    if (!out.empty() && out.back().first == m.first) {
      if (remember_repeats && (repeated.empty() || repeated.back() != m.first)) repeated.push_back(m.first);
      out.back().second = std::move(m.second);
    } else {
      out.push_back(std::move(m));
    }
  }
  Object o;
  o.members_ = std::move(out);
  // Stays null when nothing was repeated, because has_repeated_keys tests just the pointer.
  if (!repeated.empty()) o.repeated_ = std::make_unique<std::vector<std::string>>(std::move(repeated));
  return o;
}

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->first == key) return &it->second;
  return nullptr;
}

Value* Object::find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(key));
}

Value& Object::insert_or_assign(std::string key, Value value) {
  // lower_bound stops at the first key not below `key`: either the match or the place where an
  // insertion keeps the order. Inserting shifts members, so pointers and references taken earlier
  // to values of this object may no longer hold.
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), key_less);
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
    return it->second;
  }
  it = members_.insert(it, Member(std::move(key), std::move(value)));
  return it->second;
}

Value& Object::operator[](std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->first == key) return it->second;
  it = members_.insert(it, Member(std::string(key), Value()));
  return it->second;
}

bool Object::erase(std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, key_less);
  if (it != members_.end() && it->first == key) {
    members_.erase(it);
    return true;
  }
  return false;
}

// repeated_ takes no part: objects with the same members are equal whatever their texts repeated.
bool Object::operator==(const Object& other) const { return members_ == other.members_; }

Value::Value(long long v) noexcept {
  if (v < 0) {
    kind_ = Kind::Int;
    i_ = v;
  } else {
    kind_ = Kind::UInt;
    u_ = static_cast<std::uint64_t>(v);
  }
}

Value Value::raw_int(std::int64_t v) noexcept {
  Value out;
  // raw_int(5) is Int 5 and so differs from Value(5), which is UInt 5.
  out.kind_ = Kind::Int;
  out.i_ = v;
  return out;
}

Value::Value(const Value& other) : kind_(Kind::Null), u_(0) { copy_from(other); }
Value::Value(Value&& other) noexcept : kind_(Kind::Null), u_(0) { move_from(std::move(other)); }

Value& Value::operator=(const Value& other) {
  if (this != &other) {
    // The copy is made before anything is destroyed: if it throws, this value is unchanged, and
    // `other` may be an element inside it.
    Value tmp(other);
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // The other value may live inside this one: move it out first.
    Value tmp;
    tmp.move_from(std::move(other));
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

void Value::destroy() noexcept {
  switch (kind_) {
    case Kind::String:
      s_.~basic_string();
      break;
    case Kind::Array:
      a_.~Array();
      break;
    case Kind::Object:
      o_.~Object();
      break;
    default:
      break;
  }
  // Null owns nothing, so a second destroy, such as the destructor's after a move, has nothing to
  // release.
  kind_ = Kind::Null;
  u_ = 0;
}

void Value::copy_from(const Value& other) {
  switch (other.kind_) {
    case Kind::String:
      new (&s_) std::string(other.s_);
      break;
    case Kind::Array:
      new (&a_) Array(other.a_);
      break;
    case Kind::Object:
      new (&o_) Object(other.o_);
      break;
    default:
      u_ = other.u_;
      break;
  }
  // Set after the payload stands, so a copy that throws leaves the kind Null and no unbuilt member
  // is destroyed later.
  kind_ = other.kind_;
}

// Expects this value to hold no string, array or object, since the payload is built without
// destroying what was there; `other` ends as Null.
void Value::move_from(Value&& other) noexcept {
  switch (other.kind_) {
    case Kind::String:
      new (&s_) std::string(std::move(other.s_));
      break;
    case Kind::Array:
      new (&a_) Array(std::move(other.a_));
      break;
    case Kind::Object:
      new (&o_) Object(std::move(other.o_));
      break;
    default:
      u_ = other.u_;
      break;
  }
  kind_ = other.kind_;
  other.destroy();
}

bool Value::as_bool() const {
  assert(kind_ == Kind::Bool);
  return b_;
}
std::uint64_t Value::as_uint() const {
  assert(kind_ == Kind::UInt || kind_ == Kind::Int);
  return kind_ == Kind::UInt ? u_ : static_cast<std::uint64_t>(i_);
}
std::int64_t Value::as_int() const {
  assert(kind_ == Kind::UInt || kind_ == Kind::Int);
  return kind_ == Kind::Int ? i_ : static_cast<std::int64_t>(u_);
}
double Value::as_double() const {
  switch (kind_) {
    case Kind::UInt:
      return static_cast<double>(u_);
    case Kind::Int:
      return static_cast<double>(i_);
    case Kind::Float:
      return f_;
    default:
      assert(false);
      return 0.0;
  }
}
const std::string& Value::as_string() const {
  assert(kind_ == Kind::String);
  return s_;
}
std::string& Value::as_string() {
  assert(kind_ == Kind::String);
  return s_;
}
const Array& Value::as_array() const {
  assert(kind_ == Kind::Array);
  return a_;
}
Array& Value::as_array() {
  assert(kind_ == Kind::Array);
  return a_;
}
const Object& Value::as_object() const {
  assert(kind_ == Kind::Object);
  return o_;
}
Object& Value::as_object() {
  assert(kind_ == Kind::Object);
  return o_;
}

const Value& null_value() {
  static const Value null;
  return null;
}

const Value* Value::find(std::string_view key) const {
  return kind_ == Kind::Object ? o_.find(key) : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  const Value* v = find(key);
  // A missing key gives a null whose own lookups give null again, so v["a"]["b"] needs no check in
  // between; find is the way to tell a missing key from a stored null.
  return v ? *v : null_value();
}

const Value& Value::operator[](std::size_t index) const {
  if (kind_ == Kind::Array && index < a_.size()) return a_[index];
  return null_value();
}

std::size_t Value::size() const {
  if (kind_ == Kind::Array) return a_.size();
  if (kind_ == Kind::Object) return o_.size();
  return 0;
}

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return b_ == other.b_;
    case Kind::UInt:
      return u_ == other.u_;
    case Kind::Int:
      return i_ == other.i_;
    case Kind::Float:
      return f_ == other.f_;
    case Kind::String:
      return s_ == other.s_;
    case Kind::Array:
      return a_ == other.a_;
    case Kind::Object:
      return o_ == other.o_;
  }
  return false;
}

}  // namespace sorvel::json
