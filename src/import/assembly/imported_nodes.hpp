// The paragraph stream of a DOCX or ODT manuscript turned into story blocks: drop-cap letters
// merged back into their paragraphs, notes converted and numbered across the whole book
// (footnotes and endnotes apart), and each paragraph, list item, table, picture and note
// reference made into nodes and text runs. Never fails: a missing note, picture, relationship
// or numbering entry makes its reference produce nothing (or a bullet list).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/import/assembly/paragraph_stream.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

using PictureMap = std::map<std::string, model::ImageAsset>;

// What every step of one assembly shares.
struct AssemblyContext {
  const DocxNumbering* numbering = nullptr;
  const std::map<std::string, std::string>* relationships = nullptr;
  const PictureMap* pictures = nullptr;
  std::map<std::string, std::vector<model::TextRun>> footnote_runs;
  std::map<std::string, std::string> endnote_texts;
  std::uint32_t footnote_counter = 0;
  std::uint32_t endnote_counter = 0;
  ChapterSplit chapter_split = ChapterSplit::Automatic;
  bool several_first_level_headings = false;
};

// 1 for the automatic and first-level splits, 2 for the second-level split, none for "never".
std::optional<int> chapter_level(ChapterSplit split);

// Merges each drop-cap paragraph with the paragraph right after it (its runs first, the second
// paragraph's style and flags kept). True when any drop-cap paragraph was seen.
bool merge_drop_caps(std::vector<ImportedBlock>& blocks);
bool is_drop_cap_paragraph(const ImportedParagraph& paragraph);

// The footnotes as runs and the endnotes as text, keyed by their note ids.
void convert_notes(const NoteMap& footnotes, const NoteMap& endnotes, AssemblyContext& context);
std::vector<model::TextRun> note_to_text_runs(const std::vector<ImportedParagraph>& paragraphs);

// 1 to 3 from the heading styles ("Heading1", "Title", "SorvelSceneTitle"...), else 1 for a
// division line such as "Chapter 3" unless `styles_only`.
std::optional<int> heading_level_of_paragraph(const ImportedParagraph& paragraph, bool styles_only);
std::optional<model::TextAlignment> alignment_from_text(const std::optional<std::string>& text);

// The run size that counts: the run's own, else the one its style gives.
std::optional<std::uint32_t> effective_size(const ImportedRun& run);
bool has_note_reference(const ImportedParagraph& paragraph);

std::vector<model::TextRun> runs_to_text_runs(const std::vector<ImportedRun>& runs, AssemblyContext& context,
                                              std::vector<model::ContentNode>& extra_nodes);
std::vector<model::ContentNode> paragraph_to_nodes(const ImportedParagraph& paragraph,
                                                   const PictureMap& pictures, AssemblyContext& context);

// Appends the nodes of one block; 1 when it produced content, else 0. Consecutive items of one
// numbering id gather into one list; `current_list` follows that.
std::uint32_t block_to_nodes(std::vector<model::ContentNode>& nodes, const ImportedBlock& block,
                             const PictureMap& pictures, AssemblyContext& context,
                             std::optional<std::string>& current_list);

// A quotation set apart: a quotation style ("Quote", "Block Text"), or a paragraph indented
// from the left by at least a centimetre without a hanging first line. List items are never
// quotations.
constexpr std::int64_t kQuotationIndentTwips = 567;
bool is_block_quotation(const ImportedParagraph& paragraph);

// A table cell's text: its paragraph texts joined with spaces, trimmed.
std::string cell_text(const ImportedCell& cell);

}  // namespace sorvel::importers
