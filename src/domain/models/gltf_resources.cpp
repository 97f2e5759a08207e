// The buffers and textures a glTF description names: base64 data URIs or files of its bundle.
#include <array>

#include "json/utf8/digit_values.hpp"
#include "json/text.hpp"
#include "src/domain/models/gltf_packing.hpp"

namespace sorvel::domain::models {
namespace {

// The base64 length of 52,428,800 bytes, which is also kBlobLimit: 17,476,267 groups of 4
// characters. Longer payloads are refused before any decoding.
constexpr std::uint64_t kBase64PayloadLimit = 69'905'068;
constexpr std::string_view kNotLocal = "Model resources must use local relative filenames.";

bool holds_forbidden(std::string_view name) { return name.find_first_of("#:?\\") != std::string_view::npos; }

// U+0000 to U+001F, U+007F, and U+0080 to U+009F (C2 80 to C2 9F in UTF-8).
bool holds_control(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return true;
    // Relies on valid UTF-8, which the caller checks first: a byte after C2 is then at least 80,
    // so only the upper bound is tested. C2 A0, a no-break space, passes.
    if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return true;
  }
  return false;
}

Result<ResolvedResource> resolve_data_uri(std::string_view uri, ResourceKind kind) {
  // 5 is the length of "data:" and 8 that of ";base64,". In "data:image/png;base64,AAAA" the
  // marker is at 14, media is "image/png" and the payload starts at 22. Media must match a listed
  // type exactly, so extra parameters are refused.
  const auto marker = uri.find(";base64,", 5);
  if (marker == std::string_view::npos) return make_error("Use base64 model resources.");
  const std::string_view media = uri.substr(5, marker - 5);
  const std::string_view payload = uri.substr(marker + 8);
  const bool media_ok = kind == ResourceKind::buffer
                            ? media == "application/gltf-buffer" || media == "application/octet-stream"
                            : media == "image/png" || media == "image/jpeg" || media == "image/webp";
  if (!media_ok || payload.size() > kBase64PayloadLimit)
    return make_error("Unsupported or oversized model resource.");
  auto bytes = decode_strict_base64(payload);
  if (!bytes) return make_error("Invalid base64 model resource.");
  return ResolvedResource{std::move(*bytes), std::string(media)};
}

}  // namespace

std::optional<std::string> decode_strict_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding counts only in the last group; an "=" elsewhere goes to the digit lookup like other
    // characters. Entries of v from 4 - pad on stay unset, and the expression for bits does not
    // read them.
    const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
    int v[4];
    for (int k = 0; k < 4 - pad; ++k) {
      v[k] = json::base64_digit(text[i + static_cast<std::size_t>(k)]);
      if (v[k] < 0) return std::nullopt;
    }
    const std::uint32_t bits = std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 |
                               (pad < 2 ? std::uint32_t(v[2]) << 6 : 0) | (pad < 1 ? std::uint32_t(v[3]) : 0);
    out += static_cast<char>(bits >> 16);
    // Bits that no output byte uses must be zero, so each byte string has just one spelling.
    // "TQ==" gives 0x4D0000 and decodes to "M"; "TR==" gives 0x4D1000 and is refused.
    if (pad == 2 && (bits & 0xFFFF) != 0) return std::nullopt;  // non-zero trailing bits
    if (pad < 2) out += static_cast<char>(bits >> 8 & 0xFF);
    if (pad == 1 && (bits & 0xFF) != 0) return std::nullopt;
    if (pad < 1) out += static_cast<char>(bits & 0xFF);
  }
  return out;
}

Result<ResolvedResource> resolve_model_resource(const ModelBundle& bundle, std::string_view main_path,
                                                std::string_view uri, ResourceKind kind) {
  if (uri.starts_with("data:")) return resolve_data_uri(uri, kind);
  if (uri.empty() || uri.front() == '/' || holds_forbidden(uri)) return make_error(std::string(kNotLocal));
  std::string name;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      name += uri[i];
      continue;
    }
    if (i + 2 >= uri.size() || json::hex_digit(uri[i + 1]) < 0 || json::hex_digit(uri[i + 2]) < 0)
      return make_error("Invalid model resource URI.");
    name += static_cast<char>(json::hex_digit(uri[i + 1]) * 16 + json::hex_digit(uri[i + 2]));
    i += 2;
  }
  if (!json::is_valid_utf8(name)) return make_error("Invalid model resource URI.");
  // Tested again after decoding, because escapes hide characters from the first test: "%2Fa"
  // becomes "/a" and "%3A" becomes ":".
  if (name.starts_with("/") || holds_forbidden(name) || holds_control(name))
    return make_error(std::string(kNotLocal));

  // Resolution starts in the description's folder: main_path "scenes/car/a.gltf" gives the parts
  // scenes and car, and "../tex/wood%20a.png" then leads to "scenes/tex/wood a.png". The parts are
  // views into main_path and name, so both must stay unchanged until joined is built.
  std::vector<std::string_view> parts;
  for (std::size_t start = 0, slash; start <= main_path.size(); start = slash + 1) {
    slash = main_path.find('/', start);
    if (slash == std::string_view::npos) break;  // the last part is the description itself
    parts.push_back(main_path.substr(start, slash - start));
  }
  const std::string_view decoded = name;
  for (std::size_t start = 0; start <= decoded.size();) {
    auto slash = decoded.find('/', start);
    if (slash == std::string_view::npos) slash = decoded.size();
    const std::string_view part = decoded.substr(start, slash - start);
    // Checked at each "..", so a path that leaves the bundle and comes back in is refused too.
    // Escaped dots and slashes count as well, since splitting follows decoding.
    if (part == "..") {
      if (parts.empty()) return make_error("Model resource escapes its bundle.");
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  // Joined by position, not by what is already written: an empty first part still takes its "/".
  std::string joined;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) joined += '/';
    joined += parts[k];
  }
  const auto found = bundle.find(joined);
  if (found == bundle.end())
    return make_error("Missing model resource: " + name +
                      ". Select it with the glTF or include it in the ZIP.");
  const auto dot = joined.rfind('.');
  const std::string_view extension =
      dot == std::string::npos ? std::string_view(joined) : std::string_view(joined).substr(dot + 1);
  std::optional<std::string> media;
  if (extension == "png") media = "image/png";
  if (extension == "jpg" || extension == "jpeg") media = "image/jpeg";
  if (extension == "webp") media = "image/webp";
  // A buffer may go without a media type, since pack_buffers does not read it, but embed_images
  // needs one to write the image's mimeType.
  if (!media && kind == ResourceKind::image) return make_error("Use PNG, JPEG or WebP textures.");
  return ResolvedResource{found->second, media};
}

}  // namespace sorvel::domain::models
