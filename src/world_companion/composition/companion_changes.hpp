// What a composition does to the companion book, chapter by chapter, as the author reviews it.
#pragma once

#include <map>
#include <optional>
#include <string>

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

// {"kind","title","before","after","afterImages"} as compact JSON appended to `out`: a chapter in
// its book.json form or null, the pictures as an object in ascending asset id order.
void write_companion_change(const CompanionChange& change, std::string& out);

// The pictures map as a JSON object, keys in ascending order.
void write_data_urls(const std::map<std::string, std::string>& urls, std::string& out);

}  // namespace sorvel::companion
