// Emoji: the pinned colour emoji font, the table of known emoji sequences, the emoji lookup
// of one grapheme cluster, emoji runs of a text, and the spacing units of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

// An emoji's bitmap glyph in the pinned emoji font.
struct EmojiGlyph {
  std::shared_ptr<const std::string> png;  // the glyph's PNG image (largest strike)
  std::uint16_t glyph = 0;
};

// The advance of a glyph of the pinned emoji font, as a fraction of the em.
float emoji_advance_em(std::uint16_t glyph);

// The pinned emoji font: Noto Color Emoji 2.042, carried whole in the program's read-only data
// with the built-in faces (the build copies it and checks its SHA-256), never looked for among
// the host's fonts. A copy that does not parse is a defect of the build: the program says so,
// in the line "Pinned emoji font", and ends.
struct PinnedEmojiFont {
  FacePtr face;
};
PinnedEmojiFont load_pinned_emoji_font(std::string_view bytes);
const PinnedEmojiFont& pinned_emoji_font();
inline constexpr std::string_view kPinnedEmojiFontStem = "NotoColorEmoji";
inline constexpr const char* kPinnedEmojiFontVersion = "2.042";
inline constexpr std::uint64_t kPinnedEmojiFontBytes = 10'980'856;

// What shaping one cluster with the pinned font answers: an emoji when it gave exactly one glyph
// that has a bitmap image in the pinned face (`pinned_emoji_raster`); `cacheable` is false when the answer
// must not be kept (a glyph id beyond 16 bits).
struct ShapedEmoji {
  std::optional<EmojiGlyph> glyph;
  bool cacheable = true;
};
ShapedEmoji emoji_from_shaped_glyphs(const std::vector<std::uint32_t>& glyphs);

// The CLDR short name of a known emoji sequence (byte-equal key), or nothing.
std::optional<std::string_view> emoji_sequence_name(std::string_view sequence);

// The emoji lookup: a cluster that is a known sequence and shapes to exactly one glyph with
// a bitmap image in the pinned font. Answers are cached for the life of the process.
std::optional<EmojiGlyph> emoji_glyph_for_cluster(std::string_view cluster);

struct EmojiRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::optional<EmojiGlyph> emoji;  // set for an emoji piece
};

// The text cut at emoji: each emoji cluster is a run of its own, the clusters between form
// one plain run each. An empty text gives no run.
std::vector<EmojiRun> split_emoji_runs(std::string_view text);

// True when the text cannot hold an emoji at all (plain ASCII), so callers can skip the walk.
bool cannot_hold_emoji(std::string_view text);

// True when no character of the text can be part of an emoji sequence: every one lies below
// U+2000 and is neither "©" nor "®" (every sequence of the emoji list holds one such
// character). Latin, Greek, Cyrillic, Hebrew and Arabic text thus skips the cluster walk.
bool has_no_emoji_character(std::string_view text);

// False when the text holds no character that some listed sequence needs (emoji_name_table),
// so that none of its clusters can be an emoji; exact for valid UTF-8, where the cluster walk
// would find none either. Text with curly quotes and dashes thus skips the walk.
bool may_hold_listed_emoji(std::string_view text);

// Units to which character spacing applies: per cluster 1 for an emoji, 1 for a cluster
// with a Bengali character, else its number of characters.
std::size_t count_spacing_units(std::string_view text);

}  // namespace sorvel::fonts
