/*
 * Copies the manuscripts found by a World inspection into the smaller owner records of the domain
 * layer, one record per manuscript and in the input's order.
 */
#include "src/persistence/world/owners/manuscript_world_links.hpp"

namespace sorvel::persistence {

std::vector<domain::OwningManuscript> owning_manuscripts(const std::vector<OwnerManuscript>& manuscripts) {
  std::vector<domain::OwningManuscript> out;
  out.reserve(manuscripts.size());
  for (const OwnerManuscript& manuscript : manuscripts) {
    domain::OwningManuscript& owning = out.emplace_back();
    owning.owner = manuscript.owner;
    owning.path = manuscript.path;
    // Repeats are kept: a manuscript that refers to one entry at three places lists that id three
    // times, in the order of text_locations.
    for (const model::ManuscriptEntryReference& reference : manuscript.text_locations)
      owning.entry_links.push_back(reference.entry_id);
  }
  return out;
}

std::vector<domain::OwningManuscript> owning_manuscript_places(
    const std::vector<OwnerManuscript>& manuscripts) {
  std::vector<domain::OwningManuscript> out;
  out.reserve(manuscripts.size());
  for (const OwnerManuscript& manuscript : manuscripts)
    out.push_back({manuscript.owner, manuscript.path, {}});
  return out;
}

}  // namespace sorvel::persistence
