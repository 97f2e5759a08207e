// The skipped keys of one element of a list, passed on under the element's position.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "json/record.hpp"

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

}  // namespace sorvel::model
