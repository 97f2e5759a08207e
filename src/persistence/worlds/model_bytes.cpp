// Light structural checks of the 3-D model kinds a World entry accepts: enough to refuse a file
// of the wrong kind or a GLB that needs files beside it, not a full mesh reader.
#include <cstdint>
#include <cstring>

#include "json/text.hpp"
#include "src/persistence/worlds/reference_models.hpp"

namespace sorvel::persistence {

namespace {

// Takes the highest byte first, so the bytes 02 00 00 00 give 2. The caller must already know that
// four bytes exist from `at`, because nothing is checked here.
std::uint32_t little_endian_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int k = 3; k >= 0; --k)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  return value;
}

// A text shorter than the prefix compares unequal, since `substr` cuts at the end of the text.
bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A URI that points outside the file (data: URIs travel inside it).
bool outside_uri(const json::Value& item) {
  if (!item.is_object()) return false;
  const json::Value* uri = item.as_object().find("uri");
  // A `uri` that is not a string counts as outside too, so a malformed entry is refused and not
  // passed over.
  return uri && !(uri->is_string() && starts_with(uri->as_string(), "data:"));
}

// The first 20 bytes are the 12-byte file header (magic, version, total length) and the 8-byte
// header of the first chunk (length, type). The size test comes first because the later reads rely
// on those bytes.
Result<void> check_glb(std::string_view bytes) {
  const std::string unreadable = "The GLB model could not be read.";
  if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF") return make_error(unreadable);
  if (little_endian_u32(bytes, 4) != 2) return make_error("Choose a glTF 2.0 GLB model.");
  if (little_endian_u32(bytes, 8) != bytes.size()) return make_error(unreadable);
  // Held in 64 bits so that adding 20 cannot wrap: in 32 bits a length of 4,294,967,295 would
  // become 19 and pass the size test below.
  const std::uint64_t json_length = little_endian_u32(bytes, 12);
  if (bytes.substr(16, 4) != "JSON" || 20 + json_length > bytes.size()) return make_error(unreadable);
  auto document = json::parse(bytes.substr(20, json_length));
  if (!document || !document->is_object()) return make_error(unreadable);
  for (const char* list : {"buffers", "images"}) {
    const json::Value* items = document->as_object().find(list);
    // A model without buffers or images has nothing to look up outside itself, so a missing list
    // is accepted.
    if (!items || !items->is_array()) continue;
    for (const auto& item : items->as_array()) {
      if (outside_uri(item))
        return make_error("The GLB model needs files beside it; choose a self-contained GLB.");
    }
  }
  return {};
}

Result<void> check_stl(std::string_view bytes) {
  // Binary STL is an 80-byte header, a 32-bit triangle count and 50 bytes a triangle, so two
  // triangles need exactly 184 bytes. It is tried before the text form because a binary header may
  // hold any text, even "solid". The 64-bit factor keeps a huge count from wrapping.
  if (bytes.size() >= 84 && 84 + 50ull * little_endian_u32(bytes, 80) == bytes.size()) return {};
  const auto first = bytes.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && starts_with(bytes.substr(first), "solid") &&
      bytes.find("facet") != std::string_view::npos && bytes.find("endsolid") != std::string_view::npos) {
    return {};
  }
  return make_error("The STL model could not be read.");
}

// Looks for at least one vertex line and one face line and reads no numbers or indices.
Result<void> check_obj(std::string_view bytes) {
  bool vertex = false, face = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    const auto first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos) line = line.substr(first);
    // The blank after the letter matters: "vn" and "vt" lines are normals and texture coordinates,
    // not vertices.
    vertex = vertex || starts_with(line, "v ") || starts_with(line, "v\t");
    face = face || starts_with(line, "f ") || starts_with(line, "f\t");
    at = end + 1;
  }
  if (!json::is_valid_utf8(bytes) || !vertex || !face)
    return make_error("The OBJ model has no vertices or faces.");
  return {};
}

Result<void> check_ply(std::string_view bytes) {
  // The line end belongs to the test, so a longer word that starts with "ply" does not pass. The
  // body after the header is not read, so text and binary PLY are treated alike.
  if ((starts_with(bytes, "ply\n") || starts_with(bytes, "ply\r\n")) &&
      bytes.find("element vertex") != std::string_view::npos &&
      bytes.find("end_header") != std::string_view::npos) {
    return {};
  }
  return make_error("The PLY model could not be read.");
}

// A local file header first and an end-of-central-directory record within the last 64 KiB.
Result<void> check_zip(std::string_view bytes) {
  if (starts_with(bytes, std::string_view("PK\x03\x04", 4)) && bytes.size() >= 22) {
    // The end record takes 22 bytes and its comment at most 65,535, together 65,557. In a bundle
    // of 100,000 bytes the record must therefore start at 34,443 or later.
    const std::size_t from = bytes.size() > 65557 ? bytes.size() - 65557 : 0;
    if (bytes.rfind(std::string_view("PK\x05\x06", 4)) != std::string_view::npos &&
        bytes.rfind(std::string_view("PK\x05\x06", 4)) >= from) {
      return {};
    }
  }
  return make_error("The model ZIP bundle could not be read.");
}

}  // namespace

// The extension is compared exactly, without a dot and in lower case; "GLB" would fall through to
// the error.
Result<void> check_model_bytes(std::string_view bytes, std::string_view extension) {
  if (extension == "glb") return check_glb(bytes);
  if (extension == "stl") return check_stl(bytes);
  if (extension == "obj") return check_obj(bytes);
  if (extension == "ply") return check_ply(bytes);
  if (extension == "zip") return check_zip(bytes);
  return make_error("Choose a GLB, OBJ, STL, PLY or model ZIP bundle.");
}

}  // namespace sorvel::persistence
