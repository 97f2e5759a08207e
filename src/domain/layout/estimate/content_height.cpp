/*
 * Adds up the height of a run of content nodes in millimetres, by two routes that share the same
 * spacing helpers. measure_content_height sets paragraphs, headings, quotes and epigraphs itself
 * and passes other nodes one at a time to estimate_content_height_by_chars; without a font in the
 * default slot it passes the whole run. Both walk the nodes in order, because the space a heading
 * shares with the node before it is subtracted when the heading is reached. Nothing is kept
 * between calls.
 */
#include "src/domain/layout/estimate/content_height.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/domain/layout/headings/heading_height.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

// Size in points, spacings in ems of that size. The rule points into the profile's own list, so it
// must not outlive the profile; it is null when the built-in defaults apply.
struct HeadingMeasures {
  float size = 0;
  float before_em = 0;
  float after_em = 0;
  const model::HeadingStyleRule* rule = nullptr;
};

// The first rule for the level wins, so a later duplicate has no effect. Without one the size
// follows the base size: a base of 10 gives 20, 15 and, from level 3 on, 12 points.
HeadingMeasures heading_measures(const model::StyleProfile& profile, unsigned level) {
  for (const auto& rule : profile.heading_rules) {
    if (rule.level == level) return {rule.font_size_pt, rule.spacing_before_em, rule.spacing_after_em, &rule};
  }
  float base = profile.typography.base_font_size_pt;
  if (level == 1) return {base * 2, 1.5f, 0.75f, nullptr};
  if (level == 2) return {base * 1.5f, 1.2f, 0.5f, nullptr};
  return {base * 1.2f, 1.0f, 0.4f, nullptr};
}

// Turns negative, infinite and NaN results into 0, so one bad profile value cannot spoil the whole
// sum.
float non_negative(float v) { return std::isfinite(v) && v >= 0 ? v : 0; }
float space_before(const HeadingMeasures& h) { return non_negative(h.before_em * h.size * mm_per_point); }
float space_after(const HeadingMeasures& h) { return non_negative(h.after_em * h.size * mm_per_point); }

float paragraph_spacing(const model::StyleProfile& profile) {
  const auto& t = profile.typography;
  return non_negative(t.paragraph_spacing_em * t.base_font_size_pt * mm_per_point);
}

// Snaps to the nearest quarter em and caps at 12: 1.1 becomes 1.0, 0.13 becomes 0.25, and 0.1 or a
// negative value becomes 0.
float quarter_em(const std::optional<float>& v) {
  if (!v || !std::isfinite(*v)) return 0;
  float q = std::round(*v * 4) / 4;
  if (q < 0.25f) return 0;
  return std::min(q, 12.0f);
}

float node_spacing(const model::ContentNode& node, float em) {
  return std::visit(
      [&](const auto& block) -> float {
        using Block = std::decay_t<decltype(block)>;
        // The spacing fields are looked up just for the types listed, so types without them still
        // compile. A type that gains these fields must be added here, or its spacing silently
        // counts as 0.
        if constexpr (std::is_same_v<Block, model::StoryDocumentBlock> ||
                      std::is_same_v<Block, model::Paragraph> || std::is_same_v<Block, model::Heading> ||
                      std::is_same_v<Block, model::SceneBreak> || std::is_same_v<Block, model::ImageNode> ||
                      std::is_same_v<Block, model::SocialPostBlock>) {
          return (quarter_em(block.space_before_em) + quarter_em(block.space_after_em)) * em;
        } else {
          return 0.0f;
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

// The line height passed in already contains the profile's multiplier, so that is divided out
// before the node's own goes in: 5 mm at a profile multiplier of 1.25 becomes 6 mm for a node
// asking for 1.5. A missing or unusable multiplier on either side leaves the height as it was.
float node_line_height(const model::ContentNode& node, const model::StyleProfile& profile,
                       float line_height) {
  std::optional<float> own;
  if (const auto* p = std::get_if<model::Paragraph>(&node)) own = p->line_height_multiplier;
  if (const auto* v = std::get_if<model::VerseBlock>(&node)) own = v->line_height_multiplier;
  if (const auto* s = std::get_if<model::SongBlock>(&node)) own = s->line_height_multiplier;
  float profile_multiplier = profile.typography.line_height_multiplier;
  if (!own || !std::isfinite(*own) || *own <= 0 || !std::isfinite(profile_multiplier) ||
      profile_multiplier <= 0) {
    return line_height;
  }
  // The node's multiplier moves in steps of 0.05 and stays within 0.9 to 2.5: 1.43 becomes 1.45, 3
  // becomes 2.5. The second rounding, to hundredths, removes float drift from the first.
  float m = std::round(*own / 0.05f) * 0.05f;
  m = std::round(m * 100) / 100;
  m = std::clamp(m, 0.9f, 2.5f);
  return line_height * m / profile_multiplier;
}

std::string joined_text(const std::vector<model::TextRun>& runs) {
  std::string text;
  for (const auto& run : runs) text += run.text;
  return text;
}

}  // namespace

// Callers add both spaces in full and subtract this. With 2 mm below a paragraph and 5 mm above
// the heading, 2 is taken off 7 and the larger, 5, remains. After other kinds of block, or at the
// start of the run, nothing is shared.
float heading_space_overlap(const model::StyleProfile& profile, const model::ContentNode* previous,
                            const model::ContentNode& node) {
  const auto* heading = std::get_if<model::Heading>(&node);
  if (!heading) return 0;
  float g = space_before(heading_measures(profile, heading->level));
  float f = 0;
  if (previous) {
    if (const auto* above = std::get_if<model::Heading>(previous)) {
      f = space_after(heading_measures(profile, above->level));
    } else if (std::holds_alternative<model::Paragraph>(*previous)) {
      f = paragraph_spacing(profile);
    }
  }
  return std::min(f, g);
}

float estimate_content_height_by_chars(const std::vector<model::ContentNode>& nodes,
                                       const model::StyleProfile& profile, float size, float line_height,
                                       std::uint64_t character_limit) {
  const float em = size * mm_per_point;
  // Quotes and epigraphs are set narrower, so their limit shrinks too: 50 gives 42 for a quote.
  // The floor of 10 keeps a tiny or zero limit usable.
  const auto quote_limit = std::max<std::uint64_t>(10, static_cast<std::uint64_t>(0.85 * character_limit));
  const auto epigraph_limit = std::max<std::uint64_t>(10, static_cast<std::uint64_t>(0.8 * character_limit));
  float sum = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto& node = nodes[i];
    const float lh = node_line_height(node, profile, line_height);
    sum -= heading_space_overlap(profile, i ? &nodes[i - 1] : nullptr, node);
    sum += node_spacing(node, em);
    if (const auto* p = std::get_if<model::Paragraph>(&node)) {
      StyledParagraph paragraph;
      paragraph.runs = p->runs;
      paragraph.font_size = profile.typography.base_font_size_pt;
      auto lines = wrap_spans_to_char_limit(build_paragraph_spans(paragraph), character_limit).size();
      sum += static_cast<float>(lines) * lh + paragraph_spacing(profile);
    } else if (const auto* h = std::get_if<model::Heading>(&node)) {
      auto m = heading_measures(profile, h->level);
      sum += space_before(m) + space_after(m) +
             m.size * mm_per_point * profile.typography.line_height_multiplier;
    } else if (std::holds_alternative<model::SceneBreak>(node)) {
      sum += lh + em;
    } else if (const auto* q = std::get_if<model::BlockQuote>(&node)) {
      auto lines = wrap_text_to_byte_limit(joined_text(q->runs), quote_limit).size() + (q->attribution ? 1 : 0);
      sum += lh * static_cast<float>(lines) + 0.5f * em;
    } else if (std::holds_alternative<model::ImageNode>(node)) {
      // A fixed allowance whatever the picture's real size: 85 points at size 10, plus the node's
      // own spacing added above.
      sum += 8 * em + 0.5f * em;
    } else if (const auto* v = std::get_if<model::VerseBlock>(&node)) {
      // Verse lines count as stored and are not wrapped, so a very long line still counts once.
      sum += lh * static_cast<float>(v->lines.size() + (v->attribution ? 1 : 0)) + 0.5f * em;
    } else if (const auto* e = std::get_if<model::EpigraphBlock>(&node)) {
      auto lines = wrap_text_to_byte_limit(joined_text(e->runs), epigraph_limit).size() + (e->source ? 1 : 0);
      // The fixed part must match the epigraph branch of measure_content_height, or the same
      // epigraph gets a different allowance when fonts are loaded.
      sum += lh * static_cast<float>(lines) + em + 4.32f * em;
    } else {
      // Catches every kind not named above, so a new node type gets this height until it has its
      // own branch.
      sum += 3 * lh + em;
    }
  }
  return sum;
}

float measure_content_height(const ContentHeightContext& context,
                             const std::vector<model::ContentNode>& nodes, float size, float line_height,
                             std::uint64_t character_limit) {
  const auto& profile = context.profile;
  if (!context.measurer || !context.measurer->has_loaded_font(TextSlot{})) {
    return estimate_content_height_by_chars(nodes, profile, size, line_height, character_limit);
  }
  const TextMeasurer& measurer = *context.measurer;
  const float W = context.text_width;
  const float em = size * mm_per_point;
  // A quote's or an epigraph's lines as the composition sets them: italic, hard breaks kept.
  auto italic_lines = [&](const std::vector<model::TextRun>& runs, float measure) {
    StyledParagraph paragraph;
    paragraph.runs = runs;
    paragraph.font_size = size;
    paragraph.measure = measure;
    paragraph.plain_face = paragraph.base_face = face_italic;
    const ParagraphLines laid = layout_text_with_breaks(measurer, paragraph);
    // The breaker leaves its lines in one of two lists, and the flag tells which one to count.
    return laid.styled ? laid.lines.size() : laid.plain.size();
  };
  auto greedy_lines = [&](const std::vector<model::TextRun>& runs, float measure, std::uint8_t face) {
    StyledParagraph paragraph;
    paragraph.runs = runs;
    paragraph.font_size = size;
    paragraph.base_face = face;
    auto spans = build_paragraph_spans(paragraph);
    if (spans.empty()) return std::size_t{0};
    // With no room to break against, the text counts as one line however long it is.
    if (measure <= 0) return std::size_t{1};
    return greedy_fill(measurer, std::move(spans), TextSlot{}, size, measure).size();
  };
  float total = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto& node = nodes[i];
    const float lh = node_line_height(node, profile, line_height);
    total -= heading_space_overlap(profile, i ? &nodes[i - 1] : nullptr, node);
    if (const auto* p = std::get_if<model::Paragraph>(&node)) {
      // Separates a blank line made by a line feed from a paragraph that has no text at all: both
      // arrive as an empty group, but just the first earns a line of height.
      bool has_breaks = std::any_of(p->runs.begin(), p->runs.end(),
                                    [](const auto& r) { return r.text.find('\n') != std::string::npos; });
      float height = 0;
      for (const auto& group : split_text_lines(p->runs)) {
        if (has_breaks && group.empty()) {
          height += lh;
          continue;
        }
        // The tallest run sets the height of every line in its group, even lines it does not
        // reach: four lines of 5 mm with one run at 1.5 count 30 mm. Starting at 1 keeps smaller
        // runs from lowering it.
        float scale = 1;
        for (const auto& run : group) scale = std::max(scale, run_scale(run, size));
        height += static_cast<float>(greedy_lines(group, W, face_regular)) * lh * scale;
      }
      total += height + node_spacing(node, em) + paragraph_spacing(profile);
    } else if (const auto* h = std::get_if<model::Heading>(&node)) {
      auto m = heading_measures(profile, h->level);
      // With a font table the heading can wrap within the text width; without one it counts as a
      // single line at its own size.
      const float text_height =
          context.fonts ? heading_text_height(*context.fonts, profile, h->level, h->text, W, context.line_spacing)
                        : m.size * mm_per_point * profile.typography.line_height_multiplier;
      total += node_spacing(node, em) + space_before(m) + space_after(m) + text_height;
    } else if (const auto* q = std::get_if<model::BlockQuote>(&node)) {
      // Uses the same 0.85 share of the width as the character route, and epigraphs the same 0.8,
      // so the two routes stay comparable.
      auto lines = italic_lines(q->runs, 0.85f * W) + (q->attribution ? 1 : 0);
      total += lh * static_cast<float>(lines) + 0.5f * em;
    } else if (const auto* e = std::get_if<model::EpigraphBlock>(&node)) {
      auto lines = italic_lines(e->runs, 0.8f * W) + (e->source ? 1 : 0);
      total += lh * static_cast<float>(lines) + em + 4.32f * em;
    } else {
      // The estimate adds node_spacing itself, so adding it here as well would count it twice.
      total += estimate_content_height_by_chars({node}, profile, size, line_height, character_limit);
    }
  }
  return total;
}

}  // namespace sorvel::domain
