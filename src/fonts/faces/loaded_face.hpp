// A font face loaded from its file bytes: the parsed HarfBuzz face and font, the cached
// metrics an export needs, and the character-to-glyph test. Faces are immutable once
// loaded and shared between threads and slots by reference counting.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "json/result.hpp"

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace sorvel::fonts {

// The whole font file, shared by every face loaded from it.
using FontBytes = std::shared_ptr<const std::string>;

FontBytes make_font_bytes(std::string bytes);

// Vertical metrics in font units (y up); fractions come from dividing by units_per_em.
struct FaceMetrics {
  unsigned units_per_em = 1000;
  int ascender = 0;
  int descender = 0;  // negative below the baseline
  int line_gap = 0;
  int cap_height = 0;
  int x_height = 0;
  int underline_position = 0;
  int underline_thickness = 0;
  float italic_angle = 0;
  // OpenType substitution features (GSUB) the face offers, as four-letter tags.
  std::set<std::string> substitution_features;

  bool has_feature(std::string_view tag) const { return substitution_features.count(std::string(tag)) > 0; }
};

class LoadedFace {
 public:
  // Parses face `index` of the bytes (a collection holds several). Fails with a sentence
  // when the bytes hold no parseable face with glyphs.
  static Result<std::shared_ptr<const LoadedFace>> from_bytes(FontBytes bytes, unsigned index = 0);
  static Result<std::shared_ptr<const LoadedFace>> from_file(const std::filesystem::path& path,
                                                             unsigned index = 0);

  ~LoadedFace();
  LoadedFace(const LoadedFace&) = delete;
  LoadedFace& operator=(const LoadedFace&) = delete;

  hb_face_t* hb_face() const { return face_; }
  hb_font_t* hb_font() const { return font_; }
  const FontBytes& bytes() const { return bytes_; }
  unsigned index() const { return index_; }
  unsigned units_per_em() const { return upem_; }

  // The family and subfamily names the file gives (typographic names first).
  const std::string& family() const { return family_; }
  const std::string& subfamily() const { return subfamily_; }

  // The glyph the character map gives, 0 when the face has none.
  std::uint32_t glyph_for(char32_t c) const;
  bool covers(char32_t c) const { return glyph_for(c) != 0; }
  // Horizontal advance of a glyph in font units.
  int glyph_advance(std::uint32_t glyph) const;

 private:
  friend const FaceMetrics& resolve_face_metrics(const LoadedFace& face);
  friend bool face_covers_char(const LoadedFace& face, char32_t c);
  LoadedFace() = default;
  FontBytes bytes_;
  unsigned index_ = 0;
  unsigned upem_ = 1000;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  std::string family_, subfamily_;
  mutable std::once_flag metrics_once_;
  mutable FaceMetrics metrics_;
  // Answers of face_covers_char by the character's low byte, each entry holding its character
  // with the answer, so that threads sharing the face need no lock.
  mutable std::array<std::atomic<std::uint32_t>, 256> coverage_answers_{};
};

using FacePtr = std::shared_ptr<const LoadedFace>;

// The face's metrics, among them the OpenType substitution features it offers: resolved on first
// use and shared by every later caller (the face carries its index in its file). Never fails.
const FaceMetrics& resolve_face_metrics(const LoadedFace& face);

// Whether the face maps the character to a glyph, as `covers` tells, with the answers remembered
// per face: setting text asks the same few characters of every face many times over.
bool face_covers_char(const LoadedFace& face, char32_t c);

// Reads one name of the face's name table (English first, else any language); empty when absent.
std::string face_name(hb_face_t* face, unsigned name_id);

inline constexpr std::uint64_t kFontFileLimit = 64ull << 20;

// Reads a font file whole through the bounded file layer; a link (as fontconfig may name) is
// followed to its target first.
Result<FontBytes> read_font_file(const std::filesystem::path& path);

// A font file of a book project: a regular file inside the project (no link), at most the
// file layer's cap for fonts.
Result<FontBytes> read_project_font_file(const std::filesystem::path& path);

}  // namespace sorvel::fonts
