// A book title from the name of an imported file: the copy, version and draft markers that
// authors and file managers add at the end are taken off ("My Novel (copy)" gives "My Novel",
// "Manuscript_final_v3" gives "Manuscript").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sorvel::importers {

// The name given without its extension; empty only when the name is empty or white space.
std::string title_from_filename(std::string_view name);

// The parts before and after the last space, "-", "." or "_"; none without one, or when
// nothing follows it.
std::optional<std::pair<std::string_view, std::string_view>> split_at_last_separator(std::string_view text);

// The candidate without trailing separators; none when that leaves one character or less, or
// only articles.
std::optional<std::string> meaningful_title_part(std::string_view candidate);

}  // namespace sorvel::importers
