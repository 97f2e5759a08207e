// Small helpers the package importers share: reading a package part, the media type of a
// picture, a picture's pixel size, the display name of a source file, and writing a picture
// into the staging folder under a fresh name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/utf8/lenient_utf8.hpp"
#include "model/book/image_asset.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

template <class T>
using ImportResult = std::variant<T, ImportError>;

// The package at `source`: Io when it is missing or cannot be opened (a reading failure), Zip
// when it opens but holds no package (not this format).
ImportResult<archive::ZipArchive> open_package(const std::filesystem::path& source);

// The whole part, or Failed "entry not found in ZIP: NAME" when it cannot be found, or Io when
// it cannot be read (damaged, or past the reader's caps).
ImportResult<std::string> read_zip_entry(archive::ZipArchive& package, std::string_view name);

// "image/png", "image/jpeg", "image/gif", "image/webp", "image/tiff" by the name's ending; none
// for any other ending and for names of three characters or fewer.
std::optional<std::string> image_media_type(std::string_view name);

// Width and height in pixels from a PNG, JPEG, GIF or WebP header, judged by content.
std::optional<std::pair<std::uint32_t, std::uint32_t>> probe_image_size(std::string_view bytes);

using json::lenient_utf8;

// The file name without its last extension ("My Novel.docx" gives "My Novel").
std::string source_file_stem(const std::filesystem::path& path);

// Writes a picture into `assets_folder` as "<first 8 of a new UUID>.<extension>" and describes
// it. `extension_from` is the name whose extension the file keeps ("bin" without one).
std::variant<model::ImageAsset, std::string> stage_picture(const std::filesystem::path& assets_folder,
                                                           std::string_view extension_from,
                                                           std::string_view bytes, std::string mime_type);

// The package's entry `path` written into `assets_folder` as a picture; none when its name is no
// picture's, and the import's failure when it cannot be read or written.
ImportResult<std::optional<model::ImageAsset>> stage_package_picture(
    archive::ZipArchive& package, const std::string& path, const std::filesystem::path& assets_folder);

}  // namespace sorvel::importers
