/*
 * Gathers what a book and its World refer to, in two separate ways. Asset ids come from a scan of
 * the book's JSON text, which finds them at any depth without knowing the model. File references
 * come from walking the model in memory and end as owner and path pairs. The media check runs over
 * those pairs and is the one place here that goes on to the files themselves.
 */
#include "src/persistence/branches/referenced_files.hpp"

#include <optional>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/branches/branch_files.hpp"

namespace sorvel::persistence {
namespace {

// The index of the quote that closes the string whose opening quote is at `open`.
std::size_t string_end(std::string_view text, std::size_t open) {
  // A backslash takes the next character with it, so an escaped quote does not end the string: in
  // "a\"b" with the opening quote at 0, the backslash at 2 skips the quote at 3 and the answer is
  // 5.
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i;
  }
  return std::string_view::npos;
}

// The string token [open, close] as its text: as written unless it holds an escape.
std::optional<std::string> string_value(std::string_view text, std::size_t open, std::size_t close) {
  const std::string_view inside = text.substr(open + 1, close - open - 1);
  // Without a backslash the raw text is already the value, which spares a JSON parse for nearly
  // plain keys and ids; with one, the token is parsed together with its quotes.
  if (inside.find('\\') == std::string_view::npos) return std::string(inside);
  auto value = json::parse(text.substr(open, close - open + 1));
  if (!value || !value->is_string()) return std::nullopt;
  return value->as_string();
}

// "AssetId" is 7 characters long, so the size test asks for something before it: "coverAssetId"
// matches, a bare "AssetId" does not.
bool names_asset(std::string_view key) {
  return key == "assetId" || (key.size() > 7 && key.ends_with("AssetId"));
}

// Every member "assetId" or ending in "AssetId" whose value is a text, read from the book's JSON
// text: outside strings a quote only ever opens one, and a string followed by a colon is a key.
void collect_asset_ids(std::string_view text, std::set<std::string>& ids) {
  // Needs compact JSON, with no space on either side of the colon. In {"assetId":"a1"} the key
  // spans 1 to 9, the colon is at 10, the value spans 11 to 14, and "a1" is kept.
  for (std::size_t open = text.find('"'); open != std::string_view::npos;) {
    const std::size_t close = string_end(text, open);
    // An unclosed string ends the scan; the ids found so far stay in the set.
    if (close == std::string_view::npos) return;
    std::size_t after = close + 1;
    if (after >= text.size() || text[after] != ':') {
      open = text.find('"', after);
      continue;
    }
    const auto key = string_value(text, open, close);
    ++after;
    if (key && names_asset(*key) && after < text.size() && text[after] == '"') {
      const std::size_t value_close = string_end(text, after);
      if (value_close == std::string_view::npos) return;
      // Empty ids and values that cannot be decoded are passed over, and the set folds repeated
      // ids into one.
      if (auto id = string_value(text, after, value_close); id && !id->empty()) ids.insert(std::move(*id));
      after = value_close + 1;
    }
    // After any other key the search resumes right behind the colon, so a text value is visited as
    // a string of its own and keys inside nested objects are still found.
    open = text.find('"', after);
  }
}

}  // namespace

std::set<std::string> referenced_asset_ids(const model::Book& book) {
  std::string text;
  model::write_book(book, text);
  return referenced_asset_ids_of_text(text);
}

std::set<std::string> referenced_asset_ids_of_text(std::string_view book_text) {
  std::set<std::string> ids;
  collect_asset_ids(book_text, ids);
  return ids;
}

void book_asset_references(const std::vector<model::ImageAsset>& assets, std::vector<ReferencedFile>& out) {
  for (const auto& asset : assets) out.push_back({"book", "assets/" + asset.filename});
}

std::vector<std::string> board_experience_references(const model::WorldBoard& board) {
  std::vector<std::string> paths;
  if (!board.experience) return paths;
  // Tests only that an image is present, so an empty one gets into the list;
  // append_world_references drops it later.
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

// The order of the walk is the order of the result, and so decides which failure
// check_branch_media_sources reports first. Repeats stay: an entity and the cover that share one
// picture give two equal entries.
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
      // A node's picture counts only when the node is of the image kind, unlike the nodes of a
      // moment, where any non-empty image counts.
      if (node.kind == model::WorldBoardNodeKind::image) paths.push_back(node.image);
    }
    if (board.ground && board.ground->kind == "image") paths.push_back(board.ground->image);
  }
  for (const model::WorldMap& map : world.maps) paths.push_back(map.image);
  for (const model::StampDocument& drawn : world.drawn_maps) {
    if (drawn.flattened) paths.push_back(drawn.flattened->image);
  }
  // The maps, drawn maps, nodes and grounds were added without an empty test, because this call
  // filters them.
  append_world_references(paths, out);
  return out;
}

Result<void> check_branch_media_sources(const model::Book& book, const model::World& world,
                                        const TransactionOwners& owners) {
  // Stops at the first reference that fails, so later ones are not looked at.
  for (const auto& referenced : collect_referenced_files(book, world)) {
    auto path = resolve_branch_path(owners.at(referenced.owner), referenced.path);
    if (!path) return std::move(path).take_error();
    if (auto regular = ensure_regular_source_file(*path); !regular) return regular;
  }
  return {};
}

}  // namespace sorvel::persistence
