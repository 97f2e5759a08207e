// The designs the program ships: complete style profiles an author picks from before adjusting
// one. Declared once as data (`resources/designs/designs.json`), carried in the program byte for
// byte and bundled by the front end from the same file.
#pragma once

#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/style/built_in_design.hpp"

namespace sorvel::domain {

// The designs in their order of presentation. Fails only when the carried file is damaged.
Result<std::vector<model::BuiltInDesign>> built_in_designs();

// The design whose key (the profile's `builtInKey`) is `key`.
Result<model::BuiltInDesign> find_built_in_design(std::string_view key);

}  // namespace sorvel::domain
