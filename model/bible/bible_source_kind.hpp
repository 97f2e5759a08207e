// The reader of a bible source's `kind` by its name, which every reader of `BibleSource` uses.
#pragma once

#include <string_view>

#include "json/result.hpp"
#include "model/bible/bible.hpp"

namespace sorvel::model {

// The kind named exactly (case counts) "entry", "system", "chronology", "relation", "map",
// "board" or "scene"; any other text fails with the JSON reader's unknown-variant error.
Result<BibleSourceKind> bible_source_kind_from_name(std::string_view name);

}  // namespace sorvel::model
