#include "src/import/manuscript_assembly.hpp"

#include <algorithm>

#include "src/import/heading_classify.hpp"
#include "src/import/imported_book.hpp"
#include "src/import/text_importer.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {






// "***", "* * *" and "#" qualify; one letter or more than 12 bytes does not. Spaces alone would
// pass too, but convert hands in trimmed, non-empty text.
bool is_scene_break_text(const std::string& text) {
  if (text.empty() || text.size() > 12) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '*' || c == '#' || c == '~' || c == ' '; });
}

model::TextRun to_text_run(const ImportedRun& run, const DocumentParts& parts) {
  model::TextRun out;
  out.text = run.text;
  // A mark that is off stays unset instead of being stored as false.
  auto mark = [](bool on) { return on ? std::optional<bool>(true) : std::nullopt; };
  out.bold = mark(run.bold);
  out.italic = mark(run.italic);
  out.underline = mark(run.underline);
  out.strikethrough = mark(run.strikethrough);
  out.small_caps = mark(run.small_caps);
  out.superscript = mark(run.superscript);
  out.subscript = mark(run.subscript);
  out.code = mark(run.code);
  // A relationship id takes precedence over a direct target. When the id is not in the table the
  // run keeps its text but gets no link.
  if (run.link_relationship) {
    auto target = parts.relationships.find(*run.link_relationship);
    if (target != parts.relationships.end()) out.href = target->second;
  } else if (run.link_target) {
    out.href = run.link_target;
  }
  // Plain black is treated as no colour, so ordinary text does not carry one.
  if (run.color && *run.color != "#000000") out.color = run.color;
  return out;
}

// One instance has to serve the whole document, because note_counter runs on from block to block.
// It holds parts by reference, so parts must outlive it.
struct Converter {
  const DocumentParts& parts;
  int chapter_level;
  std::uint32_t note_counter = 0;

  // One block of the stream as story blocks; consecutive list items gather into one list.
  void convert(const ImportedBlock& block, std::vector<model::ContentNode>& nodes) {
    if (const auto* table = std::get_if<ImportedTable>(&block)) {
      model::TableBlock out;
      out.id = persistence::new_uuid_v4();
      for (const auto& row : table->rows) {
        std::vector<std::string> cells;
        for (const auto& cell : row.cells) {
          std::string text;
          for (const auto& piece : cell) text += (text.empty() ? "" : " ") + piece;
          cells.push_back(trimmed(text));
        }
        // Only a header row that comes before all others becomes the headers. A second header row,
        // or one after a body row, is kept as an ordinary row so its text is not lost.
        if (row.header && out.headers.empty() && out.rows.empty())
          out.headers = std::move(cells);
        else
          out.rows.push_back(std::move(cells));
      }
      nodes.emplace_back(std::move(out));
      return;
    }
    const auto& paragraph = std::get<ImportedParagraph>(block);
    std::vector<model::ContentNode> notes;
    std::vector<model::TextRun> runs;
    for (const auto& run : paragraph.runs) {
      // A reference whose id has no note in the table adds neither reference nor note; any text in
      // the run itself is still kept below.
      if (run.footnote_id || run.endnote_id) {
        const bool foot = run.footnote_id.has_value();
        const auto& map = foot ? parts.footnotes : parts.endnotes;
        auto note = map.find(foot ? *run.footnote_id : *run.endnote_id);
        if (note != map.end()) {
          std::vector<model::TextRun> content;
          for (const auto& note_paragraph : note->second) {
            // The paragraphs of a note become one sequence of runs with a space between them.
            // Leading empty paragraphs add no space, since content is still empty.
            if (!content.empty()) content.push_back(plain_run(" "));
            for (const auto& note_run : note_paragraph.runs) content.push_back(to_text_run(note_run, parts));
          }
          if (!content.empty()) {
            content.front().text = trimmed(content.front().text);
          }
          const std::string id = persistence::new_uuid_v4();
          // Footnotes and endnotes share one count: a footnote, an endnote and another footnote
          // get "1", "2" and "3".
          const std::string marker = std::to_string(++note_counter);
          model::TextRun reference;
          reference.text = "";
          if (foot) {
            reference.footnote_ref = id;
            notes.emplace_back(model::FootnoteNode{id, marker, std::move(content)});
          } else {
            reference.endnote_ref = id;
            std::string text;
            // The endnote holds its text both plain and as runs, so the plain copy must be
            // gathered before content is moved away.
            for (const auto& r : content) text += r.text;
            notes.emplace_back(model::EndnoteNode{id, marker, text, std::move(content), std::nullopt});
          }
          runs.push_back(std::move(reference));
        }
      }
      if (!run.text.empty()) runs.push_back(to_text_run(run, parts));
    }
    const std::string text = trimmed(paragraph.text());
    const int level = paragraph.style_id ? heading_style_level(*paragraph.style_id) : 0;
    if (!text.empty()) {
      // The order of these tests matters: "***" in a heading or list style is still a scene break,
      // and a deeper heading that is also a list item is still a heading.
      if (is_scene_break_text(text)) {
        nodes.push_back(scene_break_node());
      } else if (level > 0 && (chapter_level == 0 || level > chapter_level)) {
        // Levels shift so that the first level under a chapter shows as 2: with chapters at level
        // 1, levels 2 and 3 stay; with chapters at level 2, level 3 becomes 2. Without a chapter
        // level the heading keeps its own.
        const int shown = chapter_level == 0 ? level : std::clamp(level - chapter_level + 1, 2, 3);
        nodes.push_back(heading_node(text, static_cast<std::uint8_t>(shown)));
      } else if (paragraph.list) {
        model::ListItem item;
        item.runs = std::move(runs);
        if (paragraph.list->level > 0) item.depth = paragraph.list->level;
        auto bullet = parts.bullet_lists.find(paragraph.list->numbering_id);
        // A numbering id missing from the table counts as numbered.
        const std::string type = bullet != parts.bullet_lists.end() && bullet->second ? "bullet" : "numbered";
        auto* previous = nodes.empty() ? nullptr : std::get_if<model::ListBlock>(&nodes.back());
        // An item joins the list only if that list is the last node and of the same type; anything
        // in between starts a new list.
        if (previous && previous->list_type == type) {
          previous->items.push_back(std::move(item));
        } else {
          model::ListBlock list;
          list.id = persistence::new_uuid_v4();
          list.list_type = type;
          list.items.push_back(std::move(item));
          nodes.emplace_back(std::move(list));
        }
      } else {
        // Leading white space of the first run is the manuscript's indentation, not text.
        if (!runs.empty()) {
          auto& first = runs.front().text;
          // "\t It rained" becomes "It rained". For a run of nothing but white space the search
          // gives npos, and the min turns that into erasing the whole run.
          first.erase(0, std::min(first.size(), first.find_first_not_of(" \t")));
        }
        nodes.push_back(paragraph_node(std::move(runs)));
      }
    }
    // Pictures come after the paragraph's own node, and even when it has no text. References
    // without a loaded picture are skipped.
    for (std::size_t i = 0; i < paragraph.image_refs.size(); ++i) {
      auto picture = parts.pictures.find(paragraph.image_refs[i]);
      if (picture == parts.pictures.end()) continue;
      model::ImageNode image;
      image.id = persistence::new_uuid_v4();
      image.asset_id = picture->second.id;
      // Descriptions pair with pictures by index, and that list may be the shorter one.
      if (i < paragraph.image_descriptions.size() && !paragraph.image_descriptions[i].empty())
        image.alt_text = paragraph.image_descriptions[i];
      nodes.emplace_back(std::move(image));
    }
    // Notes come last, behind the paragraph that refers to them and its pictures.
    for (auto& note : notes) nodes.push_back(std::move(note));
  }
};

}  // namespace

// Style ids are matched exactly, case included; an unknown one gives 0, which callers read as "not
// a heading".
int heading_style_level(std::string_view style_id) {
  if (style_id == "1" || style_id == "Title" || style_id == "Heading1" || style_id == "heading1") return 1;
  if (style_id == "2" || style_id == "Subtitle" || style_id == "Heading2" || style_id == "heading2") return 2;
  if (style_id == "3" || style_id == "Heading3" || style_id == "heading3") return 3;
  return 0;
}

model::Book assemble_imported_document(DocumentParts parts, const std::filesystem::path& source, ChapterSplit split) {
  const auto& blocks = parts.blocks;
  auto paragraph_level = [](const ImportedBlock& block) {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    // A blank paragraph in a heading style gets level 0, so it cannot decide the chapter level
    // below.
    if (!p || !p->style_id || trimmed(p->text()).empty()) return 0;
    return heading_style_level(*p->style_id);
  };
  // Which paragraphs open a chapter: the chosen heading level, or (automatically) the first
  // level that occurs, or lines that read as division headings ("Chapter 3", "Prologue").
  int chapter_level = 0;
  bool by_words = false;
  if (split == ChapterSplit::Heading1) chapter_level = 1;
  if (split == ChapterSplit::Heading2) chapter_level = 2;
  if (split == ChapterSplit::Automatic) {
    // Level 1 is looked for in the whole document before level 2, so a Heading1 near the end still
    // wins over earlier Heading2 paragraphs.
    for (int level : {1, 2})
      if (chapter_level == 0 && std::any_of(blocks.begin(), blocks.end(), [&](const ImportedBlock& b) {
            const auto* p = std::get_if<ImportedParagraph>(&b);
            // opens_chapter refuses the Title style, so a lone book title must not select level 1:
            // chapters in Heading2 would then go unrecognised.
            return paragraph_level(b) == level && !(level == 1 && p->style_id == "Title");
          }))
        chapter_level = level;
    // The wording of lines is used only when no heading level was found. With Never both
    // chapter_level and by_words stay unset, and nothing opens a chapter.
    by_words = chapter_level == 0;
  }
  // Gives the trimmed title when the block starts a section, otherwise nothing. List items are
  // ruled out first, whatever their style or wording.
  auto opens_chapter = [&](const ImportedBlock& block) -> std::optional<std::string> {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    if (!p || p->list) return std::nullopt;
    const std::string text = trimmed(p->text());
    if (text.empty()) return std::nullopt;
    if (chapter_level > 0 && p->style_id && heading_style_level(*p->style_id) == chapter_level &&
        *p->style_id != "Title" && *p->style_id != "Subtitle")
      return text;
    // The limit counts bytes, not characters, and keeps long sentences from being taken for
    // headings.
    if (by_words && text.size() <= 59 && classify_heading_text(text)) return text;
    // Back matter may open at any heading level, not just the chapter's, but it needs a heading
    // style as well as the wording.
    if ((chapter_level > 0 || by_words) && text.size() <= 59 && back_matter_role_from_heading(text) &&
        p->style_id && heading_style_level(*p->style_id) > 0)
      return text;
    return std::nullopt;
  };

  // Made after the level is settled, since it copies chapter_level.
  Converter converter{parts, chapter_level};
  std::vector<model::Section> front, body, back;
  std::vector<model::ContentNode> preamble;
  std::optional<model::Section> open;
  std::uint32_t chapter_counter = 0, part_counter = 0;
  bool after_part = false;
  // Back matter is set aside, so it ends up behind the body wherever it stood in the source. The
  // reset is needed because a moved-from optional still holds a value, and the next close would
  // file it again.
  auto close = [&] {
    if (!open) return;
    if (std::holds_alternative<model::BackMatterBlock>(*open)) back.push_back(std::move(*open));
    else body.push_back(std::move(*open));
    open.reset();
  };
  for (const auto& block : blocks) {
    if (auto title = opens_chapter(block)) {
      close();
      after_part = false;
      if (is_part_heading(*title)) {
        model::Part part;
        part.id = persistence::new_uuid_v4();
        part.title = *title;
        part.part_number = ++part_counter;
        body.emplace_back(std::move(part));
        // A part holds no text here and leaves nothing open; the flag tells the next block with
        // content to start an untitled chapter.
        after_part = true;
      } else if (auto role = back_matter_role_from_heading(*title)) {
        model::BackMatterBlock section;
        section.id = persistence::new_uuid_v4();
        section.role = *role;
        section.title = *title;
        open = std::move(section);
      } else if (is_unnumbered_chapter_title(*title)) {
        // chapter_counter is left alone, so an unnumbered chapter between two numbered ones still
        // gives 1 and 2.
        model::Chapter chapter = new_chapter(*title, 0);
        chapter.chapter_number.reset();
        chapter.numbered = false;
        open = std::move(chapter);
      } else {
        open = new_chapter(*title, ++chapter_counter);
      }
      continue;
    }
    if (!open && after_part) {
      std::vector<model::ContentNode> nodes;
      converter.convert(block, nodes);
      // A block that yields no nodes, such as a blank line, creates no chapter and leaves
      // after_part set for the next one.
      if (nodes.empty()) continue;
      model::Chapter chapter = new_chapter("", 0);
      chapter.chapter_number.reset();
      chapter.numbered = false;
      chapter.nodes = std::move(nodes);
      open = std::move(chapter);
      after_part = false;
      continue;
    }
    // The preamble receives text only before the first opening line: after that a section is open
    // or after_part is set.
    converter.convert(block, open ? *section_nodes(*open) : preamble);
  }
  // The loop closes a section when the next one begins, so the last is filed here.
  close();

  if (!preamble.empty()) {
    if (body.empty() && back.empty()) {
      model::Chapter chapter = new_chapter("Chapter 1", 1);
      chapter.nodes = std::move(preamble);
      body.emplace_back(std::move(chapter));
    } else {
      std::string all;
      for (const auto& node : preamble)
        if (const auto* p = std::get_if<model::Paragraph>(&node))
          for (const auto& run : p->runs) all += lower_ascii(run.text) + " ";
      model::FrontMatterBlock page;
      page.id = persistence::new_uuid_v4();
      const bool copyright = all.find("copyright") != std::string::npos ||
                             all.find("all rights reserved") != std::string::npos || all.find("isbn") != std::string::npos;
      page.role = copyright ? "copyright" : "title_page";
      page.title = copyright ? "Copyright" : "Title Page";
      page.nodes = std::move(preamble);
      front.emplace_back(std::move(page));
    }
  }
  std::vector<model::Section> sections = std::move(front);
  for (auto& section : body) {
    const auto* chapter = std::get_if<model::Chapter>(&section);
    // Drops a chapter with neither title nor content. A titled chapter without text stays, and so
    // does a part.
    if (chapter && trimmed(chapter->title).empty() && chapter->nodes.empty()) continue;
    sections.push_back(std::move(section));
  }
  for (auto& section : back) sections.push_back(std::move(section));

  std::vector<model::ImageAsset> assets;
  for (const auto& [id, asset] : parts.pictures) assets.push_back(asset);
  model::Book book = new_imported_book(book_title_from_path(source), std::move(sections), std::move(assets));

  // The author's name from a copyright line ("© 2024 Jane Doe").
  for (const auto& block : blocks) {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    if (!p) continue;
    const std::string text = p->text();
    const auto sign = text.find("\xC2\xA9");
    if (sign == std::string::npos) continue;
    // The sign takes two bytes in UTF-8, hence the 2. For "© 2024 Jane Doe" the rest is "2024 Jane
    // Doe", and removing leading digits and spaces leaves "Jane Doe".
    std::string rest = trimmed(std::string_view(text).substr(sign + 2));
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of(" 0123456789")));
    rest = trimmed(rest);
    // A line with only a year leaves nothing, so the search goes on; the first name found ends it.
    if (!rest.empty()) {
      book.metadata.author_name = rest;
      break;
    }
  }
  return book;
}

}  // namespace sorvel::importers
