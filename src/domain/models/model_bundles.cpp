/*
 * Turns the bytes of a ZIP into a map from file name to contents and has the one OBJ or glTF in it
 * judged together with its resources. check_model_bundle opens the archive, lets
 * read_bundle_entries fill the map under the bounds below, then hands over to the OBJ or glTF
 * check. reader_glb_from_bundle runs that whole check first and only then unpacks the archive a
 * second time, with few tests of its own. resolve_bundle_path brings paths to one spelling, for
 * entry names as well as references between files, so a plain lookup finds a resource.
 */
#include "src/domain/models/model_bundles.hpp"

#include <set>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/domain/models/texture_headers.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::domain::models {
namespace {

// 50 MiB (50 × 1,048,576), applied to the ZIP itself and again to the declared sizes of the kept
// entries together.
constexpr std::uint64_t kBundleLimit = 52'428'800;
// Counts all entries of the archive, folders and skipped ones too, while kRetainedLimit counts
// just the files kept.
constexpr std::size_t kArchiveEntryLimit = 256;
constexpr std::size_t kRetainedLimit = 128;
constexpr std::size_t kNameCharacterLimit = 200;
constexpr std::uint32_t kTextureSideLimit = 8'192;
constexpr std::uint64_t kTexturePixelLimit = 64'000'000;
constexpr std::string_view kBadName = "Invalid or duplicate model resource filename.";

// Counts code points by leaving out UTF-8 continuation bytes (10xxxxxx): "é" is the bytes C3 A9
// and counts as one.
std::size_t characters(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

bool is_retained_kind(std::string_view extension) {
  static const std::set<std::string, std::less<>> kinds = {"obj", "mtl",  "gltf", "bin", "png",
                                                           "jpg", "jpeg", "webp", "txt", "md"};
  return kinds.contains(extension);
}

std::optional<TextureFormat> texture_kind(std::string_view extension) {
  if (extension == "png") return TextureFormat::png;
  if (extension == "jpg" || extension == "jpeg") return TextureFormat::jpeg;
  if (extension == "webp") return TextureFormat::webp;
  return std::nullopt;
}

bool is_directory_name(std::string_view raw) { return raw.ends_with('/') || raw.ends_with('\\'); }

// Finder and resource-fork litter that travels in ZIPs made on a Mac.
bool is_skipped_name(std::string_view name) {
  if (name.starts_with("__MACOSX/")) return true;
  for (std::size_t start = 0; start <= name.size();) {
    auto slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view piece = name.substr(start, slash - start);
    // Any path segment can match, so "tex/._skin.png" is skipped as well as "._skin.png".
    if (piece == ".DS_Store" || piece.starts_with("._")) return true;
    start = slash + 1;
  }
  return false;
}

// Goes by the bytes alone: a name that is not valid UTF-8 is read as CP437, the historical ZIP
// encoding.
std::string entry_text_name(const archive::ZipEntry& entry) {
  return json::is_valid_utf8(entry.raw_name) ? entry.raw_name : archive::cp437_to_utf8(entry.raw_name);
}

// The upper 16 bits hold the Unix mode when a Unix tool wrote the entry; the file type 0120000 is
// a symbolic link.
bool is_link(const archive::ZipEntry& entry) {
  return ((entry.external_attributes >> 16) & 0170000) == 0120000;
}

archive::ZipLimits bundle_limits() {
  archive::ZipLimits limits;
  // Both caps lie above kBundleLimit, so the 50 MB test in read_bundle_entries is the tighter one.
  limits.max_entry_size = kBundleLimit + 1;
  limits.max_total_size = 2 * (kBundleLimit + 1);
  // Every read is capped by the entry's declared size, and the declared sizes together by
  // 50 MiB, so no ratio test is needed (a legitimate buffer of zeros compresses a thousandfold).
  limits.max_ratio = UINT64_MAX;
  // Names and links are judged entry by entry below, each with its own sentence.
  limits.refuse_unsafe_entries = false;
  return limits;
}

// Entries that will be skipped still need a readable header, but their names, sizes and methods
// are not judged. The first entry that breaks a rule ends the whole read, so a caller gets a
// complete bundle or none.
Result<ModelBundle> read_bundle_entries(archive::ZipArchive& zip) {
  if (zip.entries().size() > kArchiveEntryLimit) return make_error("Too many model bundle entries.");
  ModelBundle bundle;
  std::set<std::string> lower_names;
  std::uint64_t expanded = 0;
  std::uint64_t pixels = 0;
  for (std::size_t i = 0; i < zip.entries().size(); ++i) {
    const archive::ZipEntry& entry = zip.entries()[i];
    const bool known_method = entry.method == 0 || entry.method == 8;
    // The method is judged below, with its own sentence, once the entry is known to be kept.
    if (auto opened = zip.open_entry_header(i); !opened) return make_error("Unreadable model bundle entry.");
    if (is_directory_name(entry.raw_name)) continue;
    const std::string name = entry_text_name(entry);
    if (is_skipped_name(name)) continue;
    if (characters(name) > kNameCharacterLimit) return make_error(std::string(kBadName));
    auto resolved = resolve_bundle_path(std::nullopt, name);
    if (!resolved) return std::move(resolved).take_error();
    const std::string extension = json::ascii_lower(path_extension(name));
    // The name must already be in normal form: "tex/./a.png" resolves to "tex/a.png" and is
    // refused, since references are later looked up by their resolved path. Names that differ only
    // in case, such as "Skin.png" and "skin.png", count as duplicates.
    if (*resolved != name || !is_retained_kind(extension) ||
        !lower_names.insert(persistence::unicode_lower(name)).second || is_link(entry))
      return make_error(std::string(kBadName));
    if (!known_method) return make_error("Use an uncompressed or deflated model ZIP.");
    if (expanded > UINT64_MAX - entry.uncompressed_size) return make_error("Oversized model bundle.");
    expanded += entry.uncompressed_size;
    // The bundle does not hold this entry yet, so 128 files pass and the 129th is refused. Sizes
    // are summed before the read, so an entry over the limit is never unpacked.
    if (expanded > kBundleLimit || bundle.size() >= kRetainedLimit)
      return make_error("Keep the expanded model bundle below 50 MB and 128 files.");
    auto data = zip.read(i);
    if (!data || data->size() != entry.uncompressed_size) return make_error("Incomplete model resource.");
    if (const auto kind = texture_kind(extension)) {
      // The contents must agree with the extension: a JPEG renamed to "skin.png" is refused.
      if (detect_texture_format(*data) != *kind)
        return make_error("Model texture type does not match its filename.");
      const auto size = texture_size(*data, *kind);
      if (!size) return make_error("Unreadable model texture.");
      // The sum runs over all textures of the bundle. One of 8192 × 8192 pixels is already
      // 67,108,864 and fails the total, though each side is within its limit.
      pixels += std::uint64_t{size->width} * size->height;
      if (size->width < 1 || size->height < 1 || size->width > kTextureSideLimit ||
          size->height > kTextureSideLimit || pixels > kTexturePixelLimit)
        return make_error("Use textures up to 8192 pixels and 64 million pixels in total.");
    }
    bundle.emplace(name, std::move(*data));
  }
  return bundle;
}

}  // namespace

// Looks at the whole path, not just its last segment: "v1.2/readme" gives "2/readme", which is no
// retained kind.
std::string_view path_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// Starts from the folders of `referring` and applies the segments of `referenced` to that stack.
// From "models/chair.obj", "../tex/./wood.png" pops "models", pushes "tex", ignores "." and gives
// "tex/wood.png".
Result<std::string> resolve_bundle_path(std::optional<std::string_view> referring,
                                        std::string_view referenced) {
  const auto not_local = [] { return make_error("Model resources must use local relative filenames."); };
  // The colon rules out drive letters and URL schemes. Percent signs are refused rather than
  // decoded, so one file cannot be named in two ways.
  if (referenced.empty() || referenced.front() == '/' ||
      referenced.find_first_of("\\:%?#") != std::string_view::npos)
    return not_local();
  for (std::size_t i = 0; i < referenced.size(); ++i) {
    const auto c = static_cast<unsigned char>(referenced[i]);
    if (c < 0x20 || c == 0x7F) return not_local();
    // C2 80 to C2 9F are the UTF-8 forms of the control characters U+0080 to U+009F, which the
    // single-byte test above does not catch.
    if (c == 0xC2 && i + 1 < referenced.size() && static_cast<unsigned char>(referenced[i + 1]) <= 0x9F)
      return not_local();
  }
  std::vector<std::string_view> parts;
  if (referring) {
    for (std::size_t start = 0;;) {
      const auto slash = referring->find('/', start);
      // The text after the last slash is the referring file's own name and is not a folder, so it
      // is not pushed.
      if (slash == std::string_view::npos) break;
      parts.push_back(referring->substr(start, slash - start));
      start = slash + 1;
    }
  }
  for (std::size_t start = 0; start <= referenced.size();) {
    auto slash = referenced.find('/', start);
    if (slash == std::string_view::npos) slash = referenced.size();
    const std::string_view piece = referenced.substr(start, slash - start);
    if (piece == "..") {
      // Tested at each step, so a path that leaves the root and comes back is refused too.
      if (parts.empty()) return make_error("Model resource escapes its bundle.");
      parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = slash + 1;
  }
  std::string joined;
  for (const auto piece : parts) {
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  return joined;
}

// The view points into the bundle's own string and is valid only while that entry stays in place
// unchanged. A missing entry gets the same message as one that is not UTF-8.
Result<std::string_view> bundle_text_file(const ModelBundle& bundle, std::string_view name) {
  const auto found = bundle.find(name);
  if (found == bundle.end() || !json::is_valid_utf8(found->second))
    return make_error("Model descriptions must be UTF-8.");
  return std::string_view(found->second);
}

Result<void> check_model_bundle(std::string_view bytes) {
  if (bytes.size() > kBundleLimit) return make_error("Keep the model bundle below 50 MB.");
  auto zip = archive::ZipArchive::from_bytes(std::string(bytes), bundle_limits());
  if (!zip) return make_error("Invalid model ZIP bundle.");
  auto bundle = read_bundle_entries(*zip);
  if (!bundle) return std::move(bundle).take_error();
  std::vector<std::string_view> models;
  for (const auto& [name, data] : *bundle) {
    const std::string extension = json::ascii_lower(path_extension(name));
    if (extension == "obj" || extension == "gltf") models.push_back(name);
  }
  // No model, two models, or an OBJ beside a glTF all end here.
  if (models.size() != 1) return make_error("Choose exactly one OBJ or glTF with its resource files.");
  if (json::ascii_lower(path_extension(models[0])) == "gltf")
    return check_gltf_bundle_packs(*bundle, models[0]);
  return check_obj_bundle(*bundle, models[0]);
}

// The bundle built during the check is gone when it returns, so the archive is opened and read
// again. Names, sizes and textures are not tested a second time, which makes the check a
// precondition for the loop below.
Result<std::string> reader_glb_from_bundle(std::string_view bytes) {
  if (auto checked = check_model_bundle(bytes); !checked) return std::move(checked).take_error();
  auto zip = archive::ZipArchive::from_bytes(std::string(bytes), bundle_limits());
  if (!zip) return make_error("Invalid model bundle.");
  ModelBundle bundle;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const archive::ZipEntry& entry = zip->entries()[i];
    // Must skip the same entries as read_bundle_entries, or the packer would receive files that
    // were never judged.
    if (is_directory_name(entry.raw_name)) continue;
    const std::string name = entry_text_name(entry);
    if (is_skipped_name(name)) continue;
    auto data = zip->read(i);
    if (!data) return make_error("Unreadable model resource.");
    bundle.emplace(name, std::move(*data));
  }
  // The check has let exactly one model through, so the first glTF found is the only one. An OBJ
  // bundle falls through to the message below.
  for (const auto& [name, data] : bundle) {
    if (json::ascii_lower(path_extension(name)) == "gltf") return pack_gltf_bundle(bundle, name);
  }
  return make_error(std::string(kReaderNeedsGlb));
}

}  // namespace sorvel::domain::models
