// The author's library of saved style profiles, `style_library.json` in the application's local
// data folder: designs kept apart from any book, to be applied to the next one.
#pragma once

#include <cstdint>
#include <vector>

#include "json/record.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

inline constexpr std::uint32_t kStyleLibraryVersion = 1;

struct StyleLibrary {
  std::uint32_t version = kStyleLibraryVersion;
  std::vector<StyleProfile> profiles;  // in the order they were first saved
  bool operator==(const StyleLibrary&) const = default;
};
SORVEL_JSON_RECORD(StyleLibrary);

}  // namespace sorvel::model
