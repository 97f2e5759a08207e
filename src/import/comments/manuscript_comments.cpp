/*
 * Carries the comments of a DOCX or ODT package over to the blocks of the book built from it. The
 * package's XML parts are read and parsed into comments with a source anchor, while the book's
 * sections are flattened into two lists, titled sections and blocks with text. Each comment is
 * then tried against the blocks by decreasing certainty, and against the section titles last.
 * Matching is done on white-space-collapsed text, but quotes and offsets refer to the uncollapsed
 * block text. A cursor remembers the last block hit, so repeated text is looked for onward from
 * there first.
 */
#include "src/import/comments/manuscript_comments.hpp"

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/domain/story_blocks/block_texts.hpp"
#include "src/import/formats/package_helpers.hpp"

namespace sorvel::importers {
namespace {

// The pieces are joined without a separator, so offsets into the result run straight across piece
// borders.
std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& piece : pieces) out += piece;
  return out;
}

std::optional<std::string> text_of(const model::OptionalText& title) {
  if (!title) return std::nullopt;
  return std::optional<std::string>(title);
}

// An id that is missing or not a string becomes an empty string instead of an error.
std::string id_of(const json::Value& value) { return value["id"].is_string() ? value["id"].as_string() : ""; }

void add_blocks(CommentTargets& targets, const std::string& section_id,
                const std::vector<model::ContentNode>& nodes) {
  for (const auto& node : nodes) {
    const json::Value value = model::write_content_node(node);
    std::string text = joined(domain::block_text_pieces(value));
    // Blank blocks are no targets, since neither a paragraph nor a quote could match them.
    if (model::utf::is_blank(text)) continue;
    // Computed in its own statement because the next line moves `text` away.
    auto normalized = collapse_whitespace(text);
    targets.blocks.push_back({section_id, id_of(value), std::move(text), std::move(normalized)});
  }
}

void add_section(CommentTargets& targets, const std::optional<std::string>& title, const std::string& id,
                 const std::vector<model::ContentNode>& nodes, bool always) {
  // A chapter is listed even without a title, front and back matter only with one. The blocks are
  // added in either case, so untitled matter can still receive comments by its text.
  if (always || title) {
    std::optional<std::string> first;
    // This is the very first node, even a blank one that add_blocks leaves out of the block list.
    if (!nodes.empty()) first = id_of(model::write_content_node(nodes.front()));
    targets.sections.push_back({collapse_whitespace(title.value_or("")), id, std::move(first)});
  }
  add_blocks(targets, id, nodes);
}

void walk(CommentTargets& targets, const std::vector<model::Section>& sections) {
  for (const auto& section : sections) {
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      walk(targets, volume->sections);
    } else if (const auto* part = std::get_if<model::Part>(&section)) {
      // Without a first block a part can't serve the title fallback, which needs a block to pin
      // the comment to.
      targets.sections.push_back({collapse_whitespace(part->title), part->id, std::nullopt});
    } else if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      add_section(targets, chapter->title, chapter->id, chapter->nodes, true);
    } else if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
      add_section(targets, text_of(front->title), front->id, front->nodes, false);
    } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      add_section(targets, text_of(back->title), back->id, back->nodes, false);
    }
  }
}

// A comment without messages counts as blank too, as the loop then finds nothing to object to.
bool all_messages_blank(const ManuscriptComment& comment) {
  for (const auto& message : comment.messages)
    if (!model::utf::is_blank(message.text)) return false;
  return true;
}

// Where the quote sits in the block's text: of all its places (overlapping ones too) the one
// nearest the source's own offset, the first on a tie.
std::pair<std::uint32_t, std::uint32_t> place_quote(const std::string& text, const std::string& quote,
                                                    std::uint32_t source_start) {
  std::optional<std::uint32_t> best;
  // Stepping on by one byte finds overlapping places: "aa" in "aaa" is seen at 0 and at 1.
  for (auto at = text.find(quote); at != std::string::npos; at = text.find(quote, at + 1)) {
    // `at` counts bytes while comment offsets count UTF-16 units, so the text before the match is
    // measured anew.
    const auto start = utf16_length(std::string_view(text).substr(0, at));
    const auto distance = [&](std::uint32_t x) {
      // The values are unsigned, so the smaller is taken from the larger to keep the difference
      // from wrapping.
      return x > source_start ? x - source_start : source_start - x;
    };
    // With a source offset of 10 and places at 6 and 14 both distances are 4, and the strict
    // comparison keeps 6.
    if (!best || distance(start) < distance(*best)) best = start;
  }
  // Reached when the block was matched on collapsed text but the quote's own spacing differs from
  // the block's. The empty range 0 to 0 then stands for "in this block, place unknown".
  if (!best) return {0, 0};
  return {*best, *best + utf16_length(quote)};
}

std::optional<std::string> read_zip_entry_text(archive::ZipArchive& package, std::string_view name) {
  auto entry = read_zip_entry(package, name);
  auto* text = std::get_if<std::string>(&entry);
  // An entry that can't be read and one that isn't valid UTF-8 are treated alike, as absent.
  if (!text || !json::is_valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

std::vector<ManuscriptComment> read_package_comments(const std::filesystem::path& source,
                                                     std::string_view format) {
  if (format != "docx" && format != "odt") return {};
  auto package = archive::ZipArchive::open_file(source);
  if (!package) return {};
  if (format == "odt") {
    auto content = read_zip_entry_text(*package, "content.xml");
    return content ? read_odt_comments(*content) : std::vector<ManuscriptComment>{};
  }
  auto comments = read_zip_entry_text(*package, "word/comments.xml");
  auto document = read_zip_entry_text(*package, "word/document.xml");
  // Both parts are required, one for the messages and one for the anchors. The extended part is
  // optional and is passed on as empty text.
  if (!comments || !document) return {};
  auto extended = read_zip_entry_text(*package, "word/commentsExtended.xml");
  return read_docx_comments(*document, *comments, extended.value_or(""));
}

}  // namespace

CommentTargets collect_comment_targets(const std::vector<model::Section>& sections) {
  CommentTargets targets;
  walk(targets, sections);
  return targets;
}

ManuscriptComments attach_manuscript_comments(const std::vector<ManuscriptComment>& read,
                                              const model::Book& book) {
  const auto targets = collect_comment_targets(book.sections);
  const auto& blocks = targets.blocks;
  ManuscriptComments out;
  std::size_t cursor = 0;
  for (const auto& comment : read) {
    // Blank comments are passed over without being counted as dropped.
    if (all_messages_blank(comment)) continue;
    const auto paragraph = collapse_whitespace(comment.paragraph_text);
    const auto quote = collapse_whitespace(comment.quote);
    // A quote of one or two characters would be found in almost any block, so it can't choose one.
    // Such a comment can still be placed by its paragraph's text.
    const bool quote_usable = model::utf::character_count(quote) >= 3;
    auto equal = [&](std::size_t i) { return !paragraph.empty() && blocks[i].normalized_text == paragraph; };
    auto holds = [&](std::size_t i) {
      return quote_usable && blocks[i].normalized_text.find(quote) != std::string::npos;
    };
    auto first_from = [&](std::size_t from, auto&& test) -> std::optional<std::size_t> {
      for (std::size_t i = from; i < blocks.size(); ++i)
        if (test(i)) return i;
      return std::nullopt;
    };
    std::optional<std::size_t> found;
    std::uint32_t seen = 0;
    // The occurrence counts from the start of the document, so this search ignores the cursor.
    // With occurrence 1 and equal blocks at 4 and 9, block 4 raises `seen` to 1 and block 9 is
    // taken. `seen` grows on equal blocks only.
    for (std::size_t i = 0; i < blocks.size() && !found; ++i)
      if (equal(i) && seen++ == comment.occurrence) found = i;
    // The book may hold fewer copies of the paragraph than the source did. The fallbacks then go
    // from the cursor on, equal text before contained quote, and after that over the whole book.
    if (!found) found = first_from(cursor, equal);
    if (!found) found = first_from(cursor, holds);
    if (!found) found = first_from(0, equal);
    if (!found) found = first_from(0, holds);

    model::ImportedComment placed;
    placed.resolved = comment.resolved;
    placed.messages = comment.messages;
    if (found) {
      // The block itself stays in the search range, so several comments on one paragraph can share
      // it.
      cursor = *found;
      const auto& block = blocks[*found];
      placed.section_id = block.section_id;
      placed.block_id = block.block_id;
      if (!model::utf::is_blank(comment.quote)) {
        placed.quote = comment.quote;
        std::tie(placed.start, placed.end) =
            place_quote(block.text, comment.quote, comment.start);
      } else {
        // Without a quoted passage the comment covers the whole block.
        placed.quote = block.text;
        placed.end = utf16_length(block.text);
      }
      out.comments.push_back(std::move(placed));
      continue;
    }
    const CommentTargetSection* section = nullptr;
    for (const auto& candidate : targets.sections)
      if (!paragraph.empty() && candidate.first_block_id && candidate.normalized_title == paragraph) {
        section = &candidate;
        break;
      }
    if (!section) {
      ++out.dropped;
      continue;
    }
    placed.section_id = section->section_id;
    placed.block_id = *section->first_block_id;
    // The quote is the heading's text, not the first block's, so no range is looked up in that
    // block.
    placed.quote = model::utf::is_blank(comment.quote)
                       ? std::string(model::utf::trim(comment.paragraph_text))
                       : comment.quote;
    out.comments.push_back(std::move(placed));
  }
  return out;
}

ManuscriptComments read_manuscript_comments(const std::filesystem::path& source, std::string_view format,
                                            const model::Book& book) {
  return attach_manuscript_comments(read_package_comments(source, format), book);
}

}  // namespace sorvel::importers
