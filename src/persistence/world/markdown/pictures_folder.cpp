/*
 * Classifies a path from its own metadata: a failed query gives `other`, a path with nothing there
 * gives `absent`, and the mode bits decide the rest.
 */
#include "src/persistence/world/markdown/pictures_folder.hpp"

#include <sys/stat.h>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::persistence {

PicturesFolder pictures_folder_at(const std::filesystem::path& path) {
  auto there = link_metadata(path);
  if (!there) return PicturesFolder::other;
  if (!there->has_value()) return PicturesFolder::absent;
  if (S_ISDIR((*there)->st_mode)) return PicturesFolder::folder;
  return S_ISLNK((*there)->st_mode) ? PicturesFolder::link : PicturesFolder::other;
}

}  // namespace sorvel::persistence
