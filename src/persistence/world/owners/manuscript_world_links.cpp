#include "src/persistence/world/owners/manuscript_world_links.hpp"

#include "src/persistence/world/entry_changes/manuscript_entry_references.hpp"

namespace sorvel::persistence {

bool manuscripts_link_to_any(const std::vector<OwnerManuscript>& manuscripts, const std::set<std::string>& ids) {
  for (const OwnerManuscript& manuscript : manuscripts)
    for (const ManuscriptEntryReference& reference : find_manuscript_entry_references(manuscript.value))
      if (ids.contains(reference.entry_id)) return true;
  return false;
}

}  // namespace sorvel::persistence
