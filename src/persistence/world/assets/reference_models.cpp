/*
 * Stores, reads and exports the reference models of a World, and reads its pictures by name, all
 * from the "world" folder beside the World file. Names are checked before they are joined to a
 * folder. Model content is judged by a check the caller supplies, which runs before storing and
 * again on every read, so an export passes through it as well. The two picture readers share one
 * name rule but reach the folder by different routes, and they answer refusals with short codes
 * instead of sentences.
 */
#include "src/persistence/world/assets/reference_models.hpp"

#include <sys/stat.h>

#include <system_error>

#include "model/world/entries/name_rules.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameCharacterLimit = 200;

// The name limit counts characters, not bytes, so accented names are not cut short. Testing the
// Base64 length here refuses an oversized model before it is decoded.
bool acceptable_name(const std::string& name, std::string_view base64) {
  return name.find_first_of("/\\") == std::string::npos && !trim_unicode_space(name).empty() &&
         count_characters(name) <= kNameCharacterLimit && base64.size() <= kReferenceModelBase64Limit;
}

}  // namespace

// Answers in lower case whatever the name used: "Castle.GLB" gives "glb", while "castle" and
// "castle." give nothing. The answer goes into stored names and is compared with lower-case
// endings, so it must stay that way.
std::optional<std::string> reference_model_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    // Changes ASCII letters only, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* kind : {"glb", "obj", "stl", "ply", "zip"}) {
    if (extension == kind) return extension;
  }
  return std::nullopt;
}

Result<fs::path> world_assets_folder(const fs::path& world_file) {
  auto parent = parent_of(world_file);
  if (!parent) return make_error("The World folder is missing.");
  auto canonical = canonical_path(*parent);
  if (!canonical) return std::move(canonical).take_error();
  const fs::path candidate = *canonical / "world";
  auto followed = followed_metadata(candidate);
  // A folder that is not there yet is still a valid answer, because store_reference_model creates
  // it afterwards.
  if (!followed || !followed->has_value()) return candidate;
  // The metadata above describes the target of a link and cannot reveal the link, so the entry
  // itself is examined as well.
  auto own = link_metadata(candidate);
  if (!own) return std::move(own).take_error();
  if (own->has_value() && S_ISLNK((*own)->st_mode)) {
    return make_error("The World assets folder cannot be a symbolic link.");
  }
  return candidate;
}

Result<std::string> read_model_asset(const fs::path& world_file, std::string_view asset, ModelCheck check) {
  // Comes before any path is built, and the dereference of the extension below depends on it: each
  // name accepted here must end in a kind that reference_model_extension knows.
  if (!model::is_reference_model_asset_name(asset)) return make_error("Invalid model reference.");
  auto folder = world_assets_folder(world_file);
  if (!folder) return std::move(folder).take_error();
  const fs::path path = *folder / std::string(asset);
  auto bytes = read_regular_file(path, kReferenceModelBytesLimit, FileKind::Asset,
                                 {"This model is not a readable local asset.", {}, {}});
  if (!bytes) return bytes;
  auto extension = reference_model_extension(asset);
  // Runs on each read, since the file may have changed on disk after it was stored.
  if (auto valid = check(*bytes, *extension); !valid) return std::move(valid).take_error();
  return bytes;
}

Result<void> export_model_asset(const fs::path& world_file, std::string_view asset,
                                const fs::path& output_path, ModelCheck check) {
  // Reads and checks the model first, so a missing or refused one never touches the output file.
  // Its success also means that the asset name has a known extension, which the next dereference
  // needs.
  auto bytes = read_model_asset(world_file, asset, check);
  if (!bytes) return std::move(bytes).take_error();
  const std::string type = *reference_model_extension(asset);
  // A copy for the comparison only; the file is written under the path exactly as the author typed
  // it.
  std::string lower = output_path.string();
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string ending = "." + type;
  // The length test keeps the subtraction from wrapping below zero for a path shorter than the
  // ending. For a glb model "Ship.GLB" passes and "Ship.obj" is refused.
  if (lower.size() < ending.size() ||
      lower.compare(lower.size() - ending.size(), ending.size(), ending) != 0) {
    return make_error("Save the original as a " + type + " file.");
  }
  if (auto allowed = check_export_output(output_path); !allowed) return allowed;
  return write_file_atomically(output_path, *bytes);
}

bool is_safe_reader_image_name(std::string_view name) {
  // The 255 limit is in bytes, and a name made only of spaces counts as empty.
  if (trim_unicode_space(std::string(name)).empty() || name.size() > 255 || name == "." || name == "..")
    return false;
  // Without separators the name stays a single component when the callers append it to a folder.
  if (name.find_first_of("/:\\") != std::string_view::npos) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Bytes from 0x80 up pass this test, so UTF-8 names remain usable; the control characters
    // among them are caught below.
    if (c < 0x20 || c == 0x7f) return false;
    // U+0080 to U+009F are written C2 80 to C2 9F.
    if (c == 0xc2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return false;
    }
  }
  return true;
}

Result<std::string> read_guest_image_bytes(const fs::path& world_file, std::string_view name) {
  if (!is_safe_reader_image_name(name)) return make_error("unsafeImage");
  // The canonical World folder's own "world": never a link, never outside it.
  auto folder = world_assets_folder(world_file);
  // Each cause of a folder failure becomes the same code, so the caller learns only that the
  // picture cannot be had.
  if (!folder) return make_error("imageUnavailable");
  const fs::path path = *folder / std::string(name);
  return read_regular_file(path, kGuestImageBytesLimit, FileKind::Asset,
                           {"imageTooLarge", {}, "imageUnavailable"});
}

Result<std::string> read_world_picture_bytes(const fs::path& world_file, std::string_view name) {
  if (!is_safe_reader_image_name(name)) return make_error("unsafeImage");
  auto folder = parent_of(world_file);
  if (!folder) return make_error("imageUnavailable");
  auto root = canonical_path(*folder);
  if (!root) return make_error("imageUnavailable");
  // The first "world" is the owner key, mapped here to the canonical folder that holds the World
  // file; the one inside the path is the assets folder below it. The resolver therefore sees the
  // assets folder as part of the path, unlike read_guest_image_bytes, which starts from it.
  auto path = resolve_transaction_path({{"world", *root}}, "world", "world/" + std::string(name));
  if (!path) return make_error("imageUnavailable");
  return read_regular_file(*path, kGuestImageBytesLimit, FileKind::Asset,
                           {"imageTooLarge", {}, "imageUnavailable"});
}

Result<model::WorldReferenceModel> store_reference_model(const fs::path& world_file, std::string_view name,
                                                         std::string_view base64, Base64Decoder decode,
                                                         ModelCheck check) {
  // Held from the World check to the finished write, including the decoding and the content check.
  auto guard = storage_lock();
  // An unsaved World is refused first, before the name or the data is looked at.
  auto world = load_world_for_asset(world_file, "Save this World before attaching a model.");
  if (!world) return std::move(world).take_error();

  const std::string sent(name);
  if (!acceptable_name(sent, base64)) return make_error("Choose a named model smaller than 50 MB.");
  auto bytes = decode(base64);
  if (!bytes) return make_error("The model could not be read.");
  auto extension = reference_model_extension(sent);
  if (!extension) return make_error("Choose a GLB, OBJ, STL, PLY or model ZIP bundle.");
  // Nothing has been created on disk yet, so a model refused here leaves no folder or file behind.
  if (auto valid = check(*bytes, *extension); !valid) return std::move(valid).take_error();

  auto folder = world_assets_folder(world_file);
  if (!folder) return std::move(folder).take_error();
  std::error_code error;
  // An existing folder is not an error, so the first model and later ones take the same path.
  fs::create_directories(*folder, error);
  if (error) return make_error(os_error_text(error.value()));
  // The fresh UUID keeps models sent under the same name apart; only the checked extension comes
  // from the sender.
  const std::string stored = "model-" + new_uuid_v4() + "." + *extension;
  if (auto written = write_new_file_flushed(*folder / stored, *bytes); !written) {
    return std::move(written).take_error();
  }
  // The sent name survives only in this record, trimmed but with its extension; the file itself is
  // found by the stored name.
  return model::WorldReferenceModel{stored, trim_unicode_space(sent), std::nullopt};
}

}  // namespace sorvel::persistence
