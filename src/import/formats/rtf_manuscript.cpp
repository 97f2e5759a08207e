/*
 * Maps the flat list of blocks from the RTF reader onto book content, either as chapters of a new
 * book or as loose nodes. Both entry points check the opening brace first, then walk the blocks in
 * document order, testing for a picture before looking at headings and text. Pictures go through
 * an ImportedPictures, which gathers assets and counts failures along the way. In the book path
 * one chapter is held open and moves into the section list when the next level-1 heading or the
 * end of the blocks closes it.
 */
#include "src/import/formats/rtf_manuscript.hpp"

#include <optional>

#include "src/import/assembly/imported_book.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

// Leading white space is any Unicode White_Space, as in the rest of the text readers.
bool opens_like_rtf(std::string_view text) {
  std::size_t at = 0;
  while (std::size_t n = persistence::unicode_space_length(text, at)) at += n;
  // The bounds test comes first, so empty or blank text answers false without reading past its
  // end.
  return at < text.size() && text[at] == '{';
}

// With marks dropped the paragraph becomes one run that takes the block's bold and italic, which
// the reader sampled at the first visible character. A plain paragraph with one italic word in its
// middle therefore comes out wholly plain.
model::ContentNode block_paragraph(const RtfBlock& block, InlineMarks marks) {
  if (marks == InlineMarks::kept) return make_paragraph_node(block.runs);
  model::TextRun run = plain_run(block.text);
  if (block.bold) run.bold = true;
  if (block.italic) run.italic = true;
  return make_paragraph_node({std::move(run)});
}

}  // namespace

Result<RtfManuscript> read_rtf_manuscript(const std::filesystem::path& path,
                                          const std::filesystem::path& staging,
                                          const ImportProgress& progress, InlineMarks marks, RtfSizes sizes) {
  report(progress, "reading", 0);
  auto bytes = read_manuscript_bytes(path);
  if (!bytes) return std::move(bytes).take_error();
  const std::string text = decode_text_lossy(*bytes);
  if (!opens_like_rtf(text)) return make_error(std::string(kNotRtfDocument));
  report(progress, "parsing", 1);
  const std::vector<RtfBlock> blocks = read_rtf_blocks(text, sizes);
  report(progress, "images", 3);
  ImportedPictures pictures;
  pictures.folder = staging / "assets";

  std::vector<model::Section> sections;
  std::optional<model::Chapter> chapter;
  std::uint32_t chapters_started = 0;
  // Opens a chapter on first need. Text before the first level-1 heading lands in "Untitled" as
  // number 1 and that heading's chapter becomes number 2; a document that yields no content gets
  // no chapter.
  auto current = [&]() -> model::Chapter& {
    if (!chapter) chapter = new_chapter("Untitled", ++chapters_started);
    return *chapter;
  };
  for (const RtfBlock& block : blocks) {
    if (!std::holds_alternative<std::monostate>(block.picture)) {
      // The picture is saved before current() is called, so one that cannot be kept opens no
      // chapter.
      if (auto image = save_rtf_picture(pictures, block.picture))
        current().nodes.push_back(std::move(*image));
    } else if (block.heading && block.level == 1) {
      if (chapter) sections.emplace_back(std::move(*chapter));
      chapter = new_chapter(block.text, ++chapters_started);
    } else if (block.heading && (block.level == 2 || block.level == 3)) {
      current().nodes.push_back(heading_node(block.text, block.level));
    } else if (!block.text.empty() || (sizes.exact && !block.page_break)) {
      current().nodes.push_back(block_paragraph(block, marks));
    } else if (block.page_break && marks == InlineMarks::kept) {
      // The folder's copy writes a page break of the book as "\page".
      model::SceneBreak page;
      page.id = persistence::new_uuid_v4();
      page.style_variant = "page";
      current().nodes.emplace_back(std::move(page));
    }
  }
  // The last chapter has no heading after it to close it, so it is moved over here.
  if (chapter) sections.emplace_back(std::move(*chapter));
  report(progress, "building", 4);
  RtfManuscript manuscript;
  manuscript.book = new_imported_book(book_title_from_path(path), std::move(sections));
  manuscript.book.assets = std::move(pictures.assets);
  manuscript.pictures_dropped = pictures.skipped;
  return manuscript;
}

Result<std::vector<model::ContentNode>> rtf_to_content_nodes(std::string_view rtf,
                                                             ImportedPictures& pictures) {
  if (!opens_like_rtf(rtf)) return make_error(std::string(kNotRtfDocument));
  std::vector<model::ContentNode> nodes;
  for (const RtfBlock& block : read_rtf_blocks(rtf)) {
    if (!std::holds_alternative<std::monostate>(block.picture)) {
      if (auto image = save_rtf_picture(pictures, block.picture)) nodes.push_back(std::move(*image));
    } else if (block.text.empty()) {
      // This test stands before the heading test, so page breaks and headings without text add no
      // node.
      continue;
    } else if (block.heading) {
      nodes.push_back(heading_node(block.text, block.level));
    } else {
      nodes.push_back(block_paragraph(block, InlineMarks::dropped));
    }
  }
  return nodes;
}

}  // namespace sorvel::importers
