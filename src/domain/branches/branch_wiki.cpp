// Synthetic ids of Wiki layouts, which carry none of their own.
#include <algorithm>

#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {

using json::Value;

namespace {

// Ties each Wiki layout to a stable id and finds the references in layouts that a World does not
// satisfy. One id function serves both halves, so the id written into the raw JSON for comparison
// also names the layout in the dependency keys. Assigning and stripping are a pair that edits raw
// JSON in place, while the dependency search reads an already typed World and changes nothing.
std::string page_id_of(const model::WikiPageLayout& layout) {
  return layout.entry_id ? "wiki-entry:" + *layout.entry_id : std::string("wiki-landing");
}

}  // namespace

// The typed list decides the ids and the raw array receives them, paired by position. The work
// happens on a copy of the array, which replaces the member at the end.
Result<void> assign_wiki_page_ids(Value& world) {
  // The layouts are read as the World reader reads them, so that an id is only ever given to a
  // layout the World really holds.
  auto typed = model::deserialize_world_value_ref(world);
  if (!typed) return make_error("Cannot compare Wiki layouts in an invalid World: " + typed.error());
  if (!world.is_object()) return {};
  auto& members = world.as_object();
  // An object World whose `wikiPages` is missing or not an array still ends up with an empty one,
  // so both cases look alike in a comparison.
  Value pages = json::Array{};
  if (const Value* stored = members.find("wikiPages"); stored && stored->is_array()) pages = *stored;
  auto& elements = pages.as_array();
  const std::size_t count = std::min(typed->wiki_pages.size(), elements.size());
  for (std::size_t i = 0; i < count; ++i) {
    // A layout stored in the positional form has no member to take an id.
    if (!elements[i].is_object()) continue;
    auto& layout = elements[i].as_object();
    const model::WikiPageLayout& read = typed->wiki_pages[i];
    layout.insert_or_assign("id", Value(page_id_of(read)));
    // The reader found no entry for this layout, so a stored `entryId` member must not survive and
    // count as a difference.
    if (!read.entry_id) layout.erase("entryId");
  }
  members.insert_or_assign("wikiPages", std::move(pages));
  return {};
}

void strip_wiki_page_ids(Value& world) {
  if (!world.is_object()) return;
  auto& members = world.as_object();
  Value* pages = members.find("wikiPages");
  if (!pages || !pages->is_array()) return;
  // Removes the empty array that assigning may have added; a stored empty array goes the same way.
  if (pages->as_array().empty()) {
    members.erase("wikiPages");
    return;
  }
  for (Value& page : pages->as_array()) {
    if (page.is_object()) page.as_object().erase("id");
  }
}

}  // namespace sorvel::domain

namespace sorvel::domain {

namespace {

template <typename Item>
std::size_t count_with_id(const std::vector<Item>& items, const std::string& id) {
  return static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; }));
}

// The pointer leads into `items`, so it holds only while that vector stays unchanged.
template <typename Item>
const Item* first_with_id(const std::vector<Item>& items, const std::string& id) {
  auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  return found == items.end() ? nullptr : &*found;
}

// The images a block shows: the picture of an image block, a map's picture and its visible
// layers, a Canvas's image cards and picture ground.
std::vector<std::string> block_images(const model::World& world, const model::WikiPageBlock& block) {
  std::vector<std::string> images;
  if (block.kind == "image") {
    images.push_back(block.source_id);
  } else if (block.kind == "map") {
    if (const model::WorldMap* map = first_with_id(world.maps, block.source_id)) {
      images.push_back(map->image);
      for (const model::MapLayer& layer : map->layers) {
        // A layer without an opacity counts as visible. With opacity 0 it is skipped, with 0.5 its
        // image is needed.
        if (layer.hidden || (layer.opacity && !(*layer.opacity > 0)) || !layer.image) continue;
        images.push_back(*layer.image);
      }
    }
  } else if (block.kind == "canvas") {
    if (const model::WorldBoard* board = first_with_id(world.boards, block.source_id)) {
      for (const model::WorldBoardNode& node : board->nodes) {
        if (node.kind == model::WorldBoardNodeKind::image) images.push_back(node.image);
      }
      if (board->ground && board->ground->kind == "image") images.push_back(board->ground->image);
    }
  }
  return images;
}

}  // namespace

std::map<WikiDependencyKey, std::string> collect_wiki_dependencies(const model::World& world,
                                                                   const WikiFileKeys& files) {
  std::map<WikiDependencyKey, std::string> found;
  // The pair is the map key, so a requirement that one block names twice yields one entry.
  auto record = [&](std::string dependent, const std::string& kind, const std::string& required,
                    const std::string& label) {
    found[{std::move(dependent), kind + ":" + required}] =
        "Select the required Wiki " + kind +
        " together with its reference, or remove the reference: " + required + " (" + label + ")";
  };
  for (const model::WikiPageLayout& layout : world.wiki_pages) {
    const std::string page_id = page_id_of(layout);
    std::string label = "Wiki landing page";
    if (layout.entry_id) {
      const std::string& entry_id = *layout.entry_id;
      const model::WorldEntity* named = first_with_id(world.entities, entry_id);
      label = named ? named->name : entry_id;
      // Exactly one match is demanded: a missing entry gives 0, a duplicated id gives 2, and both
      // are recorded. The blocks of such a layout are then not examined.
      if (count_with_id(world.entities, entry_id) != 1) {
        record("wiki/" + page_id, "entry", entry_id, label);
        continue;
      }
    }
    for (const model::WikiPageBlock& block : layout.blocks) {
      // Block 'b1' of the layout for entry 'e1' becomes ["wiki-entry:e1","b1"], whereas a layout's
      // own entry is recorded under "wiki/wiki-entry:e1".
      const std::string dependent = json::write_compact(Value(json::Array{Value(page_id), Value(block.id)}));
      auto require = [&](const auto& collection, const char* requirement, const std::string& id) {
        if (!id.empty() && count_with_id(collection, id) != 1) record(dependent, requirement, id, label);
      };
      if (block.kind == "map") require(world.maps, "map", block.source_id);
      if (block.kind == "canvas") require(world.boards, "Canvas", block.source_id);
      if (block.kind == "lineage") require(world.entities, "entry", block.source_id);
      if (block.kind == "timeline") require(world.tracks, "timeline track", block.source_id);
      if (block.kind == "featured") {
        for (const std::string& id : block.entry_ids) require(world.entities, "entry", id);
      }
      // If the map or Canvas itself is missing, this list is empty and only the requirement
      // recorded above remains.
      for (const std::string& image : block_images(world, block)) {
        if (!image.empty() && !files.count({"world", "world/" + image})) record(dependent, "image", image, label);
      }
    }
  }
  return found;
}

}  // namespace sorvel::domain
