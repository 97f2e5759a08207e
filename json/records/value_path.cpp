// Paths of values inside a parsed JSON value.
#include "json/value_path.hpp"

namespace sorvel::json {

// Copied segments would view the other path's `keys_`, so each key is appended anew. The
// self-check matters because clearing would destroy the source.
ValuePath& ValuePath::operator=(const ValuePath& other) {
  if (this == &other) return *this;
  keys_.clear();
  segments_.clear();
  keys_.reserve(other.keys_.size());
  segments_.reserve(other.segments_.size());
  for (const PathSegment& step : other.segments_) {
    if (step.is_index) {
      segments_.push_back(step);
    } else {
      append_key(step.key);
    }
  }
  return *this;
}

void ValuePath::append_key(std::string_view key) {
  keys_.emplace_back(key);
  segments_.push_back(PathSegment{});
  // Rebuild the views: the texts may have moved when `keys_` grew.
  std::size_t k = 0;
  for (PathSegment& step : segments_) {
    // Key segments match `keys_` in order, index segments being skipped: for a, [2], b the third
    // segment views `keys_[1]`.
    if (!step.is_index) step.key = keys_[k++];
  }
}

ValuePath ValuePath::element(std::size_t index) const {
  ValuePath out(*this);
  out.segments_.push_back(PathSegment{{}, index, true});
  return out;
}

ValuePath ValuePath::member(std::string_view key) const {
  ValuePath out(*this);
  out.append_key(key);
  return out;
}

std::string ValuePath::text() const { return unknown_key_pointer(segments_); }

void UnknownKeysUnder::unknown_key(std::span<const PathSegment> path) {
  // Joins the base path and the reported one. The list is local, so the receiver's span is valid
  // only during the call.
  std::vector<PathSegment> full;
  full.reserve(path_.segments().size() + path.size());
  full.insert(full.end(), path_.segments().begin(), path_.segments().end());
  full.insert(full.end(), path.begin(), path.end());
  to_.unknown_key(full);
}

}  // namespace sorvel::json
