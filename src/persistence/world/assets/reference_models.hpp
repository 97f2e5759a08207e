// A 3-D reference model attached to a World entry: checked, then copied into the World's assets
// folder ("world" beside the World file) under a fresh name. "world.json" is not touched; the
// front end puts the answer into the entry and saves the World as usual.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::persistence {

inline constexpr std::uint64_t kReferenceModelBytesLimit = 52'428'800;   // 50 MiB
inline constexpr std::uint64_t kReferenceModelBase64Limit = 69'905'068;  // its Base64 length

// The strict RFC 4648 decoder: canonical padding, nothing else, zero trailing bits.
using Base64Decoder = Result<std::string> (*)(std::string_view text);

// The lower-cased extension after the last ".", when it is glb, obj, stl, ply or zip.
std::optional<std::string> reference_model_extension(std::string_view name);

// "world" in the canonical folder of the World file; refused when it is a symbolic link.
Result<std::filesystem::path> world_assets_folder(const std::filesystem::path& world_file);

// Whether the bytes are a model of that lower-case kind (glb, zip, obj, stl, ply); the model
// checks live above this layer (they read ZIP bundles), so callers hand them in.
using ModelCheck = Result<void> (*)(std::string_view bytes, std::string_view extension);

// The stored model `asset` ("model-", a UUID, a model extension) of the World's assets folder:
// a plain file, no link, at most 50 MiB, whose bytes pass the checks of its kind; answered
// unchanged. Takes no lock and changes nothing.
Result<std::string> read_model_asset(const std::filesystem::path& world_file, std::string_view asset,
                                     ModelCheck check);

// Copies the stored model `asset` to the author's `output_path`, which must end with the model's
// own extension (compared in lower case), written whole or not at all.
Result<void> export_model_asset(const std::filesystem::path& world_file, std::string_view asset,
                                const std::filesystem::path& output_path, ModelCheck check);

// Guest pictures of the World's images folder: at most 32,000,000 bytes.
inline constexpr std::uint64_t kGuestImageBytesLimit = 32'000'000;

// 1 to 255 bytes, not blank, not "." or "..", and none of "/", ":", "\" nor a control character
// (below U+0020, U+007F to U+009F).
bool is_safe_reader_image_name(std::string_view name);

// The bytes of the guest picture `name` inside "world" of the canonical World folder, or one of
// the codes "unsafeImage", "imageUnavailable" (cannot be resolved, opened or read) and
// "imageTooLarge" (a folder, a link, a FIFO or more than the limit). Takes no lock.
Result<std::string> read_guest_image_bytes(const std::filesystem::path& world_file, std::string_view name);

// The same picture as the World reader finds it: "world/{name}" of the owner "world" (the World
// file's folder) through the owner-path resolution, so a link anywhere on the way, or a World file
// without a folder, is "imageUnavailable".
Result<std::string> read_world_picture_bytes(const std::filesystem::path& world_file, std::string_view name);

Result<model::WorldReferenceModel> store_reference_model(const std::filesystem::path& world_file,
                                                         std::string_view name, std::string_view base64,
                                                         Base64Decoder decode, ModelCheck check);

}  // namespace sorvel::persistence
