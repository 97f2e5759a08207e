// Pictures and design files rendered from a World by the window and saved where the author
// chose: the World must be the one saved on disk, the bytes must be of the kind the file's
// extension names, and the file is written whole or not at all. Neither kind of export may land
// inside the World's own folder (which holds `world.json` and its images folder), directly or
// through a link, so that no export replaces a stored World file or picture; both are bounded to
// 48 MiB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/assets/world_plates.hpp"

namespace sorvel::persistence {

inline constexpr std::size_t kExportBase64Limit = 67'108'868;  // four more than 48 MiB take
inline constexpr std::size_t kExportBytesLimit = 50'331'648;   // 48 MiB
inline constexpr std::size_t kExportNameLimit = 1'000;         // bytes of a design's name

// The checks of the kinds that need a reader: a font file, a ZIP archive. Yes or no only.
struct ExportReaders {
  bool (*is_font)(std::string_view bytes) = nullptr;
  bool (*is_zip)(std::string_view bytes) = nullptr;
};

// The extension after the last "." of the file name, ASCII letters lower-cased; none when there
// is none.
std::optional<std::string> export_extension(const std::filesystem::path& path);

// Whether the bytes are a picture of the kind: "png" (the signature) or "svg" (UTF-8 text that
// begins, after white space, with "<svg" and a space).
bool picture_bytes_match(std::string_view extension, std::string_view bytes);

// Whether the bytes are a design file of the kind: png, jpg/jpeg, webp, svg (also after an XML
// declaration), json (any one JSON value), html, ttf (a font the reader accepts), zip.
bool design_bytes_match(std::string_view extension, std::string_view bytes, const ExportReaders& readers);

// Writes a PNG or SVG picture of the World at `path`, after its branch label and freshness
// checks.
Result<void> export_world_picture(const std::filesystem::path& world_file, const model::World& expected,
                                  const std::optional<std::string>& expected_label,
                                  const std::filesystem::path& path, std::string_view base64,
                                  BookLabel label_of, PlateDecoder decode);

// Writes a design file of one of eight kinds at `output_path`, outside the World's folder.
Result<void> export_design_file(const std::filesystem::path& world_file, const model::World& expected,
                                const std::filesystem::path& output_path, std::string_view base64,
                                const ExportReaders& readers, PlateDecoder decode);

// The design's bytes for `destination`: within the limits, decoded, and of the kind its
// extension names.
Result<std::string> decode_design_file(const std::filesystem::path& destination, std::string_view base64,
                                       const ExportReaders& readers, PlateDecoder decode);

}  // namespace sorvel::persistence
