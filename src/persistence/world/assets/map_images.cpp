#include "src/persistence/world/assets/map_images.hpp"

#include <system_error>

#include "json/utf8/ascii_case.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/world/assets/reference_models.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr int kLastNumberedName = 998;
// The padded Base64 length of the largest picture kept.
constexpr std::uint64_t kMapPictureBase64Limit = (kMapPictureBytesLimit + 2) / 3 * 4;

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool taken(const fs::path& candidate) {
  auto info = link_metadata(candidate);
  // A name whose metadata cannot be read is not offered either: the copy would fail on it.
  return !info || info->has_value();
}

// Why a picture file was not opened, in the author's words after the command's own prefix.
std::string open_refusal(OpenProblem problem, int error) {
  switch (problem) {
    case OpenProblem::Link:
      return "the picture is a symbolic link, and Sorvel reads only pictures kept in the World itself.";
    case OpenProblem::NotRegular:
      return "the picture is not a regular file, so Sorvel will not read it.";
    case OpenProblem::TooLarge:
      return "the picture is larger than the 32 MB that Sorvel keeps for a map.";
    case OpenProblem::Missing:
      return os_error_text(ENOENT);
    default:
      return os_error_text(error);
  }
}

// The whole picture file, a regular file within the limit, or the reason in words.
Result<std::string> read_picture_file(const fs::path& path, Links links) {
  OpenOutcome opened = open_for_reading(path, links, kMapPictureBytesLimit);
  if (opened.problem == OpenProblem::Nul) return make_error(nul_refusal_text("path", path.native()));
  if (opened.problem != OpenProblem::None) return make_error(open_refusal(opened.problem, opened.error));
  auto bytes = read_open_file(opened.file, path, FileKind::Asset, kMapPictureBytesLimit);
  if (!bytes) {
    // A file that grew past the limit while it was read counts as too large.
    if (bytes.error().find("is larger than") != std::string::npos)
      return make_error(open_refusal(OpenProblem::TooLarge, 0));
    return std::move(bytes).take_error();
  }
  return bytes;
}

// The images folder of the World, created when missing; never a link to somewhere else.
Result<fs::path> images_folder_made(const fs::path& world_file) {
  auto folder = world_assets_folder(world_file);
  if (!folder) return std::move(folder).take_error();
  std::error_code error;
  fs::create_directories(*folder, error);
  if (error) return make_error("Could not create the world images folder: " + error.message());
  return folder;
}

// The answer of an import's copy: the name stored under, or the copy's failure in words.
Result<std::string> copy_map_image_result(const Result<void>& written, std::string candidate) {
  if (!written) return make_error("Could not copy that image into the world: " + written.error());
  return candidate;
}

// The last component of a stored name, or empty when it has none ("", ".", "..").
std::string stored_file_name(std::string_view name) {
  std::string file_name = last_component(fs::path(std::string(name)));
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

Result<MapPicture> read_map_image(const fs::path& world_file, std::string_view name,
                                  const PictureCheck& check) {
  if (auto nul = refuse_nul("file name", name); !nul) return std::move(nul).take_error();
  const std::string file_name = stored_file_name(name);
  if (file_name.empty()) return make_error("That map has no image.");
  if (!parent_of(world_file)) return make_error("That world has nowhere to keep its images.");
  // A World halfway through a recovery may hold pictures of either side: read none of them.
  if (auto gate = ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  auto folder = world_assets_folder(world_file);
  if (!folder) return make_error("Could not read that map: " + folder.error());
  auto bytes = read_picture_file(*folder / file_name, Links::Refuse);
  if (!bytes) return make_error("Could not read that map: " + bytes.error());
  MapPicture picture{map_picture_kind(file_name), std::move(*bytes)};
  if (picture.kind.empty()) return make_error("Sorvel does not read that kind of image.");
  if (check) {
    if (auto shown = check(picture.bytes, picture.kind); !shown) return std::move(shown).take_error();
  }
  return picture;
}

Result<std::string> write_map_image(const fs::path& world_file, std::string_view name,
                                    std::string_view base64, PictureDecoder decode,
                                    const PictureCheck& check) {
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
  if (base64.size() > kMapPictureBase64Limit) {
    return make_error(
        "The map could not be read back: it is larger than the 32 MB that Sorvel keeps for a map.");
  }
  auto bytes = decode(base64);
  if (!bytes) return make_error("The map could not be read back: " + bytes.error());
  if (check) {
    if (auto kept = check(*bytes, map_picture_kind(file_name)); !kept) return std::move(kept).take_error();
  }
  // Written beside its place and renamed: a picture of that name is replaced whole or not at all,
  // and a link standing at the name is replaced, never followed.
  if (auto written = write_file_atomically(*folder / file_name, *bytes); !written) {
    return make_error("Could not write that map: " + written.error());
  }
  return file_name;
}

Result<std::string> import_map_image(const fs::path& world_file, const fs::path& source,
                                     const PictureCheck& check) {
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
  // The author's file is read whole first (a link they picked is followed), so a FIFO, a
  // device or a file past the limit is refused before anything is written.
  auto bytes = read_picture_file(source, Links::Follow);
  if (!bytes) return make_error("Could not copy that image into the world: " + bytes.error());
  if (check) {
    if (auto kept = check(*bytes, map_picture_kind(file_name)); !kept) return std::move(kept).take_error();
  }
  // The name is taken only when nothing appeared there meanwhile: nothing stored is replaced.
  return copy_map_image_result(write_new_file_atomically(*folder / candidate, *bytes), candidate);
}

}  // namespace sorvel::persistence
