// Packing a glTF bundle (a .gltf description with its buffers and textures, as files of a ZIP or
// as base64 data URIs) into ONE self-contained GLB: every buffer and texture is copied byte for
// byte into a single geometry blob, the description is rewritten to point into it, and the
// result must pass the GLB check. The bundle is never changed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain::models {

// Relative path inside the bundle ("/" between folders, as stored in the ZIP) to its bytes.
using ModelBundle = std::map<std::string, std::string, std::less<>>;

// The required glTF extensions the reader's viewer supports.
const std::array<std::string_view, 15>& supported_required_extensions();
bool is_supported_required_extension(std::string_view name);

Result<std::string> pack_gltf_bundle(const ModelBundle& bundle, std::string_view main_path);
// The same packing as a dry run: only whether it succeeds.
Result<void> check_gltf_bundle_packs(const ModelBundle& bundle, std::string_view main_path);

enum class ResourceKind : std::uint8_t { buffer, image };

struct ResolvedResource {
  std::string bytes;
  std::optional<std::string> media_type;
};

// A buffer or texture URI of the description at `main_path`: a base64 data URI, or a file of the
// bundle relative to the description's folder that never climbs out of the bundle.
Result<ResolvedResource> resolve_model_resource(const ModelBundle& bundle, std::string_view main_path,
                                                std::string_view uri, ResourceKind kind);

inline constexpr std::uint64_t kBlobLimit = 52'428'800;

// Appends `piece` at the next multiple of 4 and answers its offset; or "Keep the complete model
// below 50 MB." when the blob would pass 50 MiB.
Result<std::uint64_t> append_blob_piece(std::string& blob, std::string_view piece);

// The named member as a list of objects: absent is empty; else at most 25,000 objects, or
// "Invalid or oversized glTF scene.".
Result<std::vector<json::Value>> gltf_object_array(const json::Value& document, std::string_view name);

// Whether a view ending at `end` runs past the `byteLength` its buffer declares (0 when that is
// not an unsigned integer).
bool buffer_view_outside_buffer(const std::vector<json::Value>& buffers, std::uint64_t buffer,
                                std::uint64_t end);

// RFC 4648 base64 with "=" padding, canonical final bits and nothing else; nothing otherwise.
std::optional<std::string> decode_strict_base64(std::string_view text);

}  // namespace sorvel::domain::models
