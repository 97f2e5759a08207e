// A 3-D reference model attached to a World entry: checked, then copied into the World's assets
// folder ("world" beside the World file) under a fresh name. "world.json" is not touched; the
// front end puts the answer into the entry and saves the World as usual.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/entry_attachments.hpp"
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

// Whether the bytes are a model of that kind: a self-contained binary glTF 2.0, an OBJ, STL or
// PLY mesh, or a ZIP bundle. Nothing is converted.
Result<void> validate_model_bytes(std::string_view bytes, std::string_view extension);

Result<model::WorldReferenceModel> store_reference_model(const std::filesystem::path& world_file,
                                                         std::string_view name, std::string_view base64,
                                                         Base64Decoder decode);

}  // namespace sorvel::persistence
