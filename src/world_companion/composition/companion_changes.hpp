// What a composition does to the companion book, chapter by chapter, as the author reviews it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "model/story/story.hpp"

namespace sorvel::companion {

// `kind` is "added", "replaced", "removed", "kept" or "keptDeleted".
struct CompanionChange {
  std::string kind;
  std::string title;
  std::optional<model::Section> before;             // the chapter as it is in the book now
  std::optional<model::Section> after;              // the chapter as the composition makes it
  std::map<std::string, std::string> after_images;  // asset id -> PNG data URL
};
// {"kind","title","before","after","afterImages"}: a chapter in its book.json form or null, the
// pictures as an object in ascending asset id order.
SORVEL_JSON_RECORD(CompanionChange);

}  // namespace sorvel::companion
