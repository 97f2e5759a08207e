/*
 * Opens a source file as a ZIP package, reads parts out of it and turns its picture entries into
 * files in a staging folder. A picture passes through stage_package_picture, which judges the
 * entry by its name, reads the bytes and gives them to stage_picture, where the pixel size is
 * probed from the content. Failures come back as values in the result, and callers must test for
 * them before taking the other alternative.
 */
#include "src/import/formats/package_helpers.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "src/archive/xml_events.hpp"
#include "src/archive/zip_entry_names.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::importers {
namespace {

// The length test must come first: with a shorter text the subtraction would wrap around and
// substr would throw.
bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Reads two bytes without a bounds check, so callers must have tested the length. The casts keep
// bytes of 0x80 and above from turning negative where char is signed. The bytes 02 58 give 600.
std::uint32_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) << 8 |
                                    static_cast<unsigned char>(b[at + 1]));
}
std::uint32_t be32(std::string_view b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
// Low byte first: 20 03 gives 800.
std::uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                            << 8);
}

}  // namespace

ImportResult<std::string> read_zip_entry(archive::ZipArchive& package, std::string_view name) {
  auto index = archive::find_zip_entry(package, name);
  if (!index) return ImportError{ImportError::Kind::Failed, "entry not found in ZIP: " + std::string(name)};
  auto bytes = package.read(*index);
  if (!bytes) return ImportError{ImportError::Kind::Io, bytes.error()};
  return std::move(*bytes);
}

std::optional<std::string> image_media_type(std::string_view name) {
  if (name.size() <= 3) return std::nullopt;
  // Lowering the name first lets "COVER.JPG" match as well.
  const std::string lower = json::ascii_lower(name);
  if (ends_with(lower, ".png")) return "image/png";
  if (ends_with(lower, ".jpg") || ends_with(lower, ".jpeg")) return "image/jpeg";
  if (ends_with(lower, ".gif")) return "image/gif";
  if (ends_with(lower, ".webp")) return "image/webp";
  if (ends_with(lower, ".tif") || ends_with(lower, ".tiff")) return "image/tiff";
  return std::nullopt;
}

// Each branch tests the length before it reads fixed offsets, so a cut-off header gives none. The
// size is taken as the header states it; the picture itself is not decoded.
std::optional<std::pair<std::uint32_t, std::uint32_t>> probe_image_size(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
    return std::pair{be32(b, 16), be32(b, 20)};
  if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a"))
    return std::pair{le16(b, 6), le16(b, 8)};
  // 30 bytes cover the furthest read below, byte 29 of the extended form. That form stores each
  // side less one in three bytes, low byte first: 1F 03 00 is 799 and gives 800.
  if (b.size() >= 30 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") {
    const std::string_view chunk = b.substr(12, 4);
    if (chunk == "VP8X")
      return std::pair{
          1 + (le16(b, 24) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[26])) << 16),
          1 + (le16(b, 27) | static_cast<std::uint32_t>(static_cast<unsigned char>(b[29])) << 16)};
    // The side is in the low 14 bits; the mask removes the two scaling bits above them.
    if (chunk == "VP8 ") return std::pair{le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff};
    if (chunk == "VP8L" && b.size() >= 25) {
      const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<unsigned char>(b[21])) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(b[22])) << 8 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(b[23])) << 16 |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(b[24])) << 24;
      // Both sides are packed less one, the width in bits 0 to 13 and the height in bits 14 to 27,
      // so stored values of 799 and 599 give 800 by 600.
      return std::pair{1 + (bits & 0x3fff), 1 + ((bits >> 14) & 0x3fff)};
    }
    return std::nullopt;
  }
  if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) {
    // Walk the JPEG segments to the first start-of-frame marker.
    std::size_t at = 2;
    // The bound covers the furthest read of a round, at + 8, the last byte of the width.
    while (at + 9 < b.size()) {
      if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
      const unsigned marker = static_cast<unsigned char>(b[at + 1]);
      // Extra 0xFF bytes may pad the space before a marker, so the walk moves on by one and looks
      // again.
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      const std::uint32_t length = be16(b, at + 2);
      // The three excluded codes lie within the frame range but mark other segments, whose bytes
      // at these offsets are no picture size.
      const bool frame =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      // The frame header holds the height before the width, hence the later offset first.
      if (frame) return std::pair{be16(b, at + 7), be16(b, at + 5)};
      // The length counts its own two bytes, so less than 2 is invalid. A segment at 2 with length
      // 16 puts the next marker at 20.
      if (length < 2) return std::nullopt;
      at += 2 + length;
    }
  }
  return std::nullopt;
}

std::string source_file_stem(const std::filesystem::path& path) {
  // A path that ends in a separator has no file name, so the whole path is shown instead.
  if (!path.has_filename()) return lenient_utf8(path.string());
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  // A dot in first place does not begin an extension: ".notes" stays whole, while "draft.v2.odt"
  // gives "draft.v2".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  // Names that are not UTF-8 show their bad bytes as U+FFFD.
  return lenient_utf8(stem);
}

std::variant<model::ImageAsset, std::string> stage_picture(const std::filesystem::path& assets_folder,
                                                           std::string_view extension_from,
                                                           std::string_view bytes, std::string mime_type) {
  const std::string from(extension_from);
  // Only the part after the last slash is searched, so a dot in a folder name is not taken for an
  // extension: "a.b/cover" gives "bin".
  const auto slash = from.find_last_of('/');
  const std::string last = slash == std::string::npos ? from : from.substr(slash + 1);
  const auto dot = last.rfind('.');
  std::string extension = dot == std::string::npos ? "bin" : json::ascii_lower(last.substr(dot + 1));
  // The extension becomes part of a file name, so only lower-case ASCII letters and digits are let
  // through. "x.p-g" and "x." both end up as "bin".
  const bool plain =
      !extension.empty() && std::all_of(extension.begin(), extension.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      });
  if (!plain) extension = "bin";
  model::ImageAsset asset;
  asset.id = persistence::new_uuid_v4();
  asset.filename = asset.id.substr(0, 8) + "." + extension;
  asset.mime_type = std::move(mime_type);
  // An unrecognised header is no failure; the asset just keeps its default size.
  if (auto size = probe_image_size(bytes)) {
    asset.width_px = size->first;
    asset.height_px = size->second;
  }
  // The asset is returned only once its file is written, so a described picture has its bytes on
  // disk.
  if (auto written = persistence::write_file_atomically(assets_folder / asset.filename, bytes); !written)
    return written.error();
  return asset;
}

ImportResult<std::optional<model::ImageAsset>> stage_package_picture(
    archive::ZipArchive& package, const std::string& path, const std::filesystem::path& assets_folder) {
  auto media_type = image_media_type(path);
  // Tested before the lookup, so a reference with no picture's name, even one to an entry that
  // does not exist, gives none and no error.
  if (!media_type) return std::optional<model::ImageAsset>();
  // The lookup's own cause is shown, so a damaged entry name is not reported as a missing picture.
  auto index = archive::find_zip_entry(package, path);
  if (!index)
    return ImportError{ImportError::Kind::Failed, "Could not read image " + path + ": " + index.error()};
  auto bytes = package.read(*index);
  if (!bytes)
    return ImportError{ImportError::Kind::Failed, "Could not read image " + path + ": " + bytes.error()};
  auto staged = stage_picture(assets_folder, path, *bytes, *media_type);
  if (auto* failure = std::get_if<std::string>(&staged))
    return ImportError{ImportError::Kind::Failed, "Could not prepare image " + path + ": " + *failure};
  return std::optional<model::ImageAsset>(std::get<model::ImageAsset>(std::move(staged)));
}

ImportResult<archive::ZipArchive> open_package(const std::filesystem::path& source) {
  std::error_code error;
  // Using the error_code form means nothing is thrown; a path that cannot be examined counts as
  // missing.
  if (!std::filesystem::exists(source, error))
    return ImportError{ImportError::Kind::Io, "No such file or directory (os error 2)"};
  // A file that cannot be opened is a reading failure; only one that opens and holds no
  // package is not this format.
  const archive::ZipLimits limits;
  auto opened = persistence::open_for_reading(source, persistence::Links::Follow, limits.max_archive_size);
  if (opened.problem != persistence::OpenProblem::None)
    return ImportError{
        ImportError::Kind::Io,
        persistence::open_problem_text(source, opened.problem, opened.error, persistence::FileKind::Asset)};
  // The archive takes over the file already opened instead of opening the path again, and the same
  // limits apply to both steps.
  auto package = archive::ZipArchive::from_open_file(std::move(opened.file), limits);
  if (!package) return ImportError{ImportError::Kind::Zip, package.error()};
  return std::move(*package);
}

}  // namespace sorvel::importers
