// The order of sources in a bibliography.
#pragma once

#include <string>

#include "model/apparatus/apparatus.hpp"

namespace sorvel::domain::references {

// The lower-cased name of the first author (else editor), or the title without a leading
// article "a ", "an " or "the ".
std::string source_sort_key(const model::Source& source);

// By sort key, then by id, byte by byte.
bool source_sorts_before(const model::Source& a, const model::Source& b);

}  // namespace sorvel::domain::references
