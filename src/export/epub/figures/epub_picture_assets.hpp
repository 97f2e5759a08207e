// The pictures of a book that its EPUB package carries, in stored order, each with its pixel
// size: a picture is carried only when its file is a regular file inside the project's "assets"
// folder, reached without a link and by a name that stays in that folder.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/book/image_asset.hpp"

namespace sorvel::exporting {

// Whether the asset's file "assets/{filename}" resolves inside the project to a regular file (no
// link, no folder, no name leaving the folder) and its id is not among `left_out`.
bool epub_asset_file_present(const std::filesystem::path& project, const std::set<std::string>& left_out,
                             const model::ImageAsset& asset);

// Copies of the included pictures; a copy without both sizes (or with a 0) takes the size its
// file's header gives, and keeps the stored ones when the header cannot be read.
std::vector<model::ImageAsset> epub_picture_assets(const std::vector<model::ImageAsset>& assets,
                                                   const std::filesystem::path& project,
                                                   const std::set<std::string>& left_out);

}  // namespace sorvel::exporting
