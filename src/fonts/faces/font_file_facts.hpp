// What a font file is before it is used: whether it may be embedded in print, its names, and
// the shape figures (x-height, cap height, width, slope) that font suggestions compare.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::fonts {

class LoadedFace;

enum class EmbeddingStatus { Usable, Restricted, BitmapOnly, Woff, NotParseable };

// From the OS/2 embedding bits (0x0002 restricted, 0x0200 bitmap only) and the file's tag.
EmbeddingStatus font_embedding_status(std::string_view bytes);

struct FontFileInfo {
  std::string family;     // typographic family, else family, else the fallback name
  std::string subfamily;  // typographic subfamily, else subfamily, else "Regular"
  std::string version;
  std::optional<std::string> notice;  // name ID 0
  std::string embedding;              // "installable", "restricted", "preview-print", "editable"
};

// Refuses WOFF data and files it cannot parse, naming the file.
Result<FontFileInfo> inspect_font_file(std::string_view bytes, std::string_view fallback_family,
                                       std::string_view file_name = "the font file");

// Shape figures as fractions of the em (slope in degrees); nothing for an unparseable face.
struct FaceShape {
  float x_height = 0;
  float cap_height = 0;
  float average_width = 0;
  float slope = 0;
};
std::optional<FaceShape> face_shape_metrics(std::string_view bytes);

// The metrics text drawing needs (units per em, ascent and descent, glyph advances), held by the
// face they were read from; null when the bytes hold no parseable face.
std::shared_ptr<const LoadedFace> read_font_metrics(std::string_view bytes);

}  // namespace sorvel::fonts
