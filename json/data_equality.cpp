/*
 * Compares two JSON values recursively, with numbers matched by value across their signed,
 * unsigned and floating forms. Arrays and objects are walked in step and stop at the first
 * difference; a number pair with an integer in it is reduced to sign and magnitude, so no integer
 * is rounded through a double.
 */
#include "json/data_equality.hpp"

#include <cmath>
#include <cstdint>

namespace sorvel::json {
namespace {

// A whole number held exactly: its sign and magnitude.
struct Whole {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

bool whole_of(const Value& v, Whole& out) {
  switch (v.kind()) {
    case Kind::UInt:
      out = {false, v.as_uint()};
      return true;
    case Kind::Int: {
      const std::int64_t i = v.as_int();
      // Negating after the cast to unsigned keeps the lowest int64 defined: -2^63 gives magnitude
      // 2^63, which a signed negation could not hold.
      out = {i < 0, i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i)};
      return true;
    }
    case Kind::Float: {
      const double f = v.as_double();
      // 2^64: beyond it no integer form can hold the value.
      if (!std::isfinite(f) || std::trunc(f) != f || std::fabs(f) >= 18446744073709551616.0) return false;
      out = {f < 0, static_cast<std::uint64_t>(std::fabs(f))};
      if (out.magnitude == 0) out.negative = false;  // -0.0 is 0
      return true;
    }
    default:
      return false;
  }
}

bool same_number(const Value& a, const Value& b) {
  // Two floats skip the whole-number form, which would refuse 0.5 or 1e300 even against
  // themselves.
  if (a.kind() == Kind::Float && b.kind() == Kind::Float) return a.as_double() == b.as_double();
  Whole x, y;
  // With an integer on one side, a fraction can't match: 11.5 against 11 ends here, while 11.0
  // becomes magnitude 11 and matches.
  if (!whole_of(a, x) || !whole_of(b, y)) return false;
  return x.negative == y.negative && x.magnitude == y.magnitude;
}

}  // namespace

bool same_data(const Value& a, const Value& b) {
  // Must precede the kind check, which would tell 11 from 11.0.
  if (a.is_number() && b.is_number()) return same_number(a, b);
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Array: {
      const Array& x = a.as_array();
      const Array& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!same_data(x[i], y[i])) return false;
      }
      return true;
    }
    case Kind::Object: {
      // Members are kept in byte order of their keys, each key once.
      const Object& x = a.as_object();
      const Object& y = b.as_object();
      if (x.size() != y.size()) return false;
      // Equal sizes, checked above, keep j valid while only i is tested.
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
        if (i->first != j->first || !same_data(i->second, j->second)) return false;
      }
      return true;
    }
    default:
      return a == b;
  }
}

}  // namespace sorvel::json
