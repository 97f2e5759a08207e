/*
 * Turns parsed manuscript blocks into story nodes, one block per call. block_to_nodes handles
 * tables and list items itself and hands other paragraphs to paragraph_to_nodes; both get their
 * text through runs_to_text_runs. Drop caps have to be merged on the whole block list beforehand,
 * and convert_notes has to have filled the context, since a reference whose id is not found there
 * yields nothing. The counters in the context run on from call to call, so blocks must be
 * converted in reading order for the note numbers to rise through the book.
 */
#include "src/import/assembly/imported_nodes.hpp"

#include <algorithm>
#include <set>

#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {

std::optional<bool> mark(bool on) { return on ? std::optional<bool>(true) : std::nullopt; }

// The marks and colour of a run, as every converted run carries them.
model::TextRun marked_run(const ImportedRun& run) {
  model::TextRun out;
  out.text = run.text;
  out.bold = mark(run.bold);
  out.italic = mark(run.italic);
  out.underline = mark(run.underline);
  out.strikethrough = mark(run.strikethrough);
  out.small_caps = mark(run.small_caps);
  out.superscript = mark(run.superscript);
  out.subscript = mark(run.subscript);
  out.code = mark(run.code);
  out.color = run.color;
  return out;
}

bool has_visible_text(const ImportedParagraph& paragraph) {
  return std::any_of(paragraph.runs.begin(), paragraph.runs.end(),
                     [](const ImportedRun& run) { return !trimmed(run.text).empty(); });
}

std::string strip_leading_space(const std::string& text) {
  // Leading Unicode white space only: trimming both ends and putting the tail back.
  const std::string both = trimmed(text);
  if (both.empty()) return "";
  // The trimmed text starts with a visible character, so its first match lies right after the
  // leading space: "  a b " trims to "a b", found at 2, and "a b " comes back. The trailing space
  // is kept because another run may follow.
  const auto at = text.find(both);
  return text.substr(at);
}

}  // namespace

std::optional<int> chapter_level(ChapterSplit split) {
  switch (split) {
    case ChapterSplit::Automatic:
    case ChapterSplit::Heading1:
      return 1;
    case ChapterSplit::Heading2:
      return 2;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint32_t> effective_size(const ImportedRun& run) {
  return run.size ? run.size : run.style_size;
}

// Lets a paragraph without text be kept for the note it carries, where it would otherwise be
// dropped as empty.
bool has_note_reference(const ImportedParagraph& paragraph) {
  return std::any_of(paragraph.runs.begin(), paragraph.runs.end(),
                     [](const ImportedRun& run) { return run.footnote_id || run.endnote_id; });
}

bool is_drop_cap_paragraph(const ImportedParagraph& paragraph) {
  if (!paragraph.image_refs.empty() || paragraph.runs.empty()) return false;
  // Bytes are counted, not letters: "T" is one and "É" two in UTF-8, so both pass, while "The"
  // does not.
  const std::size_t length = trimmed(paragraph.text()).size();
  if (length < 1 || length > 2) return false;
  return std::any_of(paragraph.runs.begin(), paragraph.runs.end(),
                     [](const ImportedRun& run) { return run.size && *run.size >= 48; });
}

bool merge_drop_caps(std::vector<ImportedBlock>& blocks) {
  bool seen = false;
  std::vector<ImportedBlock> merged;
  merged.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    auto* first = std::get_if<ImportedParagraph>(&blocks[i]);
    const bool drop_cap = first && (first->drop_cap || is_drop_cap_paragraph(*first));
    seen = seen || drop_cap;
    // A drop cap that ends the list or stands before a table stays a paragraph of its own, though
    // it still counts as seen.
    auto* second = i + 1 < blocks.size() ? std::get_if<ImportedParagraph>(&blocks[i + 1]) : nullptr;
    if (!drop_cap || !second) {
      merged.push_back(std::move(blocks[i]));
      continue;
    }
    std::vector<ImportedRun> runs = std::move(first->runs);
    for (auto& run : second->runs) runs.push_back(std::move(run));
    second->runs = std::move(runs);
    merged.push_back(std::move(*second));
    // Steps over the paragraph just merged, which has been moved from. It is not tested as a drop
    // cap itself, so of three in a row the first joins the second and the third is matched with
    // whatever follows.
    ++i;
  }
  blocks = std::move(merged);
  return seen;
}

std::vector<model::TextRun> note_to_text_runs(const std::vector<ImportedParagraph>& paragraphs) {
  std::vector<model::TextRun> out;
  for (const auto& paragraph : paragraphs) {
    if (!has_visible_text(paragraph)) continue;
    // The paragraphs of a note become one row of runs: "", "A", "B" give "A", " ", "B". The space
    // is added only once something stands before it, so a note never starts with one.
    if (!out.empty()) out.push_back(plain_run(" "));
    for (const auto& run : paragraph.runs) {
      model::TextRun converted = marked_run(run);
      if (out.empty()) {
        converted.text = strip_leading_space(converted.text);
        if (converted.text.empty()) continue;
      }
      out.push_back(std::move(converted));
    }
  }
  return out;
}

// Must run before runs_to_text_runs, which looks the notes up by these ids. Footnotes keep their
// marks, while endnotes are flattened to plain text.
void convert_notes(const NoteMap& footnotes, const NoteMap& endnotes, AssemblyContext& context) {
  for (const auto& [id, paragraphs] : footnotes) context.footnote_runs[id] = note_to_text_runs(paragraphs);
  for (const auto& [id, paragraphs] : endnotes) {
    std::string text;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) text += (i ? " " : "") + paragraphs[i].text();
    context.endnote_texts[id] = std::move(text);
  }
}

// Styles are judged before wording. The first-level styles need some text, but the second- and
// third-level ones count even when empty, which lets an empty "SorvelSceneTitle" reach the heading
// branch of paragraph_to_nodes.
std::optional<int> heading_level_of_paragraph(const ImportedParagraph& paragraph, bool styles_only) {
  const std::string text = trimmed(paragraph.text());
  if (const auto& style = paragraph.style_id) {
    if ((*style == "1" || *style == "Title" || *style == "Heading1" || *style == "heading1") && !text.empty())
      return 1;
    if (*style == "2" || *style == "Heading2" || *style == "heading2" || *style == "Subtitle" ||
        *style == "SorvelSceneTitle")
      return 2;
    if (*style == "3" || *style == "Heading3" || *style == "heading3") return 3;
  }
  // A style not listed above does not settle the matter: the wording is still tested, unless only
  // styles may count.
  if (styles_only || !classify_heading_text(text)) return std::nullopt;
  const bool large = std::any_of(paragraph.runs.begin(), paragraph.runs.end(), [](const ImportedRun& run) {
    const auto size = effective_size(run);
    return size && *size > 55;
  });
  // A line worded like a heading must also look like one: under 30 bytes, or with a run larger
  // than 55. "Chapter 3" has 9 bytes and passes at any size; a line of 40 bytes needs a run of 56
  // or more.
  if (large || text.size() < 30) return 1;
  return std::nullopt;
}

std::optional<model::TextAlignment> alignment_from_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == "left" || *text == "Left") return model::TextAlignment::left;
  if (*text == "center" || *text == "Center") return model::TextAlignment::center;
  if (*text == "right" || *text == "Right") return model::TextAlignment::right;
  if (*text == "justify" || *text == "both") return model::TextAlignment::justify;
  return std::nullopt;
}

std::vector<model::TextRun> runs_to_text_runs(const std::vector<ImportedRun>& runs, AssemblyContext& context,
                                              std::vector<model::ContentNode>& extra_nodes) {
  std::vector<model::TextRun> out;
  for (const auto& run : runs) {
    if (!run.text.empty()) {
      model::TextRun converted = marked_run(run);
      // A direct target wins over a relationship id, and a relationship that is not found leaves
      // the text without a link.
      if (run.link_target) {
        converted.href = run.link_target;
      } else if (run.link_relationship && context.relationships) {
        auto target = context.relationships->find(*run.link_relationship);
        if (target != context.relationships->end()) converted.href = target->second;
      }
      out.push_back(std::move(converted));
    }
    if (run.footnote_id) {
      auto note = context.footnote_runs.find(*run.footnote_id);
      if (note != context.footnote_runs.end()) {
        // The number is taken only once the note is found, so a missing note leaves no gap. A note
        // referred to twice gets two numbers and two nodes.
        const std::string marker = std::to_string(++context.footnote_counter);
        const std::string id = persistence::new_uuid_v4();
        model::TextRun reference;
        reference.text = marker;
        // The run and the note node share one fresh id, which ties the marker to its note. The
        // node goes to extra_nodes so that the caller can place it after the block.
        reference.footnote_ref = id;
        out.push_back(std::move(reference));
        extra_nodes.emplace_back(model::FootnoteNode{id, marker, note->second});
      }
    }
    if (run.endnote_id) {
      auto note = context.endnote_texts.find(*run.endnote_id);
      if (note != context.endnote_texts.end()) {
        const std::string marker = std::to_string(++context.endnote_counter);
        const std::string id = persistence::new_uuid_v4();
        model::TextRun reference;
        reference.text = marker;
        reference.endnote_ref = id;
        out.push_back(std::move(reference));
        model::EndnoteNode endnote;
        endnote.id = id;
        endnote.marker = marker;
        endnote.content = note->second;
        extra_nodes.emplace_back(std::move(endnote));
      }
    }
  }
  return out;
}

std::vector<model::ContentNode> paragraph_to_nodes(const ImportedParagraph& paragraph,
                                                   const PictureMap& pictures, AssemblyContext& context) {
  std::vector<model::ContentNode> nodes;
  if (!paragraph.image_refs.empty()) {
    // The text is converted first, through a copy without pictures, so the recursion goes one
    // level deep and the pictures follow the text's nodes.
    ImportedParagraph without = paragraph;
    without.image_refs.clear();
    without.image_descriptions.clear();
    nodes = paragraph_to_nodes(without, pictures, context);
    const bool text_beside = has_visible_text(paragraph);
    for (std::size_t i = 0; i < paragraph.image_refs.size(); ++i) {
      auto picture = pictures.find(paragraph.image_refs[i]);
      if (picture == pictures.end()) continue;
      model::ImageNode image;
      image.id = persistence::new_uuid_v4();
      image.asset_id = picture->second.id;
      if (i < paragraph.image_descriptions.size() && !paragraph.image_descriptions[i].empty())
        image.alt_text = paragraph.image_descriptions[i];
      if (!text_beside) image.placement_hint = "block";
      if (i + 1 == paragraph.image_refs.size()) image.caption = paragraph.picture_caption;
      nodes.emplace_back(std::move(image));
    }
    return nodes;
  }

  if (const auto level = heading_level_of_paragraph(paragraph, context.several_first_level_headings)) {
    const auto chapter = chapter_level(context.chapter_split);
    // A heading at the split level leaves no node: with a split at Heading1, level 1 yields
    // nothing here and level 2 stays in the text. Returning before the runs are converted also
    // means that no note number is used up.
    if (chapter && *chapter == *level) return nodes;
    const std::string text = paragraph.text();
    // An empty heading is dropped, except a scene title, whose node has to survive for
    // block_to_nodes to set a scene break before it.
    if (text.empty() && paragraph.style_id != "SorvelSceneTitle") return nodes;
    std::vector<model::ContentNode> notes;
    model::Heading heading;
    heading.id = persistence::new_uuid_v4();
    heading.level = static_cast<std::uint8_t>(*level);
    heading.runs = runs_to_text_runs(paragraph.runs, context, notes);
    heading.text = text;
    nodes.emplace_back(std::move(heading));
    for (auto& note : notes) nodes.push_back(std::move(note));
    return nodes;
  }

  const std::string text = paragraph.text();
  if (is_scene_break_text(text)) {
    nodes.push_back(scene_break_node());
    return nodes;
  }
  if (trimmed(text).empty() && !has_note_reference(paragraph)) return nodes;
  std::vector<model::ContentNode> notes;
  auto runs = runs_to_text_runs(paragraph.runs, context, notes);
  // A paragraph without text gets this far for its note reference; if that note is not found, no
  // run comes out and nothing is added.
  if (runs.empty()) return nodes;
  if (is_block_quotation(paragraph)) {
    model::BlockQuote quote;
    quote.id = persistence::new_uuid_v4();
    quote.runs = std::move(runs);
    nodes.emplace_back(std::move(quote));
    for (auto& note : notes) nodes.push_back(std::move(note));
    return nodes;
  }
  model::Paragraph out;
  out.id = persistence::new_uuid_v4();
  out.runs = std::move(runs);
  out.alignment = alignment_from_text(paragraph.alignment);
  nodes.emplace_back(std::move(out));
  for (auto& note : notes) nodes.push_back(std::move(note));
  return nodes;
}

bool is_block_quotation(const ImportedParagraph& paragraph) {
  static const std::set<std::string> kStyles = {"Quote", "IntenseQuote", "BlockText", "Quotations"};
  // Comes first because a list item may be indented like a quotation.
  if (paragraph.list_ref) return false;
  if (paragraph.style_id && kStyles.count(*paragraph.style_id)) return true;
  // Set in from the left by hand, as a quotation is typed without a style; a first-line indent
  // alone is ordinary prose, and a hanging one a list such as a bibliography.
  return paragraph.indent_left && *paragraph.indent_left >= kQuotationIndentTwips &&
         !paragraph.hanging_indent;
}

std::string cell_text(const ImportedCell& cell) {
  std::string text;
  for (std::size_t i = 0; i < cell.texts.size(); ++i) text += (i ? " " : "") + cell.texts[i];
  return trimmed(text);
}

std::uint32_t block_to_nodes(std::vector<model::ContentNode>& nodes, const ImportedBlock& block,
                             const PictureMap& pictures, AssemblyContext& context,
                             std::optional<std::string>& current_list) {
  if (const auto* table = std::get_if<ImportedTable>(&block)) {
    // Even a table that turns out empty ends the running list, so items after it start a new one.
    current_list.reset();
    std::vector<const ImportedTableRow*> rows;
    for (const auto& row : table->rows)
      if (!row.cells.empty()) rows.push_back(&row);
    bool any_text = false;
    for (const auto* row : rows)
      for (const auto& cell : row->cells) any_text = any_text || !cell_text(cell).empty();
    // Text in some cell also proves that there is a row, which rows.front() below relies on.
    if (!any_text) return 0;
    model::TableBlock out;
    out.id = persistence::new_uuid_v4();
    out.caption = table->caption;
    const auto& first = *rows.front();
    // An unflagged first row still becomes the header when each of its cells has text and none of
    // that text is other than bold.
    const bool all_bold = std::all_of(first.cells.begin(), first.cells.end(), [](const ImportedCell& cell) {
      return cell.has_text && !cell.has_non_bold_text;
    });
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> cells;
      for (const auto& cell : rows[r]->cells) cells.push_back(cell_text(cell));
      if (r == 0 && (first.header_row || all_bold))
        out.headers = std::move(cells);
      else
        out.rows.push_back(std::move(cells));
    }
    nodes.emplace_back(std::move(out));
    return 1;
  }

  const auto& paragraph = std::get<ImportedParagraph>(block);
  // A numbered heading can carry both a list reference and a heading style; the heading wins, so
  // it does not become a list item.
  const bool heading =
      heading_level_of_paragraph(paragraph, context.several_first_level_headings).has_value();
  if (!paragraph.list_ref || heading) {
    current_list.reset();
    auto produced = paragraph_to_nodes(paragraph, pictures, context);
    if (produced.empty()) return 0;
    if (paragraph.style_id == "SorvelSceneTitle" &&
        (nodes.empty() || !std::holds_alternative<model::SceneBreak>(nodes.back())))
      nodes.push_back(scene_break_node());
    for (auto& node : produced) nodes.push_back(std::move(node));
    return 1;
  }

  // Returns before current_list is touched, so an empty item does not split a list in two, whereas
  // an empty paragraph outside a list does.
  if (trimmed(paragraph.text()).empty() && !has_note_reference(paragraph)) return 0;
  std::vector<model::ContentNode> notes;
  model::ListItem item;
  item.runs = runs_to_text_runs(paragraph.runs, context, notes);
  item.depth = 0;
  const std::string& numbering_id = paragraph.list_ref->numbering_id;
  model::ListBlock* list = nullptr;
  // The list need not be the last node, as the notes of its items stand after it: with a list and
  // then a footnote, the next item of the same numbering id still joins that list. If nodes holds
  // no list, a fresh one is started.
  if (current_list && *current_list == numbering_id)
    for (auto node = nodes.rbegin(); node != nodes.rend() && !list; ++node)
      list = std::get_if<model::ListBlock>(&*node);
  if (list) {
    // The pointer leads into nodes, so the item has to be added before the notes are pushed below,
    // which may move the nodes in memory.
    list->items.push_back(std::move(item));
  } else {
    model::ListBlock fresh;
    fresh.id = persistence::new_uuid_v4();
    fresh.list_type = context.numbering
                          ? docx_list_type(*context.numbering, numbering_id, paragraph.list_ref->level)
                          : "bullet";
    fresh.items.push_back(std::move(item));
    nodes.emplace_back(std::move(fresh));
  }
  current_list = numbering_id;
  for (auto& note : notes) nodes.push_back(std::move(note));
  return 1;
}

}  // namespace sorvel::importers
