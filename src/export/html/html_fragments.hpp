// The inline pieces of the single-file HTML document: text runs with their marks, and the lists
// inside blocks (runs, list items, messages, timeline entries, lines) each joined with nothing
// between the elements. Author text is escaped before it enters any markup.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/story.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::exporting {

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;"; quotes stay (text content, not attributes).
std::string escape_html(std::string_view text);
// escape_html, then '"' as "&quot;" and "'" as "&#39;": for attribute values.
std::string escape_html_attribute(std::string_view text);

// The id of a note ("fn", "en") or of its reference ("fnref", "enref") in the document.
std::string note_anchor(std::string_view kind, std::string_view note_id);

// The ids of the note calls written so far in one document. A note called twice (a citation cited
// twice) has one call id per call: the first is the one its note links back to.
class HtmlNoteCalls {
 public:
  // `anchor` ("fnref-…") for its first call, then `anchor` ":2", ":3", … (an id token never holds
  // a colon, so no other note's anchor can be met).
  std::string call_id(const std::string& anchor);

 private:
  std::map<std::string, int, std::less<>> seen_;
};

// The run's escaped text inside its marks, strong innermost and code outermost, then a font
// size span (kept within 1 to 200 pt) when the run has a positive finite size. A note reference
// is raised and links to its note.
std::string text_run_html(const model::TextRun& run, HtmlNoteCalls& calls);
// The runs one after another; note calls side by side are told apart as print sets them ("2,3").
std::string runs_html(const std::vector<model::TextRun>& runs, HtmlNoteCalls& calls);

// "<li>" + the item's runs + "</li>" per item.
std::string list_items_html(const std::vector<model::ListItem>& items, HtmlNoteCalls& calls);

// "<p class="text-message"><strong>sender:</strong> text</p>", both escaped; and one per message.
std::string text_message_html(std::string_view sender, std::string_view text);
std::string messages_html(const std::vector<model::TextMessage>& messages);

// "<p class="timeline-entry"><strong>label</strong> — text</p>", both escaped; and one per entry.
std::string timeline_entry_html(std::string_view label, std::string_view text);
std::string timeline_entries_html(const std::vector<model::TimelineEntry>& entries);

// "<p>line</p>" and a line feed per line of a verse.
std::string verse_lines_html(const std::vector<std::string>& lines);

// One escaped paragraph and a line feed per line of `text` (split at line feeds, a carriage
// return before one dropped, no paragraph after a final line feed); empty lines give empty
// paragraphs.
std::string text_lines_html(std::string_view text);

// Per text: "<p>" + escaped text, its line feeds as "<br/>", + "</p>" and a line feed.
std::string texts_html_with_breaks(const std::vector<std::string>& texts);
// Per line: "<p>" + escaped line + "</p>" appended to `out`, nothing between the paragraphs.
void html_paragraph_lines(const std::vector<std::string_view>& lines, std::string& out);
// Per text: "<p>" + escaped text + "</p>", no line feed; the optional form skips absent texts.
std::string texts_html(const std::vector<std::string>& texts);
std::string optional_texts_html(const std::vector<const model::OptionalText*>& texts);
// Per text: escaped text + "<br>".
std::string texts_with_br_html(const std::vector<std::string>& texts);

// "<p>" + escaped text + "</p>", and the same followed by a line feed.
std::string html_escaped_paragraph(std::string_view text);
std::string html_escaped_paragraph_line(std::string_view text);

// The text parts of a styled story block: a text part as a paragraph of its runs and a line
// feed, a figure as the paragraphs of its present texts (alt text, caption, date, annotation)
// with nothing between them; breaks and answer lines write nothing.
std::string styled_story_block_html(const std::vector<model::StoryTextPart>& parts, HtmlNoteCalls& calls);

}  // namespace sorvel::exporting
