// The skipped keys of one element of a list, passed on under the element's position.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::model {

class ElementKeys final : public json::UnknownKeySink {
 public:
  ElementKeys(json::UnknownKeySink& list, std::size_t index) : list_(list), index_(index) {}
  void unknown_key(std::span<const json::PathSegment> path) override {
    std::vector<json::PathSegment> full;
    full.reserve(path.size() + 1);
    full.push_back(json::PathSegment{{}, index_, true});
    full.insert(full.end(), path.begin(), path.end());
    list_.unknown_key(full);
  }

 private:
  json::UnknownKeySink& list_;
  std::size_t index_;
};

// The elements of an array in the tracked reading, each read by `read_one` with its skipped keys
// reported under its position; the first failure fails the list.
template <class T>
Result<std::vector<T>> read_tracked_elements(const json::Value& value, json::UnknownKeySink& unknown_keys,
                                             Result<T> (*read_one)(const json::Value&,
                                                                   json::UnknownKeySink&)) {
  if (!value.is_array()) return make_error(json::invalid_type_message(value, "a sequence"));
  std::vector<T> out;
  const json::Array& elements = value.as_array();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    ElementKeys keys(unknown_keys, i);
    Result<T> one = read_one(elements[i], keys);
    if (!one) return std::move(one).take_error();
    out.push_back(std::move(one).value());
  }
  return out;
}

}  // namespace sorvel::model
