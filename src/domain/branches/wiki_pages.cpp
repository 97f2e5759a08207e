// Synthetic ids of Wiki layouts, which carry none of their own.
#include <algorithm>

#include "json/text.hpp"
#include "model/world/boards/board_records.hpp"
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

namespace sorvel::domain {

namespace {

const Value* member(const Value& object, std::string_view key) {
  return object.is_object() ? object.as_object().find(key) : nullptr;
}

std::string text_member(const Value& object, std::string_view key) {
  const Value* value = member(object, key);
  return value && value->is_string() ? value->as_string() : std::string();
}

const json::Array& array_member(const Value& object, std::string_view key) {
  static const json::Array empty;
  const Value* value = member(object, key);
  return value && value->is_array() ? value->as_array() : empty;
}

std::size_t count_with_id(const json::Array& items, const std::string& id) {
  return static_cast<std::size_t>(std::count_if(
      items.begin(), items.end(), [&](const Value& item) { return text_member(item, "id") == id; }));
}

const Value* first_with_id(const json::Array& items, const std::string& id) {
  for (const Value& item : items) {
    if (item.is_object() && text_member(item, "id") == id) return &item;
  }
  return nullptr;
}

// The images a block shows: the picture of an image block, a map's picture and its visible
// layers, a Canvas's image cards and picture ground.
std::vector<std::string> block_images(const Value& world, const std::string& kind,
                                      const std::string& source_id) {
  std::vector<std::string> images;
  if (kind == "image") {
    images.push_back(source_id);
  } else if (kind == "map") {
    if (const Value* map = first_with_id(array_member(world, "maps"), source_id)) {
      images.push_back(text_member(*map, "image"));
      for (const Value& layer : array_member(*map, "layers")) {
        const Value* hidden = member(layer, "hidden");
        if (hidden && hidden->is_bool() && hidden->as_bool()) continue;
        const Value* opacity = member(layer, "opacity");
        if (opacity && opacity->is_number() && !(opacity->as_double() > 0)) continue;
        images.push_back(text_member(layer, "image"));
      }
    }
  } else if (kind == "canvas") {
    // A board that does not read as a board names no pictures.
    const Value* found = first_with_id(array_member(world, "boards"), source_id);
    if (auto board =
            found ? json::read_value<model::WorldBoard>(*found) : Result<model::WorldBoard>(make_error(""))) {
      for (const model::WorldBoardNode& node : board->nodes) {
        if (node.kind == model::WorldBoardNodeKind::image) images.push_back(node.image);
      }
      if (board->ground && board->ground->kind == "image") images.push_back(board->ground->image);
    }
  }
  return images;
}

}  // namespace

std::map<WikiDependencyKey, std::string> collect_wiki_dependencies(
    const Value& world, const std::function<bool(const std::string&, const std::string&)>& has_file) {
  std::map<WikiDependencyKey, std::string> found;
  if (!world.is_object()) return found;
  const json::Array& entities = array_member(world, "entities");
  auto record = [&](std::string dependent, const std::string& kind, const std::string& required,
                    const std::string& label) {
    found[{std::move(dependent), kind + ":" + required}] =
        "Select the required Wiki " + kind +
        " together with its reference, or remove the reference: " + required + " (" + label + ")";
  };
  for (const Value& layout : array_member(world, "wikiPages")) {
    if (!layout.is_object()) continue;
    const Value* entry = member(layout, "entryId");
    const bool landing = !(entry && entry->is_string());
    const std::string entry_id = landing ? std::string() : entry->as_string();
    const std::string page_id = landing ? "wiki-landing" : "wiki-entry:" + entry_id;
    std::string label = "Wiki landing page";
    if (!landing) {
      const Value* named = first_with_id(entities, entry_id);
      const Value* name = named ? member(*named, "name") : nullptr;
      label = name && name->is_string() ? name->as_string() : entry_id;
      if (count_with_id(entities, entry_id) != 1) {
        record("wiki/" + page_id, "entry", entry_id, label);
        continue;
      }
    }
    for (const Value& block : array_member(layout, "blocks")) {
      if (!block.is_object()) continue;
      const std::string dependent =
          json::write_compact(Value(json::Array{Value(page_id), Value(text_member(block, "id"))}));
      const std::string kind = text_member(block, "kind");
      const std::string source_id = text_member(block, "sourceId");
      auto require = [&](const char* collection, const char* requirement, const std::string& id) {
        if (!id.empty() && count_with_id(array_member(world, collection), id) != 1) {
          record(dependent, requirement, id, label);
        }
      };
      if (kind == "map") require("maps", "map", source_id);
      if (kind == "canvas") require("boards", "Canvas", source_id);
      if (kind == "lineage") require("entities", "entry", source_id);
      if (kind == "timeline") require("tracks", "timeline track", source_id);
      if (kind == "featured") {
        for (const Value& id : array_member(block, "entryIds")) {
          if (id.is_string()) require("entities", "entry", id.as_string());
        }
      }
      for (const std::string& image : block_images(world, kind, source_id)) {
        if (!image.empty() && !has_file("world", "world/" + image)) record(dependent, "image", image, label);
      }
    }
  }
  return found;
}

}  // namespace sorvel::domain
