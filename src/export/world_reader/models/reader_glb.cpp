// One self-contained GLB for the reader from a model file of the World: a GLB is checked and
// kept; a glTF bundle (a ZIP with a .gltf and the buffers and pictures it names) is packed into
// one GLB whose binary chunk holds them all.
#include <algorithm>
#include <cstring>

#include "json/text.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/export/common/base64.hpp"
#include "src/export/world_reader/models/reader_models.hpp"
#include "src/persistence/worlds/reference_models.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

constexpr std::string_view kOtherKinds =
    "Interactive reader models currently need GLB or a glTF bundle. Export this model as GLB first.";
constexpr std::string_view kNotSelfContained =
    "Export a self-contained reader GLB without external resources or unsupported compression.";

std::uint32_t u32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(k)]);
  return v;
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::string lower_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? "" : name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Compression the bundled viewer has no decoder for.
bool needs_missing_decoder(const json::Value& document) {
  const json::Value* required = document.find("extensionsRequired");
  if (!required || !required->is_array()) return false;
  for (const json::Value& name : required->as_array()) {
    if (!name.is_string()) continue;
    const std::string& n = name.as_string();
    if (n == "KHR_draco_mesh_compression" || n == "EXT_meshopt_compression" || n == "KHR_texture_basisu" ||
        n == "KHR_meshopt_compression")
      return true;
  }
  return false;
}

std::string glb_of(const json::Value& document, std::string_view binary) {
  std::string json = json::write_compact(document);
  while (json.size() % 4) json += ' ';
  std::string bin(binary);
  while (bin.size() % 4) bin += '\0';
  std::string out = "glTF";
  put_u32(out, 2);
  put_u32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
  put_u32(out, static_cast<std::uint32_t>(json.size()));
  out += "JSON";
  out += json;
  if (!bin.empty()) {
    put_u32(out, static_cast<std::uint32_t>(bin.size()));
    out += std::string("BIN\0", 4);
    out += bin;
  }
  return out;
}

std::string percent_decoded(std::string_view uri) {
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(uri.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// The bytes a buffer or picture `uri` of the bundle names: embedded data, or an entry of the
// ZIP beside the .gltf. Anything reaching outside the bundle is refused.
Result<std::string> resource(archive::ZipArchive& zip, std::string_view folder, std::string_view uri) {
  if (uri.starts_with("data:")) {
    const auto comma = uri.find(',');
    if (comma == std::string_view::npos || uri.substr(0, comma).find(";base64") == std::string_view::npos)
      return make_error(std::string(kNotSelfContained));
    return base64_decode(uri.substr(comma + 1));
  }
  const std::string name = percent_decoded(uri);
  if (name.empty() || name.find(':') != std::string::npos || name.starts_with("/") ||
      name.find("..") != std::string::npos)
    return make_error(std::string(kNotSelfContained));
  auto index = zip.find(std::string(folder) + name);
  if (!index) return make_error(std::string(kNotSelfContained));
  return zip.read(*index);
}

Result<std::string> pack_bundle(std::string_view bytes) {
  archive::ZipLimits limits;
  limits.max_total_size = persistence::kReferenceModelBytesLimit * 4;
  auto zip = archive::ZipArchive::from_bytes(std::string(bytes), limits);
  if (!zip) return make_error(std::string(kNotSelfContained));
  const auto gltf = std::find_if(
      zip->entries().begin(), zip->entries().end(),
      [](const archive::ZipEntry& e) { return !e.is_directory() && lower_extension(e.name) == "gltf"; });
  if (gltf == zip->entries().end()) return make_error(std::string(kNotSelfContained));
  const std::string gltf_name = gltf->name;
  const std::string folder = gltf_name.substr(0, gltf_name.rfind('/') + 1);
  auto text = zip->read(static_cast<std::size_t>(gltf - zip->entries().begin()));
  if (!text) return make_error(std::string(kNotSelfContained));
  auto parsed = json::parse(*text);
  if (!parsed || !parsed->is_object()) return make_error(std::string(kNotSelfContained));
  json::Value document = std::move(*parsed);
  if (needs_missing_decoder(document)) return make_error(std::string(kNotSelfContained));

  std::string binary;
  std::vector<std::uint64_t> offsets;
  json::Object& root = document.as_object();
  if (json::Value* buffers = root.find("buffers"); buffers && buffers->is_array()) {
    for (json::Value& buffer : buffers->as_array()) {
      const json::Value* uri = buffer.find("uri");
      if (!uri || !uri->is_string()) return make_error(std::string(kNotSelfContained));
      auto data = resource(*zip, folder, uri->as_string());
      if (!data) return std::move(data).take_error();
      while (binary.size() % 4) binary += '\0';
      offsets.push_back(binary.size());
      binary += *data;
    }
  }
  json::Array views;
  if (json::Value* existing = root.find("bufferViews"); existing && existing->is_array())
    views = existing->as_array();
  for (json::Value& view : views) {
    if (!view.is_object()) return make_error(std::string(kNotSelfContained));
    json::Object& v = view.as_object();
    const json::Value* buffer = v.find("buffer");
    if (!buffer || !buffer->is_integer() || buffer->as_uint() >= offsets.size())
      return make_error(std::string(kNotSelfContained));
    const std::uint64_t offset =
        v.find("byteOffset") && v.find("byteOffset")->is_integer() ? v.find("byteOffset")->as_uint() : 0;
    v.insert_or_assign("byteOffset", json::Value::from_uint(offsets[buffer->as_uint()] + offset));
    v.insert_or_assign("buffer", json::Value(0));
  }
  if (json::Value* images = root.find("images"); images && images->is_array()) {
    for (json::Value& image : images->as_array()) {
      if (!image.is_object()) continue;
      json::Object& i = image.as_object();
      const json::Value* uri = i.find("uri");
      if (!uri) continue;
      if (!uri->is_string()) return make_error(std::string(kNotSelfContained));
      const std::string ext = lower_extension(uri->as_string());
      auto data = resource(*zip, folder, uri->as_string());
      if (!data) return std::move(data).take_error();
      while (binary.size() % 4) binary += '\0';
      json::Object view{{"buffer", json::Value(0)},
                        {"byteOffset", json::Value::from_uint(binary.size())},
                        {"byteLength", json::Value::from_uint(data->size())}};
      binary += *data;
      i.erase("uri");
      i.insert_or_assign("bufferView", json::Value::from_uint(views.size()));
      if (!i.contains("mimeType"))
        i.insert_or_assign("mimeType", json::Value(ext == "png"    ? "image/png"
                                                   : ext == "webp" ? "image/webp"
                                                                   : "image/jpeg"));
      views.emplace_back(std::move(view));
    }
  }
  if (!views.empty()) root.insert_or_assign("bufferViews", json::Value(std::move(views)));
  if (!binary.empty())
    root.insert_or_assign("buffers", json::Value(json::Array{json::Value(json::Object{
                                         {"byteLength", json::Value::from_uint(binary.size())}})}));
  else
    root.erase("buffers");
  return glb_of(document, binary);
}

}  // namespace

Result<std::string> read_world_model_file(const std::filesystem::path& world_file, std::string_view asset) {
  return persistence::read_model_asset(world_file, asset);
}

Result<std::string> prepare_reader_glb(std::string_view bytes, std::string_view asset) {
  const std::string ext = lower_extension(asset);
  if (ext == "zip") return pack_bundle(bytes);
  if (ext != "glb") return make_error(std::string(kOtherKinds));
  if (auto valid = persistence::check_model_bytes(bytes, "glb"); !valid)
    return make_error(std::string(kNotSelfContained));
  auto document = json::parse(bytes.substr(20, u32(bytes, 12)));
  if (!document || needs_missing_decoder(*document)) return make_error(std::string(kNotSelfContained));
  return std::string(bytes);
}

}  // namespace sorvel::exporting::world_reader::art
