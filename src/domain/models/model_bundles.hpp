// ZIP bundles of 3-D reference models: one OBJ with its MTL material files and textures, or one
// glTF with its buffers and images. The check reads the archive into a bundle under fixed bounds
// (entries, sizes, names, texture headers) and judges it; the reader packs a glTF bundle into
// the one GLB the interactive World reader embeds. Nothing is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/domain/models/gltf_packing.hpp"

namespace sorvel::domain::models {

inline constexpr std::string_view kReaderNeedsGlb =
    "Interactive reader models currently need GLB or a glTF bundle. Export this model as GLB first.";

Result<void> check_model_bundle(std::string_view bytes);

// The GLB of a stored glTF bundle, or the check's or the packer's message.
Result<std::string> reader_glb_from_bundle(std::string_view bytes);

// `referenced` relative to the folder of `referring` (nothing: the bundle root), normalised; or
// "Model resources must use local relative filenames." / "Model resource escapes its bundle.".
Result<std::string> resolve_bundle_path(std::optional<std::string_view> referring,
                                        std::string_view referenced);

// The file name of an MTL texture statement after its -s, -o and -bm options.
Result<std::string> parse_texture_statement(const std::vector<std::string_view>& words);

// The entry's bytes as UTF-8 text, or "Model descriptions must be UTF-8.".
Result<std::string_view> bundle_text_file(const ModelBundle& bundle, std::string_view name);

// The text after the last "." (the whole name when there is none).
std::string_view path_extension(std::string_view name);

// The OBJ bundle's materials and textures: libraries named, materials defined, textures present,
// texture coordinates on textured faces.
Result<void> check_obj_bundle(const ModelBundle& bundle, std::string_view obj_name);

}  // namespace sorvel::domain::models
