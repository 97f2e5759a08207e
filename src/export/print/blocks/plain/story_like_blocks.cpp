/*
 * Sets the story's special blocks in the plain manuscript flow, choosing a branch by the type the
 * content node holds. Running text goes through a paragraph request, short headings and verses
 * through single aligned lines, and label-and-value entries through a hanging-indent routine. All
 * of them draw at the context's shared cursor and leave it lower, so the order of the calls is the
 * order on the page. Space around blocks is made by moving that cursor alone.
 */
#include "src/export/print/blocks/plain/story_like_blocks.hpp"

#include <algorithm>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/export/print/blocks/block_labels.hpp"
#include "src/export/print/blocks/lines/left_text.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_page_breaks.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_request.hpp"
#include "src/export/print/blocks/plain/conversation_block.hpp"
#include "src/export/print/blocks/redaction.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/export/print/blocks/social/social_post_card.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// The runs as a paragraph of the block's size, flush left and unjustified.
ParagraphRequest request_of(Composition& composition, std::vector<model::TextRun> runs) {
  auto& context = *composition.context;
  return block_paragraph_request(context, std::move(runs), context.base_size_pt());
}

ParagraphRequest italic_request(Composition& composition, std::vector<model::TextRun> runs) {
  ParagraphRequest request = request_of(composition, std::move(runs));
  request.lead_face = d::face_italic;
  request.face = d::face_italic;
  return request;
}

// The scale is a fraction of the block's base size: 0.85 at 11 pt sets 9.35 pt. The text is handed
// on as one line with no wrapping here, so text that has to wrap goes through a paragraph request
// or draw_label_value_line instead.
void line(Composition& composition, std::string_view text, float scale, std::uint8_t face,
          const d::TextSlot& slot = {}) {
  auto& context = *composition.context;
  draw_aligned_line(context, text, scale * context.base_size_pt(), face, slot, Alignment::left);
}

std::string join_attribution(const std::string& first, const model::OptionalText& second) {
  return second ? "  \u2014 " + first + ", " + *second : "  \u2014 " + first;
}

// The named part of the letter's type, or none when it is absent or sets nothing.
const model::ProTypeBinding* find_pro_type_part(const std::map<std::string, model::ProTypeBinding>& parts,
                                                const std::string& name) {
  // An entry with neither a style nor overrides counts as absent. The pointer refers into the
  // caller's map and lasts only as long as that entry does.
  const auto found = parts.find(name);
  if (found == parts.end() || (!found->second.style && !found->second.overrides)) return nullptr;
  return &found->second;
}

// The optional header lines drop out one by one, but the gaps around them stay: a letter with only
// a body still gets the 0.5 and the 0.25 above it.
void draw_letter(Composition& composition, const model::LetterBlock& letter, bool centred) {
  const std::string& language = composition.book.metadata.language;
  plain_block_spacing_b(composition, 0.5f);
  if (letter.from)
    line(composition, block_label_with_value(language, "letter.from", *letter.from), 0.9f, d::face_regular);
  if (letter.to)
    line(composition, block_label_with_value(language, "letter.to", *letter.to), 0.9f, d::face_regular);
  if (letter.date) line(composition, *letter.date, 0.85f, d::face_italic);
  if (letter.subject) line(composition, "Re: " + *letter.subject, 0.9f, d::face_bold);
  plain_block_spacing_b(composition, 0.25f);
  // The salutation is a paragraph of one run, made from its text and the letter's type parts, so
  // it can wrap as the body does.
  if (letter.salutation)
    draw_paragraph_request(
        composition,
        request_of(composition,
                   {model::find_by_name_in_sorted_map(letter.pro_type_parts, "salutation", *letter.salutation)}),
        centred);
  draw_paragraph_request(composition, request_of(composition, letter.runs), centred);
  if (letter.sign_off) {
    plain_block_spacing_b(composition, 0.25f);
    // A sign-off whose signature part sets something becomes an italic paragraph carrying those
    // settings. Without one it's a single italic line at the base size.
    if (find_pro_type_part(letter.pro_type_parts, "signature")) {
      draw_paragraph_request(
          composition,
          italic_request(composition,
                         {model::find_by_name_in_sorted_map(letter.pro_type_parts, "signature", *letter.sign_off)}),
          centred);
    } else {
      line(composition, *letter.sign_off, 1.0f, d::face_italic);
    }
  }
  plain_block_spacing_b(composition, 0.5f);
}

// A redacted passage: its runs, each hidden character replaced by U+2588, set as a paragraph that
// keeps every run's own look and prints the hidden characters as bars.
void draw_redacted(Composition& composition, const model::RedactedBlock& block, bool centred) {
  ParagraphRequest request = request_of(composition, redact_lines(block.runs, block.redacted_ranges));
  // Replacing the characters isn't enough: this flag is what has the U+2588 runs printed as bars,
  // so the two steps belong together.
  request.redaction = true;
  draw_paragraph_request(composition, request, centred);
  plain_block_spacing_b(composition, 0.5f);
}

// An absent setting counts as not compact. The result is used both above and below the block.
float song_sign_spacing_factor(const std::optional<bool>& compact) {
  return compact.value_or(false) ? 0.0f : 0.5f;
}

}  // namespace

// Splits at line feeds and drops the carriage return of a CR LF pair. "a\r\n\nb\n" gives "a", ""
// and "b": blank lines inside are kept, while a final line feed adds no empty line. Empty code
// gives no lines at all.
std::vector<std::string> code_block_lines(std::string_view code) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < code.size()) {
    std::size_t end = code.find('\n', start);
    std::size_t stop = end;
    if (end == std::string_view::npos) {
      // A carriage return that no line feed follows is the line's own.
      end = stop = code.size();
    } else if (stop > start && code[stop - 1] == '\r') {
      // The stop > start test comes before the look back, since on an empty first line stop - 1
      // would wrap round to a huge index.
      --stop;
    }
    lines.emplace_back(code.substr(start, stop - start));
    // On the last line end was set to the size, so this passes the size and ends the loop. Had it
    // stayed npos, adding one would give 0 and the loop would start over.
    start = end + 1;
  }
  return lines;
}

// Sets label and text on one line if they fit, otherwise wraps the text in the room beside the
// label, so that later lines hang under the first line's text. In a 100 mm column a 20 mm label
// leaves 80 mm for each line of text. The label is drawn once, beside the first line.
void draw_label_value_line(PdfWriterContext& context, std::string_view label, std::string_view text,
                           float size_pt) {
  const std::string joined = std::string(label) + std::string(text);
  const float column = context.content_width_mm();
  if (measure_text_width(context, {}, joined, d::face_regular, size_pt) <= column) {
    draw_aligned_line(context, joined, size_pt, d::face_regular, {}, Alignment::left);
    return;
  }
  const float label_width = measure_text_width(context, {}, label, d::face_regular, size_pt);
  const float room = column - label_width;
  // With less than one type size of room beside the label (about 3.9 mm at 11 pt) a hanging column
  // would be too narrow to use. Label and text are then wrapped together over the full column.
  // This also catches a label wider than the column, where the room is negative.
  if (room < size_pt * mm_per_pt) {
    draw_wrapped_left_text(context, joined, size_pt, d::face_regular);
    return;
  }
  auto lines = layout_wrapped_block(context, text, size_pt, d::face_regular, room);
  // Text that wraps to nothing still needs one pass through the loop, or its label would be lost.
  if (lines.empty()) lines.emplace_back();
  const float line_height = context.line_height(size_pt);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // Room is asked for line by line, so a long entry may run on to the next page. The left margin
    // is read after this call, so it's the one the context holds once any new page has begun.
    ensure_line_room(context, line_height);
    const float left = context.margin_left_mm;
    if (k == 0) draw_text_at(context, label, size_pt, d::face_regular, left);
    draw_text_at(context, lines[k], size_pt, d::face_regular, left + label_width);
    // Label and text share one baseline, so the cursor moves only after both are drawn.
    context.cursor_y_mm -= line_height;
  }
}

namespace {

// Only the cursor moves: space past the foot of a page starts no page of its own (the book's
// last block would leave a blank one); the next line that needs room starts it.
void lower_for_block_space(PdfWriterContext& context, float mm) {
  // Written as a negated test so that a NaN is turned away along with zero and negative amounts;
  // the cursor can't be raised or spoiled here.
  if (!(mm > 0)) return;
  context.cursor_y_mm -= mm;
}

}  // namespace

void plain_block_spacing_b(Composition& composition, float multiple) {
  lower_for_block_space(*composition.context, spacing_b_mm(composition, multiple));
}

// Returns true when the block's type is handled here, even if its content is empty, and false for
// other types.
bool draw_plain_story_block(Composition& composition, const model::ContentNode& block, bool centred) {
  auto& context = *composition.context;
  const float size = context.base_size_pt();
  const std::string& language = composition.book.metadata.language;
  // Each branch is an if constexpr because the block types have different members: the branches
  // that don't match are discarded and needn't compile for that type. A new block type needs its
  // branch before the final else, or it's reported as not drawn.
  return std::visit(
      [&](const auto& b) -> bool {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, model::TextConversation>) {
          draw_conversation_block(context, b, size);
        } else if constexpr (std::is_same_v<T, model::LetterBlock>) {
          draw_letter(composition, b, centred);
        } else if constexpr (std::is_same_v<T, model::SocialPostBlock>) {
          draw_social_post_block(composition, b, size);
        } else if constexpr (std::is_same_v<T, model::DiaryEntryBlock>) {
          plain_block_spacing_b(composition, 0.5f);
          if (b.date) line(composition, *b.date, 0.9f, d::face_bold);
          draw_paragraph_request(composition, italic_request(composition, b.runs), centred);
          plain_block_spacing_b(composition, 0.5f);
        } else if constexpr (std::is_same_v<T, model::FlashbackBlock> ||
                             std::is_same_v<T, model::DreamSequenceBlock>) {
          // The fallback stands in only for an absent label; an empty one that is present prints
          // as empty brackets.
          const char* fallback = std::is_same_v<T, model::FlashbackBlock> ? "FLASHBACK" : "DREAM";
          plain_block_spacing_b(composition, 0.25f);
          line(composition, "[ " + b.label.value_or(fallback) + " ]", 0.85f, d::face_bold);
          draw_paragraph_request(composition, italic_request(composition, b.runs), centred);
          plain_block_spacing_b(composition, 0.25f);
        } else if constexpr (std::is_same_v<T, model::ExcerptBlock>) {
          plain_block_spacing_b(composition, 0.5f);
          ParagraphRequest request = italic_request(composition, b.runs);
          request.indent_text = "  ";
          // Width and character estimate shrink together, so the excerpt is narrowed whether or
          // not a font measures it. A 100 mm column becomes 85 mm, and an estimate of 60
          // characters becomes 51; the cast drops any fraction.
          request.measure_mm *= 0.85f;
          request.line_length_estimate =
              static_cast<std::uint64_t>(0.85f * static_cast<float>(request.line_length_estimate));
          draw_paragraph_request(composition, request, centred);
          if (b.source_title)
            line(composition, join_attribution(*b.source_title, b.source_author), 0.85f, d::face_italic);
          plain_block_spacing_b(composition, 0.5f);
        } else if constexpr (std::is_same_v<T, model::SongBlock>) {
          const float k = song_sign_spacing_factor(b.compact);
          plain_block_spacing_b(composition, k);
          if (b.title) line(composition, *b.title, 1.1f, d::face_bold);
          // Each stored verse line is one printed line, and its two leading spaces are the indent.
          for (const auto& verse : b.lines) line(composition, "  " + verse, 1.0f, d::face_italic);
          if (b.attribution) line(composition, "  \u2014 " + *b.attribution, 0.85f, d::face_italic);
          plain_block_spacing_b(composition, k);
        } else if constexpr (std::is_same_v<T, model::SignBlock>) {
          const float k = song_sign_spacing_factor(b.compact);
          plain_block_spacing_b(composition, k);
          // Seven tenths of the measure, and of the characters a full line holds.
          const float width = 0.7f * context.content_width_mm();
          // The estimate is cut by the same 0.7 as the width: 60 characters become 42. The bars
          // and the indent are added after wrapping, so neither figure counts them.
          const auto estimate = static_cast<std::size_t>(
              0.7f * static_cast<float>(characters_per_line(context.content_width_mm(), size)));
          const auto lines = wrap_text_to_lines(context, b.text, estimate, width, size);
          // The sign's lines move on whole rather than leave fewer than two of them here.
          keep_paragraph_lines_together(context, lines.size(), context.line_height(size), centred);
          for (const auto& sign : lines) line(composition, "  | " + sign + " |", 1.0f, d::face_bold);
          plain_block_spacing_b(composition, k);
        } else if constexpr (std::is_same_v<T, model::TimelineBlock>) {
          plain_block_spacing_b(composition, 0.5f);
          // The date and its colon are the label, so a long entry's later lines start under its
          // text and not under the date.
          for (const auto& entry : b.entries)
            draw_label_value_line(context, entry.date + ": ", entry.text, size);
          plain_block_spacing_b(composition, 0.5f);
        } else if constexpr (std::is_same_v<T, model::RedactedBlock>) {
          draw_redacted(composition, b, centred);
        } else if constexpr (std::is_same_v<T, model::CodeBlockNode>) {
          plain_block_spacing_b(composition, 0.25f);
          // Code lines aren't wrapped. The two-space prefix also gives a blank line of code some
          // text to set, where an empty string would otherwise be passed.
          for (const auto& code : code_block_lines(b.code))
            line(composition, "  " + code, 0.9f, d::face_regular);
          plain_block_spacing_b(composition, 0.25f);
        } else if constexpr (std::is_same_v<T, model::StatBlockNode>) {
          plain_block_spacing_b(composition, 0.5f);
          if (b.title) line(composition, *b.title, 1.1f, d::face_bold);
          for (const auto& entry : b.entries)
            draw_label_value_line(context, "  " + entry.label + ": ", entry.value, size);
          plain_block_spacing_b(composition, 0.5f);
        } else if constexpr (std::is_same_v<T, model::RecipeBlock>) {
          plain_block_spacing_b(composition, 0.5f);
          if (b.title) line(composition, *b.title, 1.1f, d::face_bold);
          line(composition, block_label(language, "recipe.ingredients.print"), 1.0f, d::face_bold);
          // The bullet with its spaces is the label, which keeps wrapped ingredient lines clear of
          // it.
          for (const auto& ingredient : b.ingredients)
            draw_label_value_line(context, "  \u2022 ", ingredient.text, size);
          plain_block_spacing_b(composition, 0.25f);
          line(composition, block_label(language, "recipe.steps.print"), 1.0f, d::face_bold);
          // The steps are numbered in the digits the book's folios use.
          const auto& furniture = composition.style.page_furniture;
          // A style without page furniture gives no script, and the formatter is then called with
          // none.
          const auto script = furniture ? furniture->page_number_numeral_system : std::nullopt;
          std::uint32_t n = 0;
          // The counter is raised before use, so steps run from 1 in each recipe. Each step hangs
          // by its own label's width, so a wider number such as 10 moves that step's text further
          // right.
          for (const auto& step : b.steps)
            draw_label_value_line(context, "  " + d::format_number_for_script(++n, script) + ". ", step, size);
          plain_block_spacing_b(composition, 0.5f);
        } else if constexpr (std::is_same_v<T, model::NewsArticleBlock>) {
          plain_block_spacing_b(composition, 0.5f);
          line(composition, b.headline, 1.2f, d::face_bold);
          if (b.byline) line(composition, *b.byline, 0.85f, d::face_italic);
          if (b.dateline) line(composition, *b.dateline, 0.85f, d::face_italic);
          plain_block_spacing_b(composition, 0.25f);
          draw_paragraph_request(composition, request_of(composition, b.runs), centred);
          plain_block_spacing_b(composition, 0.5f);
        } else {
          // Nothing has been drawn and the cursor hasn't moved, so the caller is free to set the
          // block another way.
          return false;
        }
        return true;
      },
      static_cast<const model::ContentNodeVariant&>(block));
}

}  // namespace sorvel::print
