// A word-sized piece of styled text, the lines made of them, and the measuring the layout
// stands on. Lengths are millimetres, sizes points.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvel::domain {

inline constexpr float mm_per_point = 0.35277778f;

// Faces as a two-bit set: bold = 1, italic = 2; merging two faces is their bitwise or.
enum FaceBits : std::uint8_t { face_regular = 0, face_bold = 1, face_italic = 2, face_bold_italic = 3 };

struct SpanColour {
  float r = 0;
  float g = 0;
  float b = 0;
  bool operator==(const SpanColour&) const = default;
};

// Which of the book's fonts a text is set in.
struct TextSlot {
  // story_serif and story_sans: the built-in presentation faces of styled story blocks;
  // handwriting: the note face of written notes.
  // chapter_title, chapter_number and page_furniture: the families the style names for chapter
  // titles, chapter numbers and the running heads and folios.
  enum class Kind : std::uint8_t {
    body,
    heading,
    heading_level,
    monospace,
    custom,
    handwriting,
    story_serif,
    story_sans,
    chapter_title,
    chapter_number,
    page_furniture
  };
  Kind kind = Kind::body;
  std::uint8_t level = 0;  // heading_level only
  std::string family_key;  // custom only
  std::uint64_t custom_key = 0;  // custom only: the family's font key, when no family name is kept
  bool operator==(const TextSlot&) const = default;
};

class TextMeasurer;

// What a span is drawn with in a line of the body slot at `size_pt`, measured where its paragraph
// was broken (on the breaking thread, and once for every pass that sets the kept lines), by the
// measurer that names itself `source`: the word alone as drawn, and the blank after it. A span
// no measurer named, a span in small capitals, or one whose text changed holds none.
struct DrawnWidths {
  const void* source = nullptr;
  float size_pt = 0;
  float text = 0;
  float space = 0;
};

struct StyledSpan {
  std::optional<std::string> font_override;  // family key of a custom slot; wins over the line's
  // The seven style flags. keep_whole is set on words the book never hyphenates.
  bool keep_whole = false;
  bool underline = false;
  bool strikethrough = false;
  bool small_caps = false;
  bool superscript = false;
  bool subscript = false;
  bool code = false;
  std::string text;  // the word, without white space around it
  std::optional<std::string> index_ref;
  std::optional<std::string> footnote_ref;
  std::optional<SpanColour> colour;
  float scale = 1;  // multiplies the line's size
  bool space_after = false;
  std::uint8_t face = face_regular;
  DrawnWidths drawn;  // a measurement kept with the span, not part of what it is
  // Every field but the kept measurement.
  bool operator==(const StyledSpan& other) const;

  bool any_style_flag() const {
    return keep_whole || underline || strikethrough || small_caps || superscript || subscript || code;
  }
};

// The styled form of a laid-out line: its spans in reading order.
using SpanLine = std::vector<StyledSpan>;

// A copy of the span set in the bold of its face: regular becomes bold, italic bold italic;
// everything else stays.
StyledSpan bold_span_style(const StyledSpan& span);

// One laid-out line, plain (one string set in a single slot, face and size) or styled (its
// spans). It keeps no width or spacing: the drawing works those out from the spans and the
// measure.
struct LayoutLine {
  struct Plain {
    std::string text;
    TextSlot slot;
    std::uint8_t face = face_regular;
    float size_pt = 0;
    bool operator==(const Plain&) const = default;
  };
  std::variant<Plain, SpanLine> form;

  static LayoutLine styled(SpanLine spans) { return LayoutLine{std::move(spans)}; }
  bool is_styled() const { return std::holds_alternative<SpanLine>(form); }
  bool operator==(const LayoutLine&) const = default;
};

// The spans of styled lines, in order; a plain line gives one span of its text in its face
// (its size is the caller's).
std::vector<SpanLine> styled_forms(std::vector<LayoutLine> lines);

// The measuring that layout needs of the fonts. The composition stage hands in the one backed
// by the export's loaded faces; without a face, widths follow 0.45 em per character.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width of text in the slot's face at size, in millimetres.
  virtual float text_width(const TextSlot& slot, std::string_view text, std::uint8_t face,
                           float size_pt) const = 0;
  virtual bool has_loaded_font(const TextSlot& slot) const = 0;
  // Width with the face's own small capitals, when the face has them.
  virtual std::optional<float> native_small_caps_width(const TextSlot& slot, std::string_view text,
                                                       std::uint8_t face, float size_pt) const;
  // The profile's small-caps tracking, in em, as stored.
  virtual std::optional<float> small_caps_tracking_em() const;
  // What names this measurer's widths: two measurers that give the same name measure every
  // text alike, so a width one of them kept stands for the other's. None (nullptr) keeps none.
  virtual const void* width_source() const { return nullptr; }
};

// Measures 0.45 em per character in every slot: the measure of a slot with no loaded font.
class CharacterCountMeasurer : public TextMeasurer {
 public:
  float text_width(const TextSlot& slot, std::string_view text, std::uint8_t face,
                   float size_pt) const override;
  bool has_loaded_font(const TextSlot&) const override { return false; }
};

// The slot a span is measured and drawn in: its font override, else Monospace for code, else
// the line's.
TextSlot effective_slot(const StyledSpan& span, const TextSlot& line_slot);

// Width of the span's text alone (no following space).
float measure_span_width(const TextMeasurer& measurer, const StyledSpan& span, const TextSlot& line_slot,
                         float size);
// The same for another text set in the span's style (a piece of a hyphenated word).
float measure_span_text(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text,
                        const TextSlot& line_slot, float size);

// The size a span is drawn at: its scale, and 0.65 of that for super- and subscripts and note calls.
float span_draw_size(const StyledSpan& span, float size_pt);
// A span's text as drawn in the line's slot: small capitals as the face or the synthetic form
// sets them.
float drawn_span_width(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text,
                       const TextSlot& line_slot, float size_pt);
// The blank after a span as drawn: in its own slot and face at its scale.
float drawn_space_width(const TextMeasurer& measurer, const StyledSpan& span, const TextSlot& line_slot,
                        float size_pt);
// Keeps in every span of the lines what drawing it in the body slot at `size_pt` measures.
void keep_drawn_widths(const TextMeasurer& measurer, std::vector<SpanLine>& lines, float size_pt);
// The widths the span keeps for drawing it in `line_slot` at `size_pt` with `measurer`, when it
// keeps them: the same numbers `drawn_span_width` and `drawn_space_width` give.
const DrawnWidths* kept_drawn_widths(const TextMeasurer& measurer, const StyledSpan& span,
                                     const TextSlot& line_slot, float size_pt);

// How far span j of a line moves the pen: its width and, when a blank follows it, the blank.
// The blank is measured with the span's text when the span and the next one share their style at
// scale 1 (so the face's spacing after the word counts), else on its own in the style of the
// next span (of the span itself when it ends the line). `j` must lie inside the line.
float span_advance(const TextMeasurer& measurer, const SpanLine& line, std::size_t j,
                   const TextSlot& line_slot, float size);

// Width of text in small capitals, with the profile's small-caps tracking.
float measure_small_caps_width(const TextMeasurer& measurer, const TextSlot& slot, std::string_view text,
                               std::uint8_t face, float size);
// Width in small capitals with the caller's tracking (already clamped and rounded).
float small_caps_text_width(const TextMeasurer& measurer, std::string_view text, float size,
                            std::uint8_t face, const TextSlot& slot, bool apply_tracking, float tracking_em);

// Runs of text for synthetic small capitals: lower-case letters upper-cased, flagged lower.
struct SmallCapsRun {
  std::string text;
  bool lower = false;
  bool operator==(const SmallCapsRun&) const = default;
};
std::vector<SmallCapsRun> split_small_caps_runs(std::string_view text);

// Width of runs set in synthetic small capitals: `measure(text, size)` of each run, flagged runs
// at `reduced_size`, the others at `full_size`, summed in single precision.
template <class Measure>
float sum_run_widths(const std::vector<SmallCapsRun>& runs, Measure&& measure, float full_size,
                     float reduced_size) {
  float width = 0;
  for (const SmallCapsRun& run : runs)
    width += measure(std::string_view(run.text), run.lower ? reduced_size : full_size);
  return width;
}

// "#rgb" or "#rrggbb", blanks around allowed; anything else gives no colour.
std::optional<SpanColour> parse_hex_color(std::string_view text);

// Tracking in em as the typesetter uses it: clamped to -0.05..1, rounded to three decimals.
float clamp_tracking_em(float tracking);

// Styled lines of at most `limit` characters, words (groups of spans up to a space) kept whole;
// a limit of 0 gives one line.
std::vector<LayoutLine> wrap_spans_to_char_limit(std::vector<StyledSpan> spans, std::uint64_t limit);

}  // namespace sorvel::domain
