// The bytes of a picture a book names by its asset id. The asset's `filename` is outside input:
// it is read only as a plain name inside the project's "assets" folder, through the project's
// guarded resolver (no separators, no "..", no links), as a regular file within the picture limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/image_asset.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kPictureByteLimit = 32'000'000;

// Whether a stored file name may name a file of the assets folder: not empty, not "." or "..",
// no "/", "\" or NUL.
bool is_plain_asset_file_name(std::string_view name);

// The file "<folder>/assets/<file_name>"; nothing when the name is not plain, it leads through a
// link or out of the project, or the read fails.
std::optional<std::string> read_asset_file_bytes(const std::filesystem::path& project_folder,
                                                 std::string_view file_name);

// The first asset whose id equals `asset_id`, read from "<folder>/assets/<filename>"; nothing
// when no asset matches, the name is not plain, it leads through a link or out of the project,
// or the read fails.
std::optional<std::string> read_asset_bytes(const std::filesystem::path& project_folder,
                                            const std::vector<model::ImageAsset>& assets,
                                            std::string_view asset_id);

}  // namespace sorvel::persistence
