#include "src/persistence/branches/referenced_files.hpp"

#include "src/persistence/branches/branch_files.hpp"

#include "json/record.hpp"

namespace sorvel::persistence {
namespace {

void collect_asset_ids(const json::Value& value, std::set<std::string>& ids) {
  if (value.is_array()) {
    for (const json::Value& item : value.as_array()) collect_asset_ids(item, ids);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [key, member] : value.as_object()) {
    const bool names_asset = key == "assetId" || (key.size() > 7 && key.ends_with("AssetId"));
    if (names_asset && member.is_string() && !member.as_string().empty()) ids.insert(member.as_string());
    collect_asset_ids(member, ids);
  }
}

}  // namespace

std::set<std::string> referenced_asset_ids(const model::Book& book) {
  std::set<std::string> ids;
  collect_asset_ids(json::to_value(book), ids);
  return ids;
}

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
  if (world.theme && world.theme->atmosphere && world.theme->atmosphere->image) {
    paths.push_back(*world.theme->atmosphere->image);
  }
  for (const model::WorldBoard& board : world.boards) {
    for (auto& path : board_experience_references(board)) paths.push_back(std::move(path));
    for (const model::WorldBoardNode& node : board.nodes) {
      if (node.kind == model::WorldBoardNodeKind::image) paths.push_back(node.image);
    }
    if (board.ground && board.ground->kind == "image") paths.push_back(board.ground->image);
  }
  for (const model::WorldMap& map : world.maps) paths.push_back(map.image);
  for (const model::StampDocument& drawn : world.drawn_maps) {
    if (drawn.flattened) paths.push_back(drawn.flattened->image);
  }
  append_world_references(paths, out);
  return out;
}

Result<void> check_branch_media_sources(const model::Book& book, const model::World& world,
                                        const TransactionOwners& owners) {
  for (const auto& referenced : collect_referenced_files(book, world)) {
    auto path = resolve_branch_path(owners.at(referenced.owner), referenced.path);
    if (!path) return std::move(path).take_error();
    if (auto regular = ensure_regular_source_file(*path); !regular) return regular;
  }
  return {};
}

}  // namespace sorvel::persistence
