/*
 * Turns runs, lists, messages, timelines and plain texts into HTML fragments, returned as strings
 * or appended to one. Text passes through escape_html before any tag is put around it, so markup
 * characters in a manuscript show as text. Functions that draw runs also take the document's
 * HtmlNoteCalls, which counts the calls to each note; the same object has to serve a whole
 * document for ids to stay unique. Plain-text functions need no such state and differ mainly in
 * how they treat unset values and line ends.
 */
#include "src/export/html/html_fragments.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/style/exporter_steps.hpp"
#include "src/export/common/sections/note_calls.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

std::string wrap(std::string inner, const char* open, const char* close) { return open + inner + close; }

}  // namespace

std::string escape_html(std::string_view text) { return domain::escape_html(text); }

// Quotes are replaced after escape_html has run; the other way round, the ampersand of "&quot;"
// would itself be escaped.
std::string escape_html_attribute(std::string_view text) {
  std::string out;
  for (const char c : escape_html(text)) {
    if (c == '"')
      out += "&quot;";
    else if (c == '\'')
      out += "&#39;";
    else
      out += c;
  }
  return out;
}

std::string note_anchor(std::string_view kind, std::string_view note_id) {
  return std::string(kind) + "-" + id_token(note_id);
}

// The first call keeps the bare anchor, so a link back from the note lands on it; later calls get
// a number. For "fnref-3" the ids are "fnref-3", "fnref-3:2", "fnref-3:3".
std::string HtmlNoteCalls::call_id(const std::string& anchor) {
  const int n = ++seen_[anchor];
  return n == 1 ? anchor : anchor + ":" + std::to_string(n);
}

std::string text_run_html(const model::TextRun& run, HtmlNoteCalls& calls) {
  const bool note = run.footnote_ref || run.endnote_ref;
  std::string out = escape_html(run.text);
  // Each mark wraps what the earlier ones produced, so the order of these lines is the nesting
  // from the inside out: bold italic text becomes <em><strong>…</strong></em>.
  if (run.bold.value_or(false)) out = wrap(std::move(out), "<strong>", "</strong>");
  if (run.italic.value_or(false)) out = wrap(std::move(out), "<em>", "</em>");
  if (run.underline.value_or(false)) out = wrap(std::move(out), "<u>", "</u>");
  if (run.strikethrough.value_or(false)) out = wrap(std::move(out), "<s>", "</s>");
  if (run.small_caps.value_or(false))
    out = wrap(std::move(out), "<span style=\"font-variant:small-caps\">", "</span>");
  // A note call is raised by its own <sup> below; a second one here would raise it twice.
  if (run.superscript.value_or(false) && !note) out = wrap(std::move(out), "<sup>", "</sup>");
  if (run.subscript.value_or(false)) out = wrap(std::move(out), "<sub>", "</sub>");
  if (run.code.value_or(false)) out = wrap(std::move(out), "<code>", "</code>");
  // A size that is zero, negative or not finite writes no span. Others are held between 1 and 200:
  // 0.5 becomes 1pt and 500 becomes 200pt.
  if (run.size_pt && std::isfinite(*run.size_pt) && *run.size_pt > 0) {
    const float size = std::clamp(*run.size_pt, 1.0f, 200.0f);
    out = "<span style=\"font-size:" + shortest_decimal(size) + "pt\">" + out + "</span>";
  }
  if (note) {
    // Raised and linked to its note, which links back here.
    const std::string kind = run.footnote_ref ? "fn" : "en";
    // A run with both references counts as a footnote.
    const std::string& id = run.footnote_ref ? *run.footnote_ref : *run.endnote_ref;
    // Only the call's own id is numbered. The link goes to the bare note anchor, so repeated calls
    // lead to the same note.
    out = "<sup id=\"" + calls.call_id(note_anchor(kind + "ref", id)) + "\"><a class=\"noteref\" href=\"#" +
          note_anchor(kind, id) + "\" role=\"doc-noteref\">" + out + "</a></sup>";
  }
  return out;
}

std::string runs_html(const std::vector<model::TextRun>& runs, HtmlNoteCalls& calls) {
  std::string out;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Without a separator, calls 1 and 2 side by side would read as 12. It is raised like the
    // calls it stands between.
    if (i > 0 && note_calls_touch(runs[i - 1], runs[i]))
      out += "<sup>" + std::string(kNoteCallSeparator) + "</sup>";
    out += text_run_html(runs[i], calls);
  }
  return out;
}

// Gives the <li> elements alone, without a surrounding <ul> or <ol>.
std::string list_items_html(const std::vector<model::ListItem>& items, HtmlNoteCalls& calls) {
  std::string out;
  for (const model::ListItem& item : items) out += "<li>" + runs_html(item.runs, calls) + "</li>";
  return out;
}

std::string text_message_html(std::string_view sender, std::string_view text) {
  return "<p class=\"text-message\"><strong>" + escape_html(sender) + ":</strong> " + escape_html(text) +
         "</p>";
}

std::string messages_html(const std::vector<model::TextMessage>& messages) {
  std::string out;
  for (const model::TextMessage& m : messages) out += text_message_html(m.sender, m.text);
  return out;
}

std::string timeline_entry_html(std::string_view label, std::string_view text) {
  return "<p class=\"timeline-entry\"><strong>" + escape_html(label) + "</strong> \u2014 " +
         escape_html(text) + "</p>";
}

std::string timeline_entries_html(const std::vector<model::TimelineEntry>& entries) {
  std::string out;
  for (const model::TimelineEntry& e : entries) out += timeline_entry_html(e.date, e.text);
  return out;
}

std::string verse_lines_html(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += html_escaped_paragraph_line(line);
  return out;
}

// One paragraph per line. "a\n\nb" gives three, the middle one empty, while a line feed at the
// very end adds none and empty text gives nothing. In "a\r\nb\r" the first carriage return is
// dropped and the last one stays in its paragraph.
std::string text_lines_html(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A carriage return belongs to the break only when a line feed follows it.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out += html_escaped_paragraph_line(line);
    // Has to come before the prefix is removed: npos + 1 wraps to 0, so nothing would be removed
    // and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string texts_html_with_breaks(const std::vector<std::string>& texts) {
  std::string out;
  domain::append_html_paragraphs(texts, out);
  return out;
}

void html_paragraph_lines(const std::vector<std::string_view>& lines, std::string& out) {
  for (std::string_view line : lines) out += html_escaped_paragraph(line);
}

std::string texts_html(const std::vector<std::string>& texts) {
  std::string out;
  // The views point into `texts` and are used up before this call returns.
  html_paragraph_lines(std::vector<std::string_view>(texts.begin(), texts.end()), out);
  return out;
}

// The pointers themselves must not be null; what may be unset is the text behind them. A text that
// is set but empty still gives an empty paragraph.
std::string optional_texts_html(const std::vector<const model::OptionalText*>& texts) {
  std::string out;
  for (const model::OptionalText* text : texts)
    if (*text) out += html_escaped_paragraph(**text);
  return out;
}

// The last text gets its <br> too: "a" and "b" give "a<br>b<br>".
std::string texts_with_br_html(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += escape_html(text) + "<br>";
  return out;
}

std::string html_escaped_paragraph(std::string_view text) { return "<p>" + escape_html(text) + "</p>"; }

std::string html_escaped_paragraph_line(std::string_view text) { return html_escaped_paragraph(text) + "\n"; }

// A figure is reduced to its texts, in the order alternative text, caption, date, annotation, with
// unset ones skipped. Parts of any other kind add nothing.
std::string styled_story_block_html(const std::vector<model::StoryTextPart>& parts, HtmlNoteCalls& calls) {
  std::string out;
  for (const model::StoryTextPart& part : parts) {
    if (const auto* text = std::get_if<model::StoryTextRunsPart>(&part.value)) {
      out += "<p>" + runs_html(text->runs, calls) + "</p>\n";
    } else if (const auto* figure = std::get_if<model::StoryFigure>(&part.value)) {
      std::vector<std::string> texts;
      for (const model::OptionalText* t :
           {&figure->alt_text, &figure->caption, &figure->date, &figure->annotation})
        if (*t) texts.push_back(**t);
      out += texts_html(texts);
    }
  }
  return out;
}

}  // namespace sorvel::exporting
