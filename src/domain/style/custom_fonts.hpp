// Gathering a style profile's custom fonts for an export: each font is a file among the book's
// assets, resolved strictly inside the project's assets folder, and faces whose licence forbids
// embedding are passed over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::domain {

// The file of an asset: `filename` joined under the assets folder. Refused: an empty name, an
// absolute name, a ".." part, and a name that (through a symbolic link or otherwise) leads
// outside the folder, so a crafted book cannot pull another file into an export. The file must
// exist.
Result<std::filesystem::path> resolve_asset_file(const std::filesystem::path& assets_dir,
                                                 std::string_view filename);

// True when the font's OS/2 table marks it restricted or bitmap-only for embedding (bits 0x0002
// and 0x0200 of fsType). Bytes that are not a font, or have no OS/2 table of at least 10 bytes,
// are not held back.
bool font_embedding_forbidden(std::string_view font_bytes);

// A face as gathered. `weight` and `style` keep the texts as given: two faces are the same face
// only when name, weight and style are all equal ("500" and "normal" are two faces), while only
// "bold" makes a bold face and only "italic" an italic one.
struct FontFace {
  std::string name;
  std::string weight;
  std::string style;
  std::string format;  // the file's extension in lower case, "ttf" without one
  std::string bytes;
  bool bold() const { return weight == "bold"; }
  bool italic() const { return style == "italic"; }
  bool operator==(const FontFace&) const = default;
};

// An asset of the book as the gathering needs it: its `id` and `filename`.
struct AssetFileRef {
  std::string id;
  std::string filename;
};

// The bytes of a font file, or none when it cannot be read. The caller reads through the storage
// layer (these rules do no I/O of their own).
using FontFileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Appends the profile's custom fonts to `faces` (which holds the project's own font files
// first), in list order; a font without its asset, whose file cannot be read or lies outside the
// assets folder, that repeats a face already gathered, or that forbids embedding is passed over.
void gather_custom_fonts(const std::vector<model::CustomFont>& fonts, const std::vector<AssetFileRef>& assets,
                         const std::filesystem::path& assets_dir, const FontFileReader& read,
                         std::vector<FontFace>& faces);

}  // namespace sorvel::domain
