// Whether a manuscript that uses a World still points at some of its entries: a World reference
// is a text run's `worldRef` mark, compared with the ids as exact text.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace sorvel::persistence {

bool manuscripts_link_to_any(const std::vector<OwnerManuscript>& manuscripts, const std::set<std::string>& ids);

}  // namespace sorvel::persistence
