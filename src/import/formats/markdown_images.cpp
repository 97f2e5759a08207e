/*
 * Finds the picture a Markdown line names, and later copies the named local files into the staging
 * folder and ties them to the book's image nodes. Nodes are made without an asset id; the import
 * maps each reference's node id to an asset, then sweeps the sections, filling in the ids and
 * removing the nodes that got none. The references must therefore carry the ids of nodes already
 * in the book.
 */
#include "src/import/formats/markdown_images.hpp"

#include <sys/stat.h>

#include "json/utf8/ascii_case.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

// 50 MiB in bytes (50 × 1024 × 1024). Checked on the file's size before reading and again on the
// bytes read, as the file can grow in between.
constexpr std::uint64_t kPictureCap = 52'428'800;

}  // namespace

// Does not set asset_id: an empty one marks the node as still to be matched by resolve_image_node.
model::ImageNode make_image_node(std::string_view alt_text) {
  model::ImageNode image;
  image.id = persistence::new_uuid_v4();
  if (std::string alt = trimmed(alt_text); !alt.empty()) image.alt_text = std::move(alt);
  image.placement_hint = "block";
  return image;
}

std::optional<std::pair<std::string, std::string>> parse_markdown_image_line(std::string_view line) {
  if (line.rfind("![", 0) != 0 || line.empty() || line.back() != ')') return std::nullopt;
  const auto middle = line.find("](", 2);
  // The last character is the closing bracket, so "![a]()" with its 6 characters has 5 >= 5 here
  // and is refused for naming no file.
  if (middle == std::string_view::npos || middle + 2 >= line.size() - 1) return std::nullopt;
  const std::string alt(line.substr(2, middle - 2));
  const std::string_view inside = line.substr(middle + 2, line.size() - 1 - (middle + 2));
  std::string source;
  // Angle brackets allow spaces in the name: (<my map.png> "Title") gives "my map.png". Without
  // them the first word is the source and a title after it is ignored.
  if (inside.size() > 1 && inside.front() == '<') {
    const auto close = inside.find('>');
    source =
        std::string(inside.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  } else {
    const auto words = persistence::split_on_unicode_space(inside);
    if (!words.empty()) source = std::string(words.front());
  }
  if (source.empty()) return std::nullopt;
  return std::pair{alt, source};
}

// False tells the caller to remove the node. Other kinds of node, and images that already have an
// asset, are kept untouched.
bool resolve_image_node(model::ContentNode& node, const std::map<std::string, std::string>& node_to_asset,
                        std::uint32_t& dropped) {
  auto* image = std::get_if<model::ImageNode>(&node);
  if (!image || !image->asset_id.empty()) return true;
  auto found = node_to_asset.find(image->id);
  if (found == node_to_asset.end()) {
    ++dropped;
    return false;
  }
  image->asset_id = found->second;
  return true;
}

Result<std::uint32_t> import_markdown_images(model::Book& book, const std::vector<ImageReference>& references,
                                             const std::filesystem::path& source,
                                             const std::filesystem::path& staging) {
  if (references.empty()) return 0u;
  const auto assets = staging / "assets";
  if (auto made = persistence::make_folders(assets); !made) return std::move(made).take_error();
  const auto folder = source.parent_path();
  // Paths compare component by component; ".." is left for the system to resolve, through links.
  std::map<std::filesystem::path, std::string> path_to_asset;
  std::map<std::string, std::string> node_to_asset;
  for (const auto& reference : references) {
    const std::string lower = json::ascii_lower(reference.source);
    // Web, data and mail addresses get no entry in the map, so their nodes are removed and counted
    // in the sweep at the end.
    if (lower.find("://") != std::string::npos || lower.rfind("data:", 0) == 0 ||
        lower.rfind("mailto:", 0) == 0)
      continue;
    std::string written = reference.source;
    for (std::size_t at = written.find("%20"); at != std::string::npos; at = written.find("%20", at + 1))
      written.replace(at, 3, " ");
    std::filesystem::path path = written;
    if (path.is_relative()) {
      if (folder.empty() && !source.has_parent_path()) continue;
      path = folder / path;
    }
    // The picture itself may not be a link; folders on the way may (a manuscript opened
    // through a linked folder keeps its pictures).
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > kPictureCap)
      continue;
    auto media_type = image_media_type(path.string());
    if (!media_type) continue;
    // A file shown twice is staged once, and both nodes get the same asset id.
    if (auto known = path_to_asset.find(path); known != path_to_asset.end()) {
      node_to_asset[reference.node_id] = known->second;
      continue;
    }
    auto bytes = persistence::read_file(path, persistence::FileKind::Asset, persistence::Links::Refuse);
    if (!bytes || bytes->size() > kPictureCap) continue;
    auto staged = stage_picture(assets, path.filename().string(), *bytes, *media_type);
    // A staging failure ends the import with an error, unlike an unreadable or unknown picture,
    // which only loses its own node.
    if (auto* failure = std::get_if<std::string>(&staged)) return make_error(*failure);
    auto& asset = std::get<model::ImageAsset>(staged);
    path_to_asset[path] = asset.id;
    // Both maps take the id before the asset is moved into the book.
    node_to_asset[reference.node_id] = asset.id;
    book.assets.push_back(std::move(asset));
  }
  std::uint32_t dropped = 0;
  for (auto& section : book.sections) {
    auto* nodes = section_nodes(section);
    if (!nodes) continue;
    // The test also does the work: it writes the asset id into the nodes it keeps and counts those
    // it rejects.
    std::erase_if(
        *nodes, [&](model::ContentNode& node) { return !resolve_image_node(node, node_to_asset, dropped); });
  }
  return dropped;
}

}  // namespace sorvel::importers
