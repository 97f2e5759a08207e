/*
 * Sends a model to the check for its type, and for the reader yields a GLB that refers to nothing
 * outside itself. prepare_reader_model validates or packs first, then parses the scene JSON of the
 * result and walks it with reader_model_self_contained.
 */
#include "src/domain/models/model_checks.hpp"

#include "json/text.hpp"
#include "src/domain/models/glb_validation.hpp"
#include "src/domain/models/gltf_packing.hpp"
#include "src/domain/models/mesh_validation.hpp"
#include "src/domain/models/model_bundles.hpp"

namespace sorvel::domain::models {

Result<void> validate_model_bytes(std::string_view bytes, std::string_view extension) {
  if (extension == "glb") return validate_reference_glb(bytes);
  if (extension == "zip") return check_model_bundle(bytes);
  // Other extensions go here too; validate_mesh_file refuses those it does not know.
  return validate_mesh_file(bytes, extension);
}

bool reader_model_self_contained(const json::Value& value, unsigned depth) {
  // Callers start at 0. The bound limits the recursion, and a deeper scene counts as not
  // self-contained.
  if (depth > 64) return false;
  if (value.is_object()) {
    const json::Object& object = value.as_object();
    if (object.contains("uri") || object.contains("EXT_meshopt_compression")) return false;
    for (const auto& [name, item] : object)
      if (!reader_model_self_contained(item, depth + 1)) return false;
    return true;
  }
  if (value.is_array()) {
    for (const json::Value& item : value.as_array())
      if (!reader_model_self_contained(item, depth + 1)) return false;
  }
  return true;
}

Result<std::string> prepare_reader_model(std::string_view bytes, std::string_view file_name) {
  const std::string_view ending = file_name.size() >= 4 ? file_name.substr(file_name.size() - 4) : "";
  std::string glb;
  if (ending == ".zip") {
    auto packed = reader_glb_from_bundle(bytes);
    if (!packed) return std::move(packed).take_error();
    glb = std::move(*packed);
  } else if (ending == ".glb") {
    if (auto valid = validate_reference_glb(bytes); !valid) return std::move(valid).take_error();
    glb = std::string(bytes);
  } else {
    return make_error(std::string(kReaderNeedsGlb));
  }
  if (glb.size() < 16) return make_error("Incomplete GLB model.");
  // A GLB has a 12-byte header, then the JSON chunk's length at byte 12 and its type at 16, so the
  // text starts at 20.
  auto document = json::parse(std::string_view(glb).substr(20, little_endian_u32(glb, 12)));
  if (!document) return make_error("Invalid model scene.");
  bool supported = reader_model_self_contained(*document, 0);
  if (const json::Value* required =
          document->is_object() ? document->as_object().find("extensionsRequired") : nullptr) {
    // A value that is no array makes the scene unsupported, and the test must stand before the
    // as_array call. Without the member nothing more is asked.
    supported = supported && required->is_array();
    if (supported) {
      for (const json::Value& name : required->as_array())
        supported = supported && name.is_string() && is_supported_required_extension(name.as_string());
    }
  }
  if (!supported)
    return make_error(
        "Export a self-contained reader GLB without external resources or unsupported compression.");
  return glb;
}

}  // namespace sorvel::domain::models
