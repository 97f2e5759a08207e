// The order of sources in a bibliography.
#pragma once

#include <string>
#include <string_view>

#include "model/apparatus/apparatus.hpp"

namespace sorvel::domain::references {

// The lower-cased name of the first author (else editor), or the title without a leading
// article "a ", "an " or "the ".
std::string source_sort_key(const model::Source& source);

// By sort key, then by id, byte by byte.
bool source_sorts_before(const model::Source& a, const model::Source& b);
// The same order over keys already made (a caller sorting many sources makes each key once).
bool source_keys_before(std::string_view key_a, std::string_view id_a, std::string_view key_b,
                        std::string_view id_b);

}  // namespace sorvel::domain::references
