// The `member.json` record of a series member's cloud backup, filled from the registry.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/series/member.hpp"
#include "model/series/series.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::persistence {

// The first series (registry order) whose books hold the project folder gives the record: its
// identity parsed as a UUID and written in canonical lower-case hyphenated text ("Invalid series
// identity" when it is not one), its name, and the book's position, blurb and link. None when no
// series holds the book.
Result<std::optional<model::Member>> member_record_for_book(const std::vector<model::Series>& registry,
                                                            std::string_view project_folder);

}  // namespace sorvel::persistence
