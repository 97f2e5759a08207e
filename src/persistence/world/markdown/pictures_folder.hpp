// What stands where a World keeps its pictures (`world/` beside world.json), as the Markdown
// export and import judge it: only a plain folder is read, never one reached through a link.
#pragma once

#include <filesystem>

namespace sorvel::persistence {

enum class PicturesFolder { absent, folder, link, other };

// What stands at `path` itself, a link not followed; `other` also when it cannot be told.
PicturesFolder pictures_folder_at(const std::filesystem::path& path);

}  // namespace sorvel::persistence
