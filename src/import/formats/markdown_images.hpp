// Picture lines of a Markdown manuscript: recognised while the text is read, then looked up
// beside the manuscript and copied into the staging folder once the whole text is in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::importers {

// An "Image" node waiting for its picture, and the source written for it.
struct ImageReference {
  std::string node_id;
  std::string source;
};

// "![alt](source)" alone on a trimmed line: the alt text and the source.
std::optional<std::pair<std::string, std::string>> parse_markdown_image_line(std::string_view line);

// A new "Image" node for a picture: its own random id, the alt text trimmed (none when empty),
// placed as a block; the asset id is filled in by whoever imports the picture.
model::ImageNode make_image_node(std::string_view alt_text);

// Brings the referenced pictures into `<staging>/assets`; answers how many nodes were dropped.
Result<std::uint32_t> import_markdown_images(model::Book& book, const std::vector<ImageReference>& references,
                                             const std::filesystem::path& source,
                                             const std::filesystem::path& staging);

// Whether a node stays: a picture whose file was not brought in goes, and is counted.
bool resolve_image_node(model::ContentNode& node, const std::map<std::string, std::string>& node_to_asset,
                        std::uint32_t& dropped);

}  // namespace sorvel::importers
