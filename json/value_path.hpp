// Where a value lies inside a parsed JSON value: the root, an element of an array or a member of
// an object. A walk over a parsed value hands each reader the path of its value, so that the keys
// the reader skips are reported where they stand in the whole value.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::json {

class ValuePath {
 public:
  static ValuePath root() { return ValuePath(); }
  // The path of element `index` (from 0) of the array at this path.
  ValuePath element(std::size_t index) const;
  // The path of member `key` of the object at this path.
  ValuePath member(std::string_view key) const;
  // The JSON Pointer: "" for the root, "/entities/2", "/a~1b~0c".
  std::string text() const;
  // The steps from the root, for an unknown-key sink.
  std::span<const PathSegment> segments() const { return segments_; }

  ValuePath() = default;
  ValuePath(const ValuePath& other) { *this = other; }
  ValuePath& operator=(const ValuePath& other);

 private:
  void append_key(std::string_view key);
  // The keys are owned here; the steps view them.
  std::vector<std::string> keys_;
  std::vector<PathSegment> segments_;
};

// A sink that reports every skipped key under `path`: the path a reader's own value has inside
// the value that the walk started from.
class UnknownKeysUnder final : public UnknownKeySink {
 public:
  UnknownKeysUnder(const ValuePath& path, UnknownKeySink& to) : path_(path), to_(to) {}
  void unknown_key(std::span<const PathSegment> path) override;

 private:
  const ValuePath& path_;
  UnknownKeySink& to_;
};

// `in`, the value at `path`, read as `T` with every key that a record skips reported under
// `path` to `unsupported_field_paths`.
template <class T>
Result<T> read_value_at(const Value& in, const ValuePath& path, UnknownKeySink& unsupported_field_paths) {
  UnknownKeysUnder under(path, unsupported_field_paths);
  ReadOptions options;
  options.unknown_keys = &under;
  return read_value<T>(in, options);
}

}  // namespace sorvel::json
