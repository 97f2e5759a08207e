#include "src/fonts/shaping/emoji.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "model/story/utf.hpp"
#include "src/fonts/faces/builtin_face_data.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/shaping/colour_bitmaps.hpp"
#include "src/fonts/shaping/emoji_names.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace {

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct AnswerCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::optional<EmojiGlyph>, TransparentHash, std::equal_to<>> answers;
};
AnswerCache& answer_cache() {
  static AnswerCache cache;
  return cache;
}

ShapedEmoji shape_emoji(std::string_view cluster) {
  const FacePtr& face = pinned_emoji_font().face;
  if (!face) return {};
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, cluster.data(), static_cast<int>(cluster.size()), 0,
                     static_cast<int>(cluster.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face->hb_font(), buffer, nullptr, 0);
  unsigned length = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &length);
  std::vector<std::uint32_t> glyphs;
  for (unsigned i = 0; i < length; ++i) glyphs.push_back(infos[i].codepoint);
  hb_buffer_destroy(buffer);
  return emoji_from_shaped_glyphs(glyphs);
}

}  // namespace

ShapedEmoji emoji_from_shaped_glyphs(const std::vector<std::uint32_t>& glyphs) {
  const FacePtr& face = pinned_emoji_font().face;
  if (!face || glyphs.size() != 1) return {};
  const std::uint32_t id = glyphs.front();
  // A glyph id beyond 16 bits is not a glyph of this font: no answer, and none kept.
  if (id > 0xFFFF) return {std::nullopt, false};
  ShapedEmoji shaped;
  if (auto bitmap = pinned_emoji_raster(static_cast<std::uint16_t>(id)); bitmap && !bitmap->image.empty()) {
    EmojiGlyph glyph;
    glyph.png = std::make_shared<const std::string>(bitmap->image);
    glyph.glyph = static_cast<std::uint16_t>(id);
    shaped.glyph = std::move(glyph);
  }
  return shaped;
}

float emoji_advance_em(std::uint16_t glyph) {
  const FacePtr& face = pinned_emoji_font().face;
  if (!face) return 1.0f;
  return static_cast<float>(face->glyph_advance(glyph)) / static_cast<float>(face->units_per_em());
}

namespace {

[[noreturn]] void report_broken_pinned_font() {
  std::fputs("Pinned emoji font\n", stderr);
  std::abort();
}

}  // namespace

PinnedEmojiFont load_pinned_emoji_font(std::string_view bytes) {
  // The program carries no colour emoji font, or its copy does not parse.
  if (bytes.empty()) report_broken_pinned_font();
  auto face = LoadedFace::from_bytes(make_font_bytes(std::string(bytes)));
  if (!face) report_broken_pinned_font();
  return {std::move(face).value()};
}

const PinnedEmojiFont& pinned_emoji_font() {
  static const PinnedEmojiFont pinned = [] {
    for (const BuiltinFaceData& data : builtin_face_data())
      if (data.stem == kPinnedEmojiFontStem) return load_pinned_emoji_font(data.bytes());
    return load_pinned_emoji_font({});
  }();
  return pinned;
}

std::optional<std::string_view> emoji_sequence_name(std::string_view sequence) {
  const EmojiNameTable& table = emoji_name_table();
  auto found = table.find(sequence);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

std::optional<EmojiGlyph> emoji_glyph_for_cluster(std::string_view cluster) {
  if (!emoji_sequence_name(cluster)) return std::nullopt;
  AnswerCache& cache = answer_cache();
  {
    std::lock_guard lock(cache.mutex);
    auto found = cache.answers.find(cluster);
    if (found != cache.answers.end()) return found->second;
  }
  // Shaped outside the lock: two threads may shape one cluster and store the same answer.
  ShapedEmoji shaped = shape_emoji(cluster);
  if (!shaped.cacheable) return std::nullopt;
  std::lock_guard lock(cache.mutex);
  cache.answers.try_emplace(std::string(cluster), shaped.glyph);
  return shaped.glyph;
}

bool cannot_hold_emoji(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

namespace {

// For each listed sequence one character that a text must hold to hold the sequence: its first
// from U+2000 up, "©" or "®", else its first; indexed by code point.
const std::vector<bool>& listed_emoji_marks() {
  static const std::vector<bool> marks = [] {
    std::vector<bool> found(0x110000, false);
    for (const auto& [sequence, name] : emoji_name_table()) {
      std::size_t i = 0;
      char32_t mark = model::utf::next(sequence, i);
      for (char32_t c = mark; c < 0x2000 && c != 0xA9 && c != 0xAE && i < sequence.size();) {
        c = model::utf::next(sequence, i);
        if (c >= 0x2000 || c == 0xA9 || c == 0xAE) mark = c;
      }
      if (mark < found.size()) found[mark] = true;
    }
    return found;
  }();
  return marks;
}

}  // namespace

bool may_hold_listed_emoji(std::string_view text) {
  const std::vector<bool>& marks = listed_emoji_marks();
  static const bool ascii_marked = [&] {
    for (char32_t c = 0; c < 0x80; ++c)
      if (marks[c]) return true;
    return false;
  }();
  std::size_t i = 0;
  while (i < text.size()) {
    if (!ascii_marked && static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t c = model::utf::next(text, i);
    if (c < marks.size() && marks[c]) return true;
  }
  return false;
}

bool has_no_emoji_character(std::string_view text) {
  // Bytes from 0xE2 lead characters from U+2000 up (or are not UTF-8); "©" and "®" are C2 A9 and
  // C2 AE. A continuation byte is never C2, so the pair test cannot straddle two characters.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xE2) return false;
    if (b == 0xC2 && i + 1 < text.size() && (text[i + 1] == '\xA9' || text[i + 1] == '\xAE')) return false;
  }
  return true;
}

std::vector<EmojiRun> split_emoji_runs(std::string_view text) {
  std::vector<EmojiRun> runs;
  if (text.empty()) return runs;
  if (has_no_emoji_character(text)) {
    runs.push_back({0, text.size(), std::nullopt});
    return runs;
  }
  for (const ClusterRange& cluster : grapheme_clusters(text)) {
    auto emoji = emoji_glyph_for_cluster(text.substr(cluster.begin, cluster.end - cluster.begin));
    if (emoji) {
      runs.push_back({cluster.begin, cluster.end, std::move(emoji)});
    } else if (!runs.empty() && !runs.back().emoji) {
      runs.back().end = cluster.end;
    } else {
      runs.push_back({cluster.begin, cluster.end, std::nullopt});
    }
  }
  return runs;
}

std::size_t count_spacing_units(std::string_view text) {
  if (cannot_hold_emoji(text)) return text.size();
  if (has_no_emoji_character(text)) {
    // Without emoji only Bengali clusters count other than by characters.
    std::size_t characters = 0;
    bool bengali = false;
    for (std::size_t i = 0; i < text.size() && !bengali; ++characters) {
      const char32_t c = model::utf::next(text, i);
      bengali = c >= 0x980 && c <= 0x9FF;
    }
    if (!bengali) return characters;
  }
  std::size_t units = 0;
  for (const ClusterRange& cluster : grapheme_clusters(text)) {
    std::string_view piece = text.substr(cluster.begin, cluster.end - cluster.begin);
    if (emoji_glyph_for_cluster(piece)) {
      units += 1;
      continue;
    }
    std::size_t characters = 0;
    bool bengali = false;
    std::size_t i = 0;
    while (i < piece.size()) {
      char32_t c = model::utf::next(piece, i);
      bengali = bengali || (c >= 0x980 && c <= 0x9FF);
      ++characters;
    }
    units += bengali ? 1 : characters;
  }
  return units;
}

}  // namespace sorvel::fonts
