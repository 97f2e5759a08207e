#include "src/persistence/branches/referenced_files.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

void add_text(const Value& holder, std::string_view key, std::vector<std::string>& out) {
  const Value& text = holder[key];
  if (text.is_string()) out.push_back(text.as_string());
}

// `theme.atmosphere.image` of a theme value.
void add_theme_image(const Value& theme, std::vector<std::string>& out) {
  if (!theme.is_object()) return;
  const Value& atmosphere = theme["atmosphere"];
  if (atmosphere.is_object()) add_text(atmosphere, "image", out);
}
}  // namespace

void book_asset_references(const std::vector<model::ImageAsset>& assets, std::vector<ReferencedFile>& out) {
  for (const auto& asset : assets) out.push_back({"book", "assets/" + asset.filename});
}

std::vector<std::string> board_experience_references(const model::WorldBoard& board) {
  std::vector<std::string> paths;
  if (!board.experience) return paths;
  auto add_theme = [&paths](const std::optional<model::WorldTheme>& theme) {
    if (theme && theme->atmosphere && theme->atmosphere->image) paths.push_back(*theme->atmosphere->image);
  };
  auto add = [&paths](const std::string& image) {
    if (!image.empty()) paths.push_back(image);
  };
  add_theme(board.experience->atmosphere);
  for (const model::BoardMoment& moment : board.experience->moments) {
    if (moment.entities) {
      for (const model::WorldEntity& entity : *moment.entities) add(entity.image);
    }
    for (const model::WorldBoardNode& node : moment.nodes) add(node.image);
    if (moment.ground) add(moment.ground->image);
    add_theme(moment.atmosphere);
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
  if (world.theme) add_theme_image(*world.theme, paths);
  for (const model::WorldBoard& board : world.boards) {
    for (auto& path : board_experience_references(board)) paths.push_back(std::move(path));
    for (const model::WorldBoardNode& node : board.nodes) {
      if (node.kind == model::WorldBoardNodeKind::image) paths.push_back(node.image);
    }
    if (board.ground && board.ground->kind == "image") paths.push_back(board.ground->image);
  }
  for (const Value& map : world.maps) add_text(map, "image", paths);
  for (const Value& stamp : world.drawn_maps) {
    if (const Value& flattened = stamp["flattened"]; flattened.is_object())
      add_text(flattened, "image", paths);
  }
  append_world_references(paths, out);
  return out;
}

}  // namespace sorvel::persistence
