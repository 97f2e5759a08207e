/*
 * Renders a book as plain text, Markdown or RTF and writes these or the HTML document to disk. The
 * text renderers walk the book's sections in order, recurse into volumes and append to one growing
 * string. Before that, notes are renumbered on a copy of the book where citations call for it. The
 * file writers share one routine that takes the storage lock, checks the output, prepares the
 * book, renders it and only then replaces the file.
 */
#include "src/export/manuscript/manuscripts.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <functional>

#include "model/story/exact_markdown.hpp"
#include "model/story/render.hpp"
#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/story_blocks/plain_texts.hpp"
#include "src/export/common/folders/export_preparation.hpp"
#include "src/export/common/sections/note_numbering.hpp"
#include "src/export/common/sections/plain_text_blocks.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/html/html_blocks.hpp"
#include "src/export/html/html_document.hpp"
#include "src/export/manuscript/rtf_sections.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace {

std::string upper(std::string_view text) {
  // The root locale keeps the result independent of the machine's settings: under a Turkish locale
  // "i" would become a dotted capital, here it is "I".
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toUpper(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// Gives a whole line, two spaces, a dash and the name, or nothing when absent, so callers can
// append it without testing.
std::string indented_attribution(const model::OptionalText& attribution) {
  return attribution ? "  \u2014 " + *attribution + "\n" : std::string();
}

// Tries the block kinds in turn and returns at the first that fits. The styled test comes first
// because a styled block may also be one of the kinds tested below. Each result ends in a blank
// line that parts it from the next block, except the empty one at the very end.
std::string content_node_plain_text(const model::ContentNode& node, std::string_view language) {
  if (model::block_uses_styled_presentation(node)) {
    // One part per line; a block without parts still ends with the blank line after it.
    std::string out;
    for (const std::string& text : domain::collect_story_block_text_parts(node, language))
      out += (out.empty() ? "" : "\n") + text;
    return out + "\n\n";
  }
  if (const auto* paragraph = std::get_if<model::Paragraph>(&node))
    return model::plain_text_of_runs(paragraph->runs) + "\n\n";
  if (const auto* heading = std::get_if<model::Heading>(&node)) return heading->text + "\n\n";
  if (const auto* scene_break = std::get_if<model::SceneBreak>(&node))
    return scene_break->style_variant == "page" ? "\f\n\n" : "* * *\n\n";
  // A quote with the attribution "Ann" gives the indented text, an indented dash line with "Ann",
  // then an empty line. Without attribution the middle line drops out.
  if (const auto* quote = std::get_if<model::BlockQuote>(&node))
    return "  " + model::plain_text_of_runs(quote->runs) + "\n" + indented_attribution(quote->attribution) +
           "\n";
  if (const auto* verse = std::get_if<model::VerseBlock>(&node))
    return indented_verse_lines(verse->lines) + indented_attribution(verse->attribution) + "\n";
  if (const auto* list = std::get_if<model::ListBlock>(&node)) return plain_text_list_lines(*list, 1) + "\n";
  if (const auto* post = std::get_if<model::SocialPostBlock>(&node)) {
    // Counts and the comments heading in the book's own language.
    std::string out;
    for (const std::string& text : model::collect_story_block_texts(*post, language))
      out += (out.empty() ? "" : "\n") + text;
    return out + "\n\n";
  }
  if (const auto* note = std::get_if<model::FootnoteNode>(&node))
    return "[" + note->marker + "] " + model::plain_text_of_runs(note->content) + "\n\n";
  const std::vector<std::string> lines = model::story_block_plain_text(node);
  // A block of another kind with no text leaves no trace, not even a blank line, unlike a styled
  // block without parts.
  if (lines.empty()) return {};
  std::string out;
  // The line feed goes before a text, and only once something is written: "a", "", "b" gives "a",
  // an empty line and "b", while a leading empty text adds no line.
  for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out + "\n\n";
}

}  // namespace

void write_section_text(const model::Section& section, std::string& out, std::string_view language) {
  if (const auto* volume = std::get_if<model::Volume>(&section)) {
    out += upper(volume->title) + "\n\n";
    // The inner sections append to the same string, each with its own heading and closing line
    // feed, so the volume adds none after them.
    for (const model::Section& inner : volume->sections) write_section_text(inner, out, language);
    return;
  }
  if (auto title = html_section_title(section, language)) out += upper(*title) + "\n\n";
  if (std::holds_alternative<model::Part>(section)) return;
  if (const auto* chapter = std::get_if<model::Chapter>(&section);
      chapter && chapter->subtitle && !model::utf::is_blank(*chapter->subtitle))
    out += *chapter->subtitle + "\n\n";
  // The pointer from section_nodes is used without a test, so volumes and parts have to return
  // before this loop.
  for (const model::ContentNode& node : *section_nodes(section))
    out += content_node_plain_text(node, language);
  // On top of the blank line that ends the last block, this leaves two blank lines before the next
  // heading.
  out += "\n";
}

namespace {

// A double-quoted front-matter value.
std::string yaml_quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // A backslash goes before each quote and backslash, so a quote inside a title cannot end the
    // value early: 5" disk becomes "5\" disk".
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Every section, at any depth, heads with one "#".
void write_sections_markdown(const model::Section& section, std::string_view language, std::string& out,
                             bool exact) {
  // The copy read back escapes them like a paragraph, so its reader sees them as written.
  auto text = [exact](const std::string& t) { return exact ? model::exact_markdown_text(t) : t; };
  if (auto title = html_section_title(section, language)) out += "# " + text(*title) + "\n\n";
  if (const auto* chapter = std::get_if<model::Chapter>(&section);
      chapter && chapter->subtitle && !model::utf::is_blank(*chapter->subtitle))
    out += text(*chapter->subtitle) + "\n\n";
  // The volume's title is already out through the heading step above, so only its sections remain,
  // passed on with the same `exact`.
  if (const auto* volume = std::get_if<model::Volume>(&section)) {
    for (const model::Section& inner : volume->sections) write_sections_markdown(inner, language, out, exact);
    return;
  }
  // A section kind without a block list gives a null pointer here and ends after its heading.
  if (const auto* nodes = section_nodes(section))
    for (const model::ContentNode& node : *nodes)
      out += exact ? model::story_block_markdown_exact(node, language)
                   : model::story_block_markdown(node, language);
}

std::string escape_rtf(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n') {
      out += "\\line ";  // a raw line feed is no text in RTF: a word processor drops it
      ++at;
      continue;
    }
    if (c == '\r') {
      out += "\\u13?";  // a raw carriage return is no text in RTF either
      ++at;
      continue;
    }
    if (c < 0x80) {
      // These three are RTF syntax: an unescaped brace would open or close a group and upset the
      // nesting of the whole document.
      if (c == '\\' || c == '{' || c == '}') out += '\\';
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    icu::UnicodeString one;
    std::size_t length = (c >= 0xF0) ? 4 : (c >= 0xE0) ? 3 : (c >= 0xC0) ? 2 : 1;
    // Text cut off in the middle of a character must not be read past its end.
    length = std::min(length, text.size() - at);
    one = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + at, static_cast<int32_t>(length)));
    for (int32_t i = 0; i < one.length(); ++i)
      out += "\\u" + std::to_string(static_cast<std::int16_t>(one.charAt(i))) + "?";
    at += length;
  }
  return out;
}

namespace {

// Beside citation notes, numbered as print, the EPUB and the HTML number them: they would
// otherwise show one number for two notes. Without them the author's markers stand.
template <typename Render>
std::string numbered_notes(const model::Book& stored, Render render) {
  // An empty result means the stored book is rendered as it is. The renumbered copy lives until
  // the renderer has returned its string, and the stored book is not changed.
  const std::optional<model::Book> numbered = number_notes_beside_citations(stored);
  return render(numbered ? *numbered : stored);
}

std::string plain_text_manuscript(const model::Book& book) {
  std::string out = book.metadata.title + "\n";
  if (!book.metadata.author_name.empty()) out += "by " + book.metadata.author_name + "\n";
  out += "\n";
  for (const model::Section& section : book.sections)
    write_section_text(section, out, book.metadata.language);
  return out;
}

}  // namespace

std::string text_manuscript(const model::Book& book) { return numbered_notes(book, plain_text_manuscript); }

// Writes notes with the markers they have in `sections`, so a caller that wants them renumbered
// does so first, as markdown_manuscript does.
std::string write_markdown_document(std::string_view title, std::string_view author,
                                    std::string_view language, const std::vector<model::Section>& sections) {
  std::string out = "---\ntitle: " + yaml_quote(title) + "\n";
  if (!author.empty()) out += "author: " + yaml_quote(author) + "\n";
  out += "---\n\n";
  for (const model::Section& section : sections) write_sections_markdown(section, language, out);
  return out;
}

std::string markdown_manuscript(const model::Book& book) {
  return numbered_notes(book, [](const model::Book& b) {
    return write_markdown_document(b.metadata.title, b.metadata.author_name, b.metadata.language, b.sections);
  });
}

namespace {

// The first brace opens the document group that the last line closes. Sizes are in half-points:
// the title is 24 pt, the author 14 pt, and "\fs24" returns to 12 pt.
std::string plain_rtf_manuscript(const model::Book& book) {
  std::string out = "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}} ";
  out += "\\pard\\qc\\b\\fs48 " + escape_rtf(book.metadata.title) + "\\b0\\fs24\\par\\par\n";
  if (!book.metadata.author_name.empty())
    out += "\\pard\\qc\\fs28 " + escape_rtf(book.metadata.author_name) + "\\fs24\\par\\par\n";
  bool first = true;
  for (const model::Section& section : book.sections) {
    // Page breaks stand between top-level sections only. The first follows the title lines
    // directly, and sections inside a volume get none from here.
    if (!first) out += "\\page\n";
    first = false;
    write_sections_rtf(section, out, book.metadata.language);
  }
  return out + "}";
}

}  // namespace

std::string rtf_manuscript(const model::Book& book) { return numbered_notes(book, plain_rtf_manuscript); }

Result<void> write_manuscript_file(const std::filesystem::path& output, const std::string& bytes) {
  // The guard lives to the end of the function, so the check and the write happen under one hold
  // of the lock.
  persistence::StorageGuard guard = persistence::storage_lock();
  if (auto r = persistence::check_export_output(output); !r) return std::move(r).take_error();
  return persistence::write_file_atomically(output, bytes);
}

namespace {

// The shape the four manuscript bodies share: under the storage lock, the output checked against
// pending recoveries, the book prepared (branch marks, named styles, text frames read into their
// chapters), rendered, then one atomic replacement of the file.
Result<void> write_prepared_manuscript(const model::Book& book, const std::filesystem::path& output,
                                       const std::function<Result<std::string>(const model::Book&)>& render) {
  persistence::StorageGuard guard = persistence::storage_lock();
  if (auto r = persistence::check_export_output(output); !r) return std::move(r).take_error();
  auto prepared = prepare_book_for_text_export(book);
  if (!prepared) return std::move(prepared).take_error();
  // The outer dereference opens the result, the inner one the optional book in it. When
  // preparation yields no book, the caller's own is rendered.
  auto bytes = render(*prepared ? **prepared : book);
  // A failed render returns before the write, so the output is not replaced by a partial document.
  if (!bytes) return std::move(bytes).take_error();
  return persistence::write_file_atomically(output, *bytes);
}

}  // namespace

Result<void> write_rtf_manuscript(const model::Book& book, const std::filesystem::path& output) {
  return write_prepared_manuscript(
      book, output, [](const model::Book& b) -> Result<std::string> { return rtf_manuscript(b); });
}

Result<void> write_text_manuscript(const model::Book& book, const std::filesystem::path& output) {
  return write_prepared_manuscript(
      book, output, [](const model::Book& b) -> Result<std::string> { return text_manuscript(b); });
}

Result<void> write_markdown_manuscript(const model::Book& book, const std::filesystem::path& output) {
  return write_prepared_manuscript(
      book, output, [](const model::Book& b) -> Result<std::string> { return markdown_manuscript(b); });
}

Result<void> write_html_manuscript(const model::Book& book, const std::filesystem::path& output,
                                   const std::filesystem::path& project) {
  // The lambda may hold `project` by reference because it runs before this call returns. Notes do
  // not pass through numbered_notes on this path.
  return write_prepared_manuscript(book, output,
                                   [&](const model::Book& b) { return write_html_document(b, project); });
}

}  // namespace sorvel::exporting
