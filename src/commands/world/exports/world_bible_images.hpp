// The pictures the sections of a series bible show, read from the World's images folder and
// answered as data URLs, once the World and its branch are proved to be the ones the front end
// prepared the bible in.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

inline constexpr std::uint64_t kBiblePictureLimit = 32'000'000;
inline constexpr std::uint64_t kBiblePicturesTotalLimit = 64'000'000;

// Name -> data URL, each name once: the stored bytes unchanged (an SVG picture too), typed by the
// name's extension. The whole call holds the storage lock.
Result<std::map<std::string, std::string>> read_bible_pictures(
    const std::filesystem::path& world_file, const std::string& world_id,
    const std::vector<std::string>& names, const std::optional<std::string>& expected_label);

void register_world_bible_image_commands(app::AppContext& app);

}  // namespace sorvel::commands
