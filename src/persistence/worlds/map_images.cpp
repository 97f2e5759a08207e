/*
 * Decides which file names count as pictures and copies a chosen picture into a World's images
 * folder under a free name. The import keeps one order under the storage lock: recovery gate, name
 * checks, folder creation, search for a free name, copy. Each step returns its own error, and the
 * caller gets back only the bare name, not a path.
 */
#include "src/persistence/worlds/map_images.hpp"

#include <system_error>

#include "json/text.hpp"
#include "src/persistence/files/atomic_copy.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/worlds/reference_models.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// Ends the search for a free name: after the picture's own name, the suffixes 2 to 998 give 997
// more tries.
constexpr int kLastNumberedName = 998;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool taken(const fs::path& candidate) {
  auto info = link_metadata(candidate);
  // A name whose metadata cannot be read is not offered either: the copy would fail on it.
  return !info || info->has_value();
}

}  // namespace

bool is_picture_file_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // A name that ends in its last dot has no extension. A leading dot is enough, so ".png" counts
  // as a picture.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  const std::string extension = ascii_lower(name.substr(dot + 1));
  for (const char* kind : {"png", "jpg", "jpeg", "webp", "svg"}) {
    if (extension == kind) return true;
  }
  return false;
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos && name.front() != '~' &&
         name != "." && name != "..";
}

Result<std::string> import_map_image(const fs::path& world_file, const fs::path& source) {
  auto guard = storage_lock();
  // Asked before the folder is made or anything is copied, so a refusal here leaves the images
  // folder as it was.
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();

  const std::string file_name = last_component(source);
  if (file_name.empty() || file_name == "." || file_name == ".." || !json::is_valid_utf8(file_name)) {
    return make_error("That file has no name.");
  }
  if (!is_picture_file_name(file_name)) {
    return make_error("Sorvel reads png, jpg, jpeg, webp, svg maps. That file is something else.");
  }
  if (!parent_of(world_file)) return make_error("That world has nowhere to keep its images.");
  // The images folder of the World's real folder, and never a link to somewhere else.
  auto folder = world_assets_folder(world_file);
  if (!folder) return std::move(folder).take_error();
  std::error_code error;
  // A folder that already exists is not an error here, so the first import and later ones take the
  // same path.
  fs::create_directories(*folder, error);
  if (error) return make_error("Could not create the world images folder: " + error.message());

  const fs::path named(file_name);
  // Only the last extension is split off: "town.v2.png" gives "town.v2" and "png", so its first
  // numbered name is "town.v2-2.png".
  std::string stem = named.stem().string();
  std::string extension = named.has_extension() ? named.extension().string().substr(1) : std::string();
  if (!json::is_valid_utf8(stem)) stem = "map";
  // The path library sees no extension in a name such as ".png", so the fallback supplies one and
  // the numbered name becomes ".png-2.png".
  if (!json::is_valid_utf8(extension) || extension.empty()) extension = "png";

  std::string candidate = file_name;
  for (int n = 2; taken(*folder / candidate); ++n) {
    if (n > kLastNumberedName) return make_error("Too many images with that name.");
    candidate = stem + "-" + std::to_string(n) + "." + extension;
  }
  // The copy refuses a destination that appeared meanwhile, so nothing stored is replaced.
  if (auto copied = copy_file_atomically(source, *folder / candidate, FileKind::Asset, Links::Follow);
      !copied) {
    return make_error("Could not copy that image into the world: " + copied.error());
  }
  return candidate;
}

}  // namespace sorvel::persistence
