/*
 * Builds a GLB string from a description and the resources it names. pack_gltf_bundle works on
 * copies of the buffer, view and image lists and on one growing blob: pack_buffers fills the blob
 * and yields offsets, move_views shifts the existing views by them, and embed_images appends
 * textures with a new view for each. move_views must run before embed_images, because the new
 * views already hold blob offsets and would otherwise be shifted twice. The lists then go back
 * into the document, and validate_reference_glb judges the finished bytes.
 */
#include "src/domain/models/gltf_packing.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/domain/models/glb_validation.hpp"

namespace sorvel::domain::models {
namespace {

constexpr std::size_t kResourceLimit = 128;
constexpr std::string_view kTooLarge = "Keep the complete model below 50 MB.";

const json::Value* member(const json::Value& object, std::string_view name) {
  return object.is_object() ? object.as_object().find(name) : nullptr;
}

// Writes the low four bytes, lowest first: 300 is 0x12C and gives 2C 01 00 00. Higher bits would
// be lost, so sizes are written only after the total has passed kModelBytesLimit.
void put_u32(std::string& out, std::uint64_t value) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

Result<void> check_required_extensions(const json::Value& document) {
  const json::Value* required = member(document, "extensionsRequired");
  if (!required) return {};
  bool ok = required->is_array();
  if (ok) {
    for (const json::Value& name : required->as_array())
      ok = ok && name.is_string() && is_supported_required_extension(name.as_string());
  }
  if (!ok)
    return make_error(
        "This model requires an unsupported extension. Export an uncompressed glTF or GLB copy.");
  return {};
}

// Copies every buffer into the blob; answers each buffer's blob offset.
Result<std::vector<std::uint64_t>> pack_buffers(const ModelBundle& bundle, std::string_view main_path,
                                                const std::vector<json::Value>& buffers, std::string& blob) {
  std::vector<std::uint64_t> offsets;
  for (const json::Value& buffer : buffers) {
    const json::Value* uri = member(buffer, "uri");
    if (!uri || !uri->is_string()) return make_error("Missing buffer filename.");
    auto resource = resolve_model_resource(bundle, main_path, uri->as_string(), ResourceKind::buffer);
    if (!resource) return std::move(resource).take_error();
    const json::Value* length = member(buffer, "byteLength");
    // Bytes past the declared byteLength are allowed but dropped, so a 12-byte file with
    // byteLength 10 adds 10 bytes to the blob.
    if (!is_unsigned_integer(length) || length->as_uint() < 1 || length->as_uint() > resource->bytes.size())
      return make_error("A glTF geometry buffer is incomplete.");
    auto offset = append_blob_piece(blob, std::string_view(resource->bytes).substr(0, length->as_uint()));
    if (!offset) return std::move(offset).take_error();
    offsets.push_back(*offset);
  }
  return offsets;
}

// Turns offsets within a buffer into offsets within the blob. With buffers of 10 and 20 bytes the
// second starts at 12, so a view at offset 4 of buffer 1 moves to offset 16 of buffer 0. Views
// keep their positions in the list, so indices held elsewhere in the description stay valid.
Result<void> move_views(std::vector<json::Value>& views, const std::vector<json::Value>& buffers,
                        const std::vector<std::uint64_t>& offsets) {
  for (json::Value& view : views) {
    json::Object& v = view.as_object();
    if (const json::Value* extensions = v.find("extensions");
        extensions && extensions->is_object() && extensions->as_object().contains("EXT_meshopt_compression"))
      return make_error("Export this model without meshopt compression.");
    const json::Value* buffer = v.find("buffer");
    if (!is_unsigned_integer(buffer) || buffer->as_uint() >= buffers.size())
      return make_error("Invalid glTF buffer index.");
    const json::Value* offset_value = v.find("byteOffset");
    if (offset_value && !is_unsigned_integer(offset_value)) return make_error("Invalid glTF buffer offset.");
    const std::uint64_t offset = offset_value ? offset_value->as_uint() : 0;
    const json::Value* length = v.find("byteLength");
    if (!is_unsigned_integer(length) || length->as_uint() < 1)
      return make_error("Invalid glTF buffer length.");
    const std::uint64_t index = buffer->as_uint();
    // The first test keeps the sum in the second from wrapping past zero.
    if (offset > UINT64_MAX - length->as_uint() ||
        buffer_view_outside_buffer(buffers, index, offset + length->as_uint()))
      return make_error("A glTF buffer view points outside its geometry.");
    v.insert_or_assign("byteOffset", json::Value::from_uint(offset + offsets[index]));
    v.insert_or_assign("buffer", json::Value(0));
  }
  return {};
}

Result<void> embed_images(const ModelBundle& bundle, std::string_view main_path,
                          std::vector<json::Value>& images, std::vector<json::Value>& views,
                          std::string& blob) {
  for (json::Value& image : images) {
    json::Object& i = image.as_object();
    const json::Value* uri = i.find("uri");
    // Without a uri the image has to name an existing view. Its bytes reached the blob with the
    // buffers, and the final GLB check tests it.
    if (!uri) continue;
    if (i.contains("bufferView")) return make_error("A glTF image must have one source.");
    if (!uri->is_string()) return make_error("Invalid texture filename.");
    auto resource = resolve_model_resource(bundle, main_path, uri->as_string(), ResourceKind::image);
    if (!resource) return std::move(resource).take_error();
    if (!resource->media_type) return make_error("Missing texture type.");
    if (const json::Value* mime = i.find("mimeType");
        mime && !(mime->is_string() && mime->as_string() == *resource->media_type))
      return make_error("A model texture type does not match its source.");
    auto offset = append_blob_piece(blob, resource->bytes);
    if (!offset) return std::move(offset).take_error();
    i.erase("uri");
    // views.size() is read before the new view is appended, so it is that view's index: with 3
    // views the texture gets index 3. Appending at the end leaves earlier indices unchanged.
    i.insert_or_assign("bufferView", json::Value::from_uint(views.size()));
    i.insert_or_assign("mimeType", json::Value(*resource->media_type));
    views.emplace_back(json::Object{{"buffer", json::Value(0)},
                                    {"byteLength", json::Value::from_uint(resource->bytes.size())},
                                    {"byteOffset", json::Value::from_uint(*offset)}});
  }
  return {};
}

}  // namespace

const std::array<std::string_view, 15>& supported_required_extensions() {
  // The size 15 is fixed here and in the header, so adding a name means changing both. Static
  // storage keeps the returned reference valid after the call.
  static constexpr std::array<std::string_view, 15> names = {
      "EXT_texture_webp",          "KHR_materials_ior",          "KHR_lights_punctual",
      "KHR_materials_unlit",       "KHR_materials_sheen",        "KHR_materials_volume",
      "KHR_texture_transform",     "KHR_mesh_quantization",      "KHR_materials_specular",
      "KHR_materials_clearcoat",   "EXT_mesh_gpu_instancing",    "KHR_materials_anisotropy",
      "KHR_materials_iridescence", "KHR_materials_transmission", "KHR_materials_emissive_strength"};
  return names;
}

bool is_supported_required_extension(std::string_view name) {
  const auto& names = supported_required_extensions();
  return std::find(names.begin(), names.end(), name) != names.end();
}

Result<std::uint64_t> append_blob_piece(std::string& blob, std::string_view piece) {
  // Rounds up to a multiple of 4: a blob of 10 bytes gets two zero bytes and the piece starts at
  // 12. Room is 0 when offset is past the limit, since the unsigned subtraction would wrap. When
  // the piece does not fit, blob is left as it was.
  const std::uint64_t offset = (blob.size() + 3) / 4 * 4;
  const std::uint64_t room = offset > kBlobLimit ? 0 : kBlobLimit - offset;
  if (piece.size() > room) return make_error(std::string(kTooLarge));
  blob.resize(offset, '\0');
  blob.append(piece);
  return offset;
}

Result<std::vector<json::Value>> gltf_object_array(const json::Value& document, std::string_view name) {
  const json::Value* list = member(document, name);
  if (!list) return std::vector<json::Value>{};
  if (!list->is_array() || list->as_array().size() > kSceneArrayLimit ||
      !std::all_of(list->as_array().begin(), list->as_array().end(),
                   [](const json::Value& v) { return v.is_object(); }))
    return make_error("Invalid or oversized glTF scene.");
  return list->as_array();
}

// The index must be valid, which move_views checks beforehand. A view ending exactly at byteLength
// is inside: end 10 with length 10 gives false.
bool buffer_view_outside_buffer(const std::vector<json::Value>& buffers, std::uint64_t buffer,
                                std::uint64_t end) {
  const json::Value* length = member(buffers[buffer], "byteLength");
  return (is_unsigned_integer(length) ? length->as_uint() : 0) < end;
}

Result<std::string> pack_gltf_bundle(const ModelBundle& bundle, std::string_view main_path) {
  const auto main = bundle.find(main_path);
  if (main == bundle.end()) return make_error("Missing glTF scene.");
  if (main->second.size() > kGlbJsonLimit)
    return make_error("Use a glTF scene description smaller than 8 MB.");
  auto parsed = json::parse(main->second);
  if (!parsed) return make_error("Invalid glTF scene description.");
  json::Value document = std::move(*parsed);
  const json::Value* asset = member(document, "asset");
  const json::Value* version = asset ? member(*asset, "version") : nullptr;
  if (!version || !version->is_string() || version->as_string() != "2.0")
    return make_error("Choose a glTF 2.0 model.");
  if (auto ok = check_required_extensions(document); !ok) return std::move(ok).take_error();

  auto buffers = gltf_object_array(document, "buffers");
  if (!buffers) return std::move(buffers).take_error();
  auto views = gltf_object_array(document, "bufferViews");
  if (!views) return std::move(views).take_error();
  auto images = gltf_object_array(document, "images");
  if (!images) return std::move(images).take_error();
  // The limit applies to each list separately, so 128 buffers and 128 textures pass together. At
  // least one buffer is required, but textures may be absent.
  if (buffers->empty() || buffers->size() > kResourceLimit || images->size() > kResourceLimit)
    return make_error("Use a model with at most 128 buffers and textures.");

  std::string blob;
  auto offsets = pack_buffers(bundle, main_path, *buffers, blob);
  if (!offsets) return std::move(offsets).take_error();
  if (auto ok = move_views(*views, *buffers, *offsets); !ok) return std::move(ok).take_error();
  if (auto ok = embed_images(bundle, main_path, *images, *views, blob); !ok)
    return std::move(ok).take_error();

  json::Object& root = document.as_object();
  // Taken before padding, so byteLength counts only the data. The chunk may then be up to 3 bytes
  // longer, which check_buffers allows.
  const std::uint64_t blob_length = blob.size();
  root.insert_or_assign("buffers", json::Value(json::Array{json::Value(
                                       json::Object{{"byteLength", json::Value::from_uint(blob_length)}})}));
  // glTF 2.0 allows no empty top-level arrays: an empty list is left out rather than written as
  // [] (which the Khronos validator refuses as an empty entity).
  if (views->empty())
    root.erase("bufferViews");
  else
    root.insert_or_assign("bufferViews", json::Value(std::move(*views)));
  if (images->empty())
    root.erase("images");
  else
    root.insert_or_assign("images", json::Value(std::move(*images)));

  std::string text = json::write_compact(document);
  // The chunk loop refuses lengths that are not multiples of 4. The text is padded with spaces
  // because JSON permits trailing whitespace, while zero bytes would not parse.
  text.resize((text.size() + 3) / 4 * 4, ' ');
  blob.resize((blob.size() + 3) / 4 * 4, '\0');
  // 28 is the 12-byte header plus two 8-byte chunk headers. A text of 101 bytes and a blob of 10
  // give 28 + 104 + 12 = 144.
  if (28 + text.size() + blob.size() > kModelBytesLimit) return make_error(std::string(kTooLarge));
  std::string glb = "glTF";
  put_u32(glb, 2);
  put_u32(glb, 28 + text.size() + blob.size());
  put_u32(glb, text.size());
  glb += "JSON";
  glb += text;
  put_u32(glb, blob.size());
  // The explicit length keeps the fourth byte, a zero, which appending the bare literal would
  // drop.
  glb += std::string_view("BIN\0", 4);
  glb += blob;
  // Catches what the steps above do not look at, such as accessor counts, the node tree, texture
  // dimensions and images that came with their own bufferView.
  if (auto valid = validate_reference_glb(glb); !valid) return std::move(valid).take_error();
  return glb;
}

// Builds the whole GLB and discards it, so it costs as much time and memory as packing and reports
// the same errors.
Result<void> check_gltf_bundle_packs(const ModelBundle& bundle, std::string_view main_path) {
  auto packed = pack_gltf_bundle(bundle, main_path);
  if (!packed) return std::move(packed).take_error();
  return {};
}

}  // namespace sorvel::domain::models
