#include "src/persistence/branches/referenced_files.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

void add_text(const Value& holder, std::string_view key, std::vector<std::string>& out) {
  const Value& text = holder[key];
  if (text.is_string()) out.push_back(text.as_string());
}

// `atmosphere.image` of an experience or a moment held as a value.
void add_theme_image(const Value& theme, std::vector<std::string>& out) {
  if (!theme.is_object()) return;
  const Value& atmosphere = theme["atmosphere"];
  if (atmosphere.is_object()) add_text(atmosphere, "image", out);
}

void add_non_empty(const Value& holder, std::vector<std::string>& out) {
  const Value& image = holder["image"];
  if (image.is_string() && !image.as_string().empty()) out.push_back(image.as_string());
}

}  // namespace

void book_asset_references(const std::vector<model::ImageAsset>& assets, std::vector<ReferencedFile>& out) {
  for (const auto& asset : assets) out.push_back({"book", "assets/" + asset.filename});
}

std::vector<std::string> board_experience_references(const Value& board) {
  std::vector<std::string> paths;
  const Value& experience = board["experience"];
  if (!experience.is_object()) return paths;
  add_theme_image(experience["atmosphere"], paths);
  const Value& moments = experience["moments"];
  if (!moments.is_array()) return paths;
  for (const Value& moment : moments.as_array()) {
    if (const Value& entities = moment["entities"]; entities.is_array()) {
      for (const Value& entity : entities.as_array()) add_non_empty(entity, paths);
    }
    if (const Value& nodes = moment["nodes"]; nodes.is_array()) {
      for (const Value& node : nodes.as_array()) add_non_empty(node, paths);
    }
    if (const Value& ground = moment["ground"]; ground.is_object()) add_non_empty(ground, paths);
    add_theme_image(moment["atmosphere"], paths);
  }
  return paths;
}

void append_world_references(const std::vector<std::string>& paths, std::vector<ReferencedFile>& out) {
  for (const auto& path : paths) {
    if (!path.empty()) out.push_back({"world", "world/" + path});
  }
}

std::vector<ReferencedFile> collect_referenced_files(const model::Book& book, const model::World& world) {
  std::vector<ReferencedFile> out;
  book_asset_references(book.assets, out);

  std::vector<std::string> paths;
  for (const model::WorldEntity& entity : world.entities) {
    if (!entity.image.empty()) paths.push_back(entity.image);
  }
  if (!world.cover_image.empty()) paths.push_back(world.cover_image);
  if (world.theme && world.theme->atmosphere && world.theme->atmosphere->image) {
    paths.push_back(*world.theme->atmosphere->image);
  }
  for (const Value& board : world.boards) {
    for (auto& path : board_experience_references(board)) paths.push_back(std::move(path));
    if (const Value& nodes = board["nodes"]; nodes.is_array()) {
      for (const Value& node : nodes.as_array()) {
        if (node["kind"].is_string() && node["kind"].as_string() == "image") add_text(node, "image", paths);
      }
    }
    const Value& ground = board["ground"];
    if (ground["kind"].is_string() && ground["kind"].as_string() == "image") add_text(ground, "image", paths);
  }
  for (const model::WorldMap& map : world.maps) paths.push_back(map.image);
  for (const model::StampDocument& drawn : world.drawn_maps) {
    if (drawn.flattened) paths.push_back(drawn.flattened->image);
  }
  append_world_references(paths, out);
  return out;
}

}  // namespace sorvel::persistence
