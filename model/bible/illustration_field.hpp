// The compact text entry of a section's picture.
#pragma once

#include <string>

#include "model/bible/bible.hpp"

namespace sorvel::model {

// Appends the key `illustration` and `picture` (keys in the wire's order, `branchLabel` left out
// when none) to the JSON object `object` being written, after a comma when it holds an entry.
void write_illustration_field(std::string& object, const BibleIllustration& picture);

}  // namespace sorvel::model
