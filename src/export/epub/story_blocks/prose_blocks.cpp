// The story blocks of running text: epigraphs, letters, diary entries, flashbacks and dreams,
// excerpts, news articles and redacted passages.
#include <array>
#include <string_view>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/sections/block_presets.hpp"
#include "src/export/epub/story_blocks/block_fragments.hpp"
#include "src/export/epub/story_blocks/block_writers.hpp"
#include "src/export/epub/text/paragraph_markup.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/print/blocks/block_labels.hpp"

namespace sorvel::exporting::story_blocks {
namespace {

// The book pointer may be null; the language is then an empty string.
std::string language_of(const MarkupContext& context) {
  return context.book ? context.book->metadata.language : "";
}


// A labelled sequence (flashback, dream): the label paragraph and the body.
std::string labelled_sequence(std::string_view css_class, std::string_view label_class,
                              const std::optional<std::string>& label, std::string_view default_label,
                              const std::vector<model::TextRun>& runs, MarkupContext& context) {
  // The block's own label is escaped, while the default is a literal from the callers and goes in
  // as it is. A label that is present but empty does not bring the default back.
  return "<div class=\"" + std::string(css_class) + "\"><p class=\"" + std::string(label_class) + "\">" +
         (label ? escape_xhtml(*label) : std::string(default_label)) + "</p><p>" +
         xhtml_runs_with_exceptions(runs, "", context) + "</p></div>";
}

// A paragraph holding one optional text, nothing when it is absent.
std::string optional_paragraph(std::string_view css_class, const std::optional<std::string>& text,
                               std::string_view before = "") {
  // `before` is written unescaped, so it must be valid markup; it disappears together with an
  // absent text, which leaves no lone "Mood: " behind.
  if (!text) return "";
  return "<p class=\"" + std::string(css_class) + "\">" + std::string(before) + escape_xhtml(*text) + "</p>";
}

}  // namespace

std::string epigraph_xhtml(const model::EpigraphBlock& block, MarkupContext& context) {
  // The style's epigraph look, read as the printed book reads it.
  const std::string_view variant = block_style_preset(BlockFamily::epigraph, context.style).preset.name;
  // The variant decides two things separately, the class and the quotation marks. "classic" has
  // marks and no extra class, "flush" has marks and the class "epigraph--flush", and any other
  // variant has its class but no marks.
  const bool marks = variant == "classic" || variant == "flush";
  std::string out = "<div class=\"epigraph";
  out += variant_class_suffix("epigraph", variant, variant == "classic");
  out += "\">";
  if (marks) out += "<p class=\"epigraph-mark epigraph-mark--open\">&#8220;</p>";
  out += "<p class=\"epigraph-text\">" + xhtml_runs_with_exceptions(block.runs, "", context) + "</p>";
  // The comma belongs to the pair: source A and work B give "A, B" with B emphasised, while either
  // one alone stands without it. With neither, the paragraph is left out.
  if (block.source || block.work) {
    out += "<p class=\"epigraph-source\">";
    if (block.source) out += escape_xhtml(*block.source);
    if (block.source && block.work) out += ", ";
    if (block.work) out += "<em class=\"epigraph-work\">" + escape_xhtml(*block.work) + "</em>";
    out += "</p>";
  }
  // The closing mark comes after the source line and not right after the text, so the style sheet
  // meets the parts in the order open mark, text, source, close mark.
  if (marks) out += "<p class=\"epigraph-mark epigraph-mark--close\">&#8221;</p>";
  return out + "</div>";
}

// The header and body divisions are written for every letter, so the header can be empty; the
// salutation and sign-off sit outside both, as siblings of the body.
std::string letter_xhtml(const model::LetterBlock& block, MarkupContext& context) {
  const std::string language = language_of(context);
  std::string out =
      "<div class=\"letter letter--" + escape_xhtml(block.letter_type) + "\"><div class=\"letter-header\">";
  // The name is escaped before it is joined to its label, and the joined result goes in as
  // returned; escaping it again would show the references as text.
  if (block.from)
    out += "<p class=\"letter-from\">" +
           print::block_label_with_value(language, "letter.from", escape_xhtml(*block.from)) + "</p>";
  if (block.to)
    out += "<p class=\"letter-to\">" +
           print::block_label_with_value(language, "letter.to", escape_xhtml(*block.to)) + "</p>";
  out += optional_paragraph("letter-date", block.date, "Date: ");
  out += optional_paragraph("letter-subject", block.subject, "Subject: ");
  out += "</div>";
  // The salutation and the sign-off keep the face and size their named parts give them.
  if (block.salutation)
    out +=
        "<p class=\"letter-salutation\">" +
        concat_rendered_items({model::find_by_name_in_sorted_map(block.pro_type_parts, "salutation", *block.salutation)},
                   context) +
        "</p>";
  out += "<div class=\"letter-body\"><p>" + xhtml_runs_with_exceptions(block.runs, "", context) + "</p></div>";
  // The part is looked up under the name "signature", although the field and the class call it a
  // sign-off.
  if (block.sign_off)
    out += "<p class=\"letter-signoff\">" +
           concat_rendered_items({model::find_by_name_in_sorted_map(block.pro_type_parts, "signature", *block.sign_off)},
                      context) +
           "</p>";
  return out + "</div>";
}

// The date stands before the body and the mood after it, and either one vanishes when absent.
std::string diary_entry_xhtml(const model::DiaryEntryBlock& block, MarkupContext& context) {
  return "<div class=\"diary-entry\">" + optional_paragraph("diary-date", block.date) +
         "<div class=\"diary-body\"><p>" + xhtml_runs_with_exceptions(block.runs, "", context) + "</p></div>" +
         optional_paragraph("diary-mood", block.mood, "Mood: ") + "</div>";
}

std::string flashback_xhtml(const model::FlashbackBlock& block, MarkupContext& context) {
  return labelled_sequence("flashback", "flashback-label", block.label, "FLASHBACK", block.runs, context);
}

std::string dream_sequence_xhtml(const model::DreamSequenceBlock& block, MarkupContext& context) {
  return labelled_sequence("dream-sequence", "dream-label", block.label, "DREAM", block.runs, context);
}

// Here the title comes first and is emphasised, then a dash and the author; the epigraph has it
// the other way round, with the plain source before the emphasised work.
std::string excerpt_xhtml(const model::ExcerptBlock& block, MarkupContext& context) {
  std::string out = "<div class=\"excerpt\"><p class=\"excerpt-text\">" +
                    xhtml_runs_with_exceptions(block.runs, "", context) + "</p>";
  if (block.source_title || block.source_author) {
    out += "<p class=\"excerpt-source\">";
    if (block.source_title) out += "<em>" + escape_xhtml(*block.source_title) + "</em>";
    if (block.source_title && block.source_author) out += " \u2014 ";
    if (block.source_author) out += escape_xhtml(*block.source_author);
    out += "</p>";
  }
  return out + "</div>";
}

std::string news_article_xhtml(const model::NewsArticleBlock& block, MarkupContext& context) {
  return "<article class=\"news-article\"><p class=\"news-headline\">" + escape_xhtml(block.headline) +
         "</p>" + optional_paragraph("news-byline", block.byline) +
         optional_paragraph("news-dateline", block.dateline) + "<div class=\"news-body\"><p>" +
         xhtml_runs_with_exceptions(block.runs, "", context) + "</p></div></article>";
}

// The count is in characters, not bytes: the full block takes three bytes in UTF-8 but is appended
// once per hidden character, so the bar shows how long the hidden text is.
void push_redaction_segment(std::string& out, std::size_t characters) {
  out += "<span class=\"redacted-bar\">";
  for (std::size_t i = 0; i < characters; ++i) out += "\u2588";
  out += "</span>";
}

// Works on the plain text of all runs joined together, so positions run on across run borders and
// the runs' own formatting does not reach the output. The text is cut into stretches that are
// wholly hidden or wholly visible, and each is written when the next one begins.
std::string redacted_xhtml(const model::RedactedBlock& block) {
  const std::string text = model::plain_text_of_runs(block.runs);
  std::string out = "<p class=\"redacted\">";
  std::string stretch;
  bool stretch_redacted = false;
  std::size_t bars = 0;
  // Writes the stretch just ended and resets both collectors. Before the first character it has
  // nothing to write, so a block that begins with a hidden character gets no stray output.
  const auto flush = [&] {
    if (stretch_redacted && bars > 0)
      push_redaction_segment(out, bars);
    else
      out += escape_xhtml(stretch);
    stretch.clear();
    bars = 0;
  };
  std::uint64_t position = 0;
  // `at` moves by bytes and `position` by whole characters, because redaction is asked for by
  // character. In "Agent X" with only position 6 hidden, "Agent " is collected through position 5
  // and the X becomes a bar of one block.
  for (std::size_t at = 0; at < text.size(); ++position) {
    const std::size_t start = at;
    model::utf::next(text, at);
    const bool redacted = model::redacted_at(block, position);
    if (redacted != stretch_redacted) {
      // The flush must come before the flag changes, since it reads the flag to learn which kind
      // of stretch it is writing.
      flush();
      stretch_redacted = redacted;
    }
    if (redacted)
      ++bars;  // the hidden characters are never written, not even escaped
    else
      stretch.append(text, start, at - start);
  }
  // No change of state follows the last stretch, so without this call the end of the passage would
  // be lost.
  flush();
  return out + "</p>";
}

}  // namespace sorvel::exporting::story_blocks
