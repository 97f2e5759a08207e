// The manuscripts that use a World as the ordering and lookup rules see them: owner, path and the
// entry id of each World reference (a text run's `worldRef` mark, kept as exact text).
#pragma once

#include <vector>

#include "src/domain/world/operations/ordering.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace sorvel::persistence {

std::vector<domain::OwningManuscript> owning_manuscripts(const std::vector<OwnerManuscript>& manuscripts);

// Owner and path only, in the same order, for the lookups that need no links.
std::vector<domain::OwningManuscript> owning_manuscript_places(const std::vector<OwnerManuscript>& manuscripts);

}  // namespace sorvel::persistence
