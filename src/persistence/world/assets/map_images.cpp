#include "src/persistence/world/assets/map_images.hpp"

#include <limits>
#include <system_error>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr int kLastNumberedName = 998;

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Taken only when something stands at the name; a name whose metadata cannot be read is tried,
// so the copy itself reports why it cannot be stored there.
bool taken(const fs::path& candidate) {
  auto info = link_metadata(candidate);
  return info && info->has_value();
}

// The whole picture file, of any size; a link is followed. A FIFO or a device is refused, since
// reading one would never end; a folder answers as the system does.
Result<std::string> read_picture_file(const fs::path& path) {
  constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
  OpenOutcome opened = open_for_reading(path, Links::Follow, kNoLimit);
  switch (opened.problem) {
    case OpenProblem::None:
      return read_open_file(opened.file, path, FileKind::Asset, kNoLimit);
    case OpenProblem::Nul:
      return make_error(nul_refusal_text("path", path.native()));
    case OpenProblem::NotRegular: {
      std::error_code error;
      if (fs::is_directory(path, error)) return make_error(os_error_text(EISDIR));
      return make_error("the picture is not a regular file, so Sorvel will not read it.");
    }
    case OpenProblem::Missing:
      return make_error(os_error_text(ENOENT));
    default:
      return make_error(os_error_text(opened.error));
  }
}

// The images folder beside the World file, created with its missing ancestors.
Result<fs::path> images_folder_made(const fs::path& world_file) {
  const fs::path folder = *parent_of(world_file) / std::string(kWorldImagesFolderName);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return make_error("Could not create the world images folder: " + os_error_text(error.value()));
  return folder;
}

// The answer of an import's copy: the name stored under, or the copy's failure in words.
Result<std::string> copy_map_image_result(const Result<void>& written, std::string candidate) {
  if (!written) return make_error("Could not copy that image into the world: " + written.error());
  return candidate;
}

// The last component of a stored name, or empty when it has none ("", ".", "..", or ending in
// ".."). A trailing "." step names the folder before it, so "map.png/." is "map.png".
std::string stored_file_name(std::string_view name) {
  std::string_view rest = name;
  for (;;) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest == ".") return {};
    if (rest.size() < 2 || rest.substr(rest.size() - 2) != "/.") break;
    rest.remove_suffix(1);
  }
  std::string file_name = last_component(fs::path(std::string(rest)));
  if (file_name == "." || file_name == "..") return {};
  return file_name;
}

}  // namespace

bool is_picture_file_name(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  const std::string extension = json::ascii_lower(name.substr(dot + 1));
  for (const char* kind : {"png", "jpg", "jpeg", "webp", "svg"}) {
    if (extension == kind) return true;
  }
  return false;
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos && name.front() != '~' &&
         name != "." && name != "..";
}

std::string map_picture_kind(std::string_view name) {
  if (name.size() < 4) return {};
  const std::string lower = json::ascii_lower(name);
  if (ends_with(lower, ".png")) return "image/png";
  if (ends_with(lower, ".jpg") || ends_with(lower, ".jpeg")) return "image/jpeg";
  if (ends_with(lower, ".webp")) return "image/webp";
  if (ends_with(lower, ".svg")) return "image/svg+xml";
  return {};
}

Result<MapPicture> read_map_image(const fs::path& world_file, std::string_view name) {
  if (auto nul = refuse_nul("file name", name); !nul) return std::move(nul).take_error();
  const std::string file_name = stored_file_name(name);
  if (file_name.empty()) return make_error("That map has no image.");
  const auto parent = parent_of(world_file);
  if (!parent) return make_error("That world has nowhere to keep its images.");
  auto bytes = read_picture_file(*parent / std::string(kWorldImagesFolderName) / file_name);
  if (!bytes) return make_error("Could not read that map: " + bytes.error());
  // The kind is decided after the reading, so a missing file answers with the read error.
  MapPicture picture{map_picture_kind(file_name), std::move(*bytes)};
  if (picture.kind.empty()) return make_error("Sorvel does not read that kind of image.");
  return picture;
}

Result<std::string> write_map_image(const fs::path& world_file, std::string_view name,
                                    std::string_view base64, PictureDecoder decode) {
  auto guard = storage_lock();
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  if (auto nul = refuse_nul("file name", name); !nul) return std::move(nul).take_error();
  const std::string file_name = stored_file_name(name);
  if (file_name.empty()) return make_error("That map has no name.");
  if (!is_picture_file_name(file_name)) return make_error("A flattened map is written as a picture.");
  if (!parent_of(world_file)) return make_error("That world has nowhere to keep its images.");
  auto folder = images_folder_made(world_file);
  if (!folder) return std::move(folder).take_error();
  auto bytes = decode(base64);
  if (!bytes) return make_error("The map could not be read back: " + bytes.error());
  // Written beside its place and renamed: a picture of that name is replaced whole or not at all,
  // and a link standing at the name is replaced, never followed.
  if (auto written = write_file_atomically(*folder / file_name, *bytes); !written) {
    return make_error("Could not write that map: " + written.error());
  }
  return file_name;
}

Result<std::string> import_map_image(const fs::path& world_file, const fs::path& source) {
  auto guard = storage_lock();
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
  auto folder = images_folder_made(world_file);
  if (!folder) return std::move(folder).take_error();

  const fs::path named(file_name);
  std::string stem = named.stem().string();
  std::string extension = named.has_extension() ? named.extension().string().substr(1) : std::string();
  if (!json::is_valid_utf8(stem)) stem = "map";
  if (!json::is_valid_utf8(extension) || extension.empty()) extension = "png";

  std::string candidate = file_name;
  for (int n = 2; taken(*folder / candidate); ++n) {
    if (n > kLastNumberedName) return make_error("Too many images with that name.");
    candidate = stem + "-" + std::to_string(n) + "." + extension;
  }
  // The author's file is read whole first (a link they picked is followed), so a FIFO or a
  // device is refused before anything is written. Only its name decides its kind.
  auto bytes = read_picture_file(source);
  if (!bytes) return make_error("Could not copy that image into the world: " + bytes.error());
  // The name is taken only when nothing appeared there meanwhile: nothing stored is replaced.
  return copy_map_image_result(write_new_file_atomically(*folder / candidate, *bytes), candidate);
}

}  // namespace sorvel::persistence
