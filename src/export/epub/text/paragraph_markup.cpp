/*
 * Builds one paragraph element of a chapter document as a string. paragraph_xhtml collects the
 * inline CSS, settles the direction and the drop capital, and has xhtml_runs_with_exceptions write
 * the runs. A size for the capital is written inline only where the paragraph sets its own line
 * count or is too short for the profile's; otherwise the style sheet decides. The order of the CSS
 * pieces matters, since a later declaration of the same property wins.
 */
#include "src/export/epub/text/paragraph_markup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/exception_xhtml.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/paragraph_flags.hpp"
#include "src/export/epub/text/paragraph_style_rules.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/export/epub/text/style_attributes.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/fonts/shaping/drop_cap_initial.hpp"

namespace sorvel::exporting {
namespace {

// The size is `lines` line heights, and the letter's own line height is half a line short of the
// full count. A line height of 1.4 and 3 lines give 4.20em and 2.5 / 3 = 0.8333. Both callers pass
// at least 2 lines, so the divisor is above zero.
std::string letter_style(double line_height, double lines) {
  return " style=\"font-size:" + css_fixed(line_height * lines, 2) + "em;line-height:" + css_fixed((lines - 0.5) / lines, 4) +
         ";\"";
}

double body_line_height(const model::StyleProfile* style) {
  return ebook_line_height(style ? style->typography : model::TypographySettings{});
}

std::string keep_css(const model::Paragraph& paragraph) {
  if (!paragraph.pro_layout || !paragraph.pro_layout->type || !paragraph.pro_layout->type->overrides) return "";
  const model::ProTypeRule& rule = *paragraph.pro_layout->type->overrides;
  std::string css;
  // Written as the break property and as its older page-break form, for reading systems that know
  // only one of them. An unset switch counts as off.
  if (rule.keep_with_next.value_or(false)) css += "break-after:avoid;page-break-after:avoid;";
  if (rule.keep_together.value_or(false)) css += "break-inside:avoid;page-break-inside:avoid;";
  return css;
}

std::string alignment_css(const std::optional<model::TextAlignment>& alignment, bool directed,
                          const model::StyleProfile* style) {
  if (!alignment) {
    // A paragraph with a known direction but no alignment goes to its start side, unless the
    // profile sets a body alignment, which an inline style would override.
    const bool body_aligned = style && style->typography.body_alignment;
    return directed && !body_aligned ? "text-align:start;" : "";
  }
  switch (*alignment) {
    case model::TextAlignment::left: return "text-align:left;";
    case model::TextAlignment::center: return "text-align:center;text-indent:0;";
    case model::TextAlignment::right: return "text-align:right;text-indent:0;";
    case model::TextAlignment::justify: return "text-align:justify;";
  }
  return "";
}

}  // namespace

std::string xhtml_runs_with_exceptions(const std::vector<model::TextRun>& runs, std::string_view prefix,
                                       MarkupContext& context) {
  static const std::vector<std::string> none;
  const std::vector<std::string>& exceptions = context.book ? context.book->hyphenation_exceptions : none;
  if (exceptions.empty()) return concat_rendered_items(runs, context);
  // Words are found in the prefix and the text of all runs together, so a word is found whole
  // across any run boundary. The matcher writes only pieces of text: a run without text (an index
  // mark, a note reference showing its note's id) is written whole at its place, before the piece
  // that follows it or after the last.
  std::vector<std::string> texts;
  std::vector<std::size_t> texted;  // where each of `texts` stands in `runs`
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (!runs[i].text.empty()) {
      texts.push_back(runs[i].text);
      texted.push_back(i);
    }
  std::size_t next = 0;  // the first run not yet begun
  // Calls side by side are told apart before the first piece of the later one.
  const auto separator_before = [&](std::size_t at) {
    return at > 0 ? note_call_separator_xhtml(runs[at - 1], runs[at]) : std::string();
  };
  const auto textless_runs_before = [&](std::size_t end) {
    std::string markup;
    for (; next < end; ++next)
      if (runs[next].text.empty()) markup += separator_before(next) + note_refs_to_xhtml(runs[next], context);
    return markup;
  };
  std::string out = domain::wrap_exception_words_xhtml(
      texts, prefix, exceptions, [&](std::size_t index, std::string_view text) {
        // `index` counts in `texts`, `at` in `runs`. For the runs "a", a note reference, "b": the
        // piece of "a" leaves `next` at 1; the piece of "b" first writes the reference, then its
        // own separator, and leaves `next` at 3. A further piece of the same run finds `next` past
        // it and gets no second separator.
        const std::size_t at = texted[index];
        std::string markup = textless_runs_before(at);
        if (next <= at) markup += separator_before(at);
        next = std::max(next, at + 1);
        model::TextRun piece = runs[at];
        piece.text = std::string(text);
        return markup + note_refs_to_xhtml(piece, context);
      });
  return out + textless_runs_before(runs.size());
}

std::string drop_cap_fit_style(const model::StyleProfile* style, std::string_view plain_text) {
  if (!style || !style->drop_cap || !style->drop_cap->auto_fit_lines.value_or(false) || style->drop_cap->lines < 3)
    return "";
  const std::string_view visible = fonts::trim_leading_invisibles(plain_text);
  if (visible.empty()) return "";
  const std::size_t characters = model::utf::character_count(visible);
  // The text is estimated at 55 characters a line, rounded up, the initial itself not counted. For
  // 166 characters, 165 / 55 gives 3 lines: a five-line capital shrinks to 3, while a three-line
  // one keeps the style sheet's rule. Estimates of 1 and 2 both give 2 lines.
  const std::size_t counted = characters > 1 ? characters - 1 : 1;
  const std::size_t estimate = (counted + 54) / 55;
  if (estimate >= style->drop_cap->lines) return "";
  return letter_style(body_line_height(style), estimate < 3 ? 2.0 : double(estimate));
}

std::string paragraph_xhtml(const model::Paragraph& paragraph, MarkupContext& context, bool first, bool drop_cap) {
  const model::StyleProfile* style = context.style;
  const std::string plain = model::plain_text_of_runs(paragraph.runs);
  std::optional<std::string> direction = paragraph.text_direction;
  // The paragraph's own direction goes before the book's. A value other than rtl or ltr leaves
  // `directed` false, and no dir attribute is written.
  if (!direction && context.book) direction = context.book->metadata.writing_direction;
  const bool rtl = direction == "rtl";
  const bool directed = rtl || direction == "ltr";

  std::string css = keep_css(paragraph);
  // The finite check is needed because clamping lets a NaN through. The indent goes before the
  // alignment, so that the zero indent of centred or right-aligned text overrides it.
  if (paragraph.pro_layout && paragraph.pro_layout->first_line_indent_em &&
      std::isfinite(*paragraph.pro_layout->first_line_indent_em))
    css += "text-indent:" + shortest_decimal(std::clamp(*paragraph.pro_layout->first_line_indent_em, 0.0f, 8.0f)) +
           "em;";
  css += alignment_css(paragraph.alignment, directed, style);
  css += spacing_css(paragraph.space_before_em, paragraph.space_after_em);
  css += line_height_css(paragraph.line_height_multiplier);

  // A paragraph's own line count above one asks for a drop capital whatever the chapter says.
  const auto& explicit_lines = paragraph.pro_layout ? paragraph.pro_layout->drop_cap_lines : std::nullopt;
  // An own count of 1 or below refuses the capital even in the paragraph chosen for the chapter.
  const bool candidate = explicit_lines ? *explicit_lines > 1 : drop_cap;
  const std::string initial = candidate && !rtl ? fonts::drop_cap_initial(plain) : std::string();
  const bool has_drop_cap = !initial.empty();

  std::string classes;
  // A drop capital brings first-para with it whatever the flag says, so the class added next has a
  // name before its leading space.
  if (first || has_drop_cap) classes = "first-para";
  if (has_drop_cap) classes += " drop-cap";

  std::string content;
  if (has_drop_cap) {
    // The paragraph's own count is held to 2 to 4 lines, so 6 gives a four-line letter.
    const std::string size = explicit_lines ? letter_style(body_line_height(style), std::clamp<int>(*explicit_lines, 2, 4))
                                            : drop_cap_fit_style(style, plain);
    // The initial is written here and left out of the runs, so it goes along as the prefix: a word
    // that begins with it is still matched whole.
    content = "<span class=\"drop-cap-letter\"" + size + ">" + escape_xhtml(initial) + "</span>" +
              xhtml_runs_with_exceptions(fonts::runs_after_initial(paragraph.runs), initial, context) +
              "<span class=\"drop-cap-clear\" aria-hidden=\"true\"></span>";
  } else {
    content = xhtml_runs_with_exceptions(paragraph.runs, "", context);
  }
  return "<p" + (classes.empty() ? std::string() : " class=\"" + classes + "\"") +
         (css.empty() ? std::string() : " style=\"" + css + "\"") +
         (directed ? " dir=\"" + *direction + "\"" : std::string()) + ">" + content + "</p>";
}

}  // namespace sorvel::exporting
