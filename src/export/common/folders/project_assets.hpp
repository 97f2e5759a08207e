// The one way exporters read a picture of the project: "assets/<filename>" through the guarded
// project resolver, so a name from book.json can never reach outside the project's assets.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"

namespace sorvel::exporting {

// The path of "assets/<filename>" through the guarded resolver, or the reason it is refused: a
// name that holds a path separator, is empty, "." or "..", or passes through a link.
Result<std::filesystem::path> project_asset_path(const std::filesystem::path& project, const std::string& filename);

// The bytes of the asset file, or the reason it cannot be read. A name that holds a path
// separator, is empty, "." or "..", or passes through a link is refused.
Result<std::string> read_project_asset(const std::filesystem::path& project, const std::string& filename);

// The canonical path of an asset's file where the exporter's picture steps want one: the assets
// folder resolved to its canonical path, the file name joined to it and resolved too (links
// followed, subfolders allowed), and the result held inside the canonical folder. Each exporter
// words the three faults its own way.
enum class AssetFileFault { none, folder_missing, file_missing, outside };
struct AssetFile {
  AssetFileFault fault = AssetFileFault::none;
  std::filesystem::path path;  // canonical, when there is no fault
};
AssetFile resolve_asset_file(const std::filesystem::path& project, const std::string& filename);

}  // namespace sorvel::exporting
