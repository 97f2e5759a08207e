// The one way exporters read a picture of the project: "assets/<filename>" through the guarded
// project resolver, so a name from book.json can never reach outside the project's assets.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"

namespace sorvel::exporting {

// The bytes of the asset file, or the reason it cannot be read. A name that holds a path
// separator, is empty, "." or "..", or passes through a link is refused.
Result<std::string> read_project_asset(const std::filesystem::path& project, const std::string& filename);

}  // namespace sorvel::exporting
