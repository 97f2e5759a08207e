// A design that ships with the program (`resources/designs/designs.json`): a complete style
// profile under a stable key, with the name and one-sentence summary the design screen shows.
// The front end bundles the same file, so both sides know the same designs.
#pragma once

#include <string>

#include "json/record.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {

struct BuiltInDesign {
  std::string key;  // equal to the profile's `builtInKey`
  std::string name;
  std::string summary;
  StyleProfile profile;
  bool operator==(const BuiltInDesign&) const = default;
};
SORVEL_JSON_RECORD(BuiltInDesign);

}  // namespace sorvel::model
