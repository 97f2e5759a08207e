// Synthetic ids of Wiki layouts, which carry none of their own.
#include "json/text.hpp"
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {

using json::Value;

Result<void> assign_wiki_page_ids(Value& world) {
  if (!world.is_object() && !world.is_array()) {
    return make_error("Cannot compare Wiki layouts in an invalid World: " +
                      json::invalid_type_message(world, "struct World"));
  }
  if (!world.is_object()) return {};
  auto& members = world.as_object();
  Value pages = json::Array{};
  if (const Value* stored = members.find("wikiPages"); stored && stored->is_array()) pages = *stored;
  for (Value& page : pages.as_array()) {
    if (!page.is_object()) continue;
    auto& layout = page.as_object();
    const Value* entry = layout.find("entryId");
    if (entry && entry->is_string()) {
      layout.insert_or_assign("id", Value("wiki-entry:" + entry->as_string()));
    } else {
      layout.insert_or_assign("id", Value("wiki-landing"));
      layout.erase("entryId");
    }
  }
  members.insert_or_assign("wikiPages", std::move(pages));
  return {};
}

void strip_wiki_page_ids(Value& world) {
  if (!world.is_object()) return;
  auto& members = world.as_object();
  Value* pages = members.find("wikiPages");
  if (!pages || !pages->is_array()) return;
  if (pages->as_array().empty()) {
    members.erase("wikiPages");
    return;
  }
  for (Value& page : pages->as_array()) {
    if (page.is_object()) page.as_object().erase("id");
  }
}

}  // namespace sorvel::domain
