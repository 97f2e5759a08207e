/*
 * Sorts a flat run of imported blocks into front matter, chapters, parts and back matter, and puts
 * a book with its metadata around them. The drop-cap, title-block and caption steps get the block
 * list first, then the notes are converted, and only then is the list split. The split looks over
 * the blocks for headings, makes pages of what stands before the first chapter, and walks the rest
 * with at most one section open at a time. One AssemblyContext goes through all of this by
 * reference, so the split mode and the heading flag set in it steer every later test.
 */
#include "src/import/docx_importer/manuscript_assembly.hpp"

#include <algorithm>
#include <set>

#include "model/story/story_text.hpp"
#include "src/import/assembly/figure_captions.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/import/assembly/title_block.hpp"
#include "src/import/assembly/title_from_filename.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {

// "Title" is left out on purpose of the callers' logic: they test for it separately, because a
// title before the first real heading belongs to the title page. An absent style id equals none of
// these.
bool styled_first_level(const ImportedParagraph& p) {
  return p.style_id == "1" || p.style_id == "Heading1" || p.style_id == "heading1";
}

bool has_heading_style(const ImportedParagraph& p) {
  static const std::set<std::string> kStyles = {"1",        "2",        "3",        "Title",
                                                "Heading1", "heading1", "Heading2", "heading2",
                                                "Subtitle", "Heading3", "heading3", "SorvelSceneTitle"};
  return p.style_id && kStyles.count(*p.style_id) > 0;
}

// A paragraph that holds only a picture is not blank, and neither is a table or another kind of
// block.
bool is_blank_paragraph(const ImportedBlock& block) {
  const auto* p = std::get_if<ImportedParagraph>(&block);
  return p && p->image_refs.empty() && trimmed(p->text()).empty();
}

// Runs of white space are passed over, so an unformatted space between bold words does no harm. A
// paragraph without text also gives true, which is why the callers rule out empty text first.
bool all_text_bold(const ImportedParagraph& p) {
  return std::all_of(p.runs.begin(), p.runs.end(),
                     [](const ImportedRun& run) { return trimmed(run.text).empty() || run.bold; });
}

// The size rule: a short bold line set at least 130 % of the body size.
bool passes_size_rule(const ImportedParagraph& p, const AssemblyContext& context,
                      std::optional<std::uint32_t> body_size) {
  // Without a body size there is nothing to compare with. body_size_of gives none when the
  // document has styled headings, so there this rule never makes a chapter.
  if (context.chapter_split != ChapterSplit::Automatic || p.list_ref || !body_size) return false;
  const std::string text = trimmed(p.text());
  // The limit counts bytes, not letters, so accented text reaches it sooner.
  if (text.empty() || text.size() > 59 || is_scene_break_text(text) || !all_text_bold(p)) return false;
  std::optional<std::uint32_t> largest;
  for (const auto& run : p.runs)
    if (auto size = effective_size(run)) largest = std::max(largest.value_or(0), *size);
  // Whole numbers stand in for the factor 1.3: with a body of 24 half-points the bound is 312, so
  // 32 (320) passes and 31 (310) does not. The 64-bit products cannot overflow.
  return largest && std::uint64_t{*largest} * 10 >= std::uint64_t{*body_size} * 13;
}

// The wording alone is not enough: the text must also be at most 29 bytes long or have a run
// larger than 55 half-points. This keeps a longer line in ordinary type from opening a chapter
// through its first words.
bool passes_division_word_rule(const ImportedParagraph& p) {
  const std::string text = trimmed(p.text());
  if (!classify_heading_text(text)) return false;
  const bool large = std::any_of(p.runs.begin(), p.runs.end(), [](const ImportedRun& run) {
    const auto size = effective_size(run);
    return size && *size > 55;
  });
  return large || text.size() <= 29;
}

// Weighs each run size by the bytes of text set in it, so a few large lines do not outvote the
// body. Runs without a size are not counted.
std::optional<std::uint32_t> body_size_of(const std::vector<ImportedBlock>& blocks) {
  std::map<std::uint32_t, std::uint64_t> tally;
  for (const auto& block : blocks) {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    if (!p) continue;
    // One styled heading with text is enough to switch the size rule off for the whole document;
    // an empty one is ignored.
    if (has_heading_style(*p) && !trimmed(p->text()).empty()) return std::nullopt;
    for (const auto& run : p->runs)
      if (auto size = effective_size(run)) tally[*size] += trimmed(run.text).size();
  }
  std::optional<std::uint32_t> best;
  std::uint64_t best_count = 0;
  // The map goes from small to large and only a higher count replaces the best, so on a tie the
  // smaller size wins: 500 bytes each at 24 and 28 give 24.
  for (const auto& [size, count] : tally)
    if (!best || count > best_count) best = size, best_count = count;
  return best;
}

// Gives the text that the page roles are guessed from. No space is put before the first text,
// since the dedication test looks at the very start. Pictures and other kinds of node not listed
// add nothing, so a page of pictures alone gives an empty string.
std::string lower_text_of(const std::vector<model::ContentNode>& nodes) {
  std::string joined;
  auto add = [&](const std::string& text) { joined += (joined.empty() ? "" : " ") + text; };
  for (const auto& node : nodes) {
    if (const auto* p = std::get_if<model::Paragraph>(&node))
      add(model::plain_text_of_runs(p->runs));
    else if (const auto* h = std::get_if<model::Heading>(&node))
      add(h->text);
    else if (const auto* l = std::get_if<model::ListBlock>(&node))
      for (const auto& item : l->items) add(model::plain_text_of_runs(item.runs));
    else if (const auto* t = std::get_if<model::TableBlock>(&node)) {
      for (const auto& cell : t->headers) add(cell);
      for (const auto& row : t->rows)
        for (const auto& cell : row) add(cell);
    } else if (const auto* f = std::get_if<model::FootnoteNode>(&node))
      // An ISBN or a rights line often sits in a note of the page.
      add(model::plain_text_of_runs(f->content));
    else if (const auto* e = std::get_if<model::EndnoteNode>(&node))
      add(e->runs ? model::plain_text_of_runs(*e->runs) : e->content);
  }
  return lower_unicode(joined);
}

// Pages that open a book when they stand before its first chapter; elsewhere a preface reads as
// an unnumbered chapter and acknowledgements as back matter.
std::optional<std::string> opening_page_role(std::string_view heading) {
  // The whole heading must match: "Preface" has a role here, "Preface to the Second Edition" has
  // none.
  const std::string t = lower_unicode(trimmed(heading));
  if (t == "preface") return "preface";
  if (t == "foreword") return "foreword";
  if (t == "acknowledgements" || t == "acknowledgments") return "acknowledgements";
  return std::nullopt;
}

// The role of a heading in the pages before the first chapter.
std::optional<std::string> front_page_role(std::string_view heading) {
  if (auto role = front_matter_role_from_heading(heading)) return role;
  return opening_page_role(heading);
}

// The group must not be empty, as its first block is read unchecked.
bool opens_with_role_heading(const std::vector<const ImportedBlock*>& group) {
  const auto* p = std::get_if<ImportedParagraph>(group.front());
  return p && styled_first_level(*p) && front_page_role(trimmed(p->text()));
}

// A page with its role, and whether that role was guessed from the text instead of named by a
// heading. Only guessed pages may later be joined.
struct FrontPage {
  model::FrontMatterBlock block;
  bool role_from_text = false;
};

std::optional<FrontPage> front_matter_page_from_group(const std::vector<const ImportedBlock*>& group,
                                                      const PictureMap& pictures, AssemblyContext& context) {
  FrontPage page;
  page.block.id = persistence::new_uuid_v4();
  std::size_t start = 0;
  if (!group.empty()) {
    const auto* p = std::get_if<ImportedParagraph>(group.front());
    if (p && styled_first_level(*p)) {
      const std::string title = trimmed(p->text());
      if (auto role = front_page_role(title)) {
        page.block.role = *role;
        page.block.title = title;
        // The heading lives on as the page's title, so the conversion starts after it and it does
        // not appear twice.
        start = 1;
      }
    }
  }
  // Kept outside the loop so that list state carries from one block to the next, and made anew for
  // each page so that it does not leak into another.
  std::optional<std::string> current_list;
  for (std::size_t i = start; i < group.size(); ++i) {
    const auto* p = std::get_if<ImportedParagraph>(group[i]);
    if (p && p->style_id == "Title") {
      // The context is shared with the rest of the import, so the split is changed for this one
      // block and put back at once. If it stayed at Never, the chapter walk that follows would
      // judge its headings by the wrong mode.
      const ChapterSplit kept = context.chapter_split;
      context.chapter_split = ChapterSplit::Never;
      block_to_nodes(page.block.nodes, *group[i], pictures, context, current_list);
      context.chapter_split = kept;
    } else {
      block_to_nodes(page.block.nodes, *group[i], pictures, context, current_list);
    }
  }
  // A role heading makes its page even with nothing under it; a group without one needs nodes.
  if (start == 1) return page;
  if (page.block.nodes.empty()) return std::nullopt;
  const std::string text = lower_text_of(page.block.nodes);
  page.role_from_text = true;
  if (text.find("copyright") != std::string::npos || text.find("all rights reserved") != std::string::npos ||
      text.find("isbn") != std::string::npos) {
    page.block.role = "copyright";
    page.block.title = "Copyright";
  } else if (text.rfind("for ", 0) == 0 || text.rfind("to ", 0) == 0 || text.rfind("dedicated", 0) == 0) {
    page.block.role = "dedication";
    page.block.title = "Dedication";
  } else if (trimmed(text).size() < 200) {
    page.block.role = "title_page";
    page.block.title = "Title Page";
  } else {
    page.block.role = "other";
  }
  return page;
}

// Works in two passes: the blocks are first cut into groups, then each group becomes a page. The
// last group is the open one, and closing it while it is empty does nothing, so several reasons to
// cut at the same place give one cut.
std::vector<model::Section> front_matter_pages(const std::vector<const ImportedBlock*>& preamble,
                                               const PictureMap& pictures, AssemblyContext& context) {
  std::vector<std::vector<const ImportedBlock*>> groups(1);
  std::uint32_t blanks = 0;
  auto close_group = [&] {
    if (!groups.back().empty()) groups.emplace_back();
  };
  for (const ImportedBlock* block : preamble) {
    const auto* p = std::get_if<ImportedParagraph>(block);
    if (!p) {
      groups.back().push_back(block);
      // A block that is not a paragraph counts as the first blank, so two blank paragraphs after
      // it end the page, where after text it takes three.
      blanks = 1;
      continue;
    }
    if (is_blank_paragraph(*block)) {
      // Testing for exactly 3 cuts once however many blanks follow. The blank paragraphs
      // themselves are not kept.
      if (++blanks == 3) close_group();
      continue;
    }
    blanks = 0;
    if (styled_first_level(*p) && front_page_role(trimmed(p->text()))) {
      close_group();
    } else if (!groups.back().empty() && !opens_with_role_heading(groups.back())) {
      // A change of style parts unnamed pages; the text under a role heading is its page's.
      const auto* previous = std::get_if<ImportedParagraph>(groups.back().back());
      // Both styles must be known and neither may be "Normal", so body text under a styled line
      // stays on its page.
      if (previous && previous->style_id && p->style_id && *previous->style_id != *p->style_id &&
          *previous->style_id != "Normal" && *p->style_id != "Normal")
        close_group();
    }
    groups.back().push_back(block);
  }
  std::vector<FrontPage> pages;
  for (const auto& group : groups) {
    if (group.empty()) continue;
    auto page = front_matter_page_from_group(group, pictures, context);
    if (!page) continue;
    // Undoes cuts that went too far: a short "Title" line and a "Subtitle" line are parted by
    // their styles, both are guessed to be a title page, and here they become one page again.
    // Pages named by a heading stay apart even when their roles are equal.
    if (!pages.empty() && page->role_from_text && pages.back().role_from_text &&
        page->block.role == pages.back().block.role) {
      for (auto& node : page->block.nodes) pages.back().block.nodes.push_back(std::move(node));
      continue;
    }
    pages.push_back(std::move(*page));
  }
  std::vector<model::Section> sections;
  for (auto& page : pages) sections.emplace_back(std::move(page.block));
  return sections;
}

}  // namespace

// Used for text that follows a part heading directly. It takes no number, so the count of the
// titled chapters is not disturbed.
model::Chapter untitled_chapter_from_nodes(std::vector<model::ContentNode> nodes) {
  model::Chapter chapter = new_chapter("", 0);
  chapter.chapter_number.reset();
  chapter.numbered = false;
  chapter.nodes = std::move(nodes);
  return chapter;
}

bool is_heading_paragraph(const ImportedParagraph& p, const AssemblyContext& context,
                          std::optional<std::uint32_t> body_size) {
  const auto level = chapter_level(context.chapter_split);
  if (!level) return false;
  // When chapters open at the second level, the first-level styles are not looked at here. A
  // styled paragraph counts even when it is empty; the chapter it opens is dropped at the end if
  // nothing comes under it.
  if (*level == 2) {
    if (p.style_id == "2" || p.style_id == "Heading2" || p.style_id == "heading2" ||
        p.style_id == "Subtitle" || p.style_id == "SorvelSceneTitle")
      return true;
    return passes_size_rule(p, context, body_size);
  }
  if (p.style_id == "1" || p.style_id == "Title" || styled_first_level(p)) {
    // An empty heading opens nothing, since the size rule turns down empty text too.
    if (!trimmed(p.text()).empty()) return true;
    return passes_size_rule(p, context, body_size);
  }
  const bool several = context.several_first_level_headings;
  const bool sixteen = p.style_id && p.style_id->size() == 16;
  // This comes down to two cases: with several first-level headings, or for the style
  // "SorvelSceneTitle" (itself 16 characters long), only the size rule is left. Otherwise a
  // division word is enough as well.
  if ((sixteen && (several || p.style_id == "SorvelSceneTitle")) || (!sixteen && several))
    return passes_size_rule(p, context, body_size);
  return passes_division_word_rule(p) || passes_size_rule(p, context, body_size);
}

std::vector<model::Section> split_into_sections(const std::vector<ImportedBlock>& blocks,
                                                const PictureMap& pictures, AssemblyContext& context) {
  // Back-matter headings are not counted, so a document whose only first-level headings are one
  // title and "About the Author" still has its chapters guessed from the text. The flag must be
  // set before the first call of is_heading_paragraph, which reads it.
  std::size_t first_level_count = 0;
  for (const auto& block : blocks) {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    if (!p || !styled_first_level(*p)) continue;
    const std::string text = trimmed(p->text());
    if (!text.empty() && !is_back_matter_heading(text)) ++first_level_count;
  }
  context.several_first_level_headings = first_level_count > 1;
  const auto body_size = body_size_of(blocks);

  // Stays at the end of the list when no such heading exists, so that every position counts as
  // before it.
  std::size_t first_real_heading = blocks.size();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto* p = std::get_if<ImportedParagraph>(&blocks[i]);
    if (!p || !styled_first_level(*p)) continue;
    const std::string text = trimmed(p->text());
    if (!text.empty() && !front_page_role(text) && !is_back_matter_heading(text)) {
      first_real_heading = i;
      break;
    }
  }
  // Take a "Title" paragraph, a first-level "Preface" and a first-level "One", with chapters at
  // the first level. The first real heading is at index 2, so the title and the preface before it
  // are passed over and the first chapter is "One". A preface after that point would not be passed
  // over by the opening-page test.
  std::optional<std::size_t> first_chapter;
  for (std::size_t i = 0; i < blocks.size() && !first_chapter; ++i) {
    const auto* p = std::get_if<ImportedParagraph>(&blocks[i]);
    if (!p || !is_heading_paragraph(*p, context, body_size)) continue;
    if (front_matter_role_from_heading(trimmed(p->text()))) continue;
    if (i < first_real_heading && styled_first_level(*p) && opening_page_role(trimmed(p->text()))) continue;
    if (p->style_id == "Title" && i < first_real_heading) continue;
    first_chapter = i;
  }

  // The pages before the first chapter are made first, so their notes are numbered before the
  // chapters' as the book is read.
  std::vector<const ImportedBlock*> preamble;
  // Without a first chapter the preamble stays empty and the walk below starts at block 0. The
  // pointers stay valid because the block list is not changed here.
  for (std::size_t i = 0; first_chapter && i < *first_chapter; ++i) preamble.push_back(&blocks[i]);
  std::vector<model::Section> sections = front_matter_pages(preamble, pictures, context);
  std::vector<model::Section> chapters, back;
  std::optional<model::Section> chapter, back_matter;
  // Pages with a front-matter heading after a chapter (indices into `back`), back matter only
  // while no chapter follows them: one between chapters is a chapter where it stands.
  std::vector<std::size_t> pages_after_a_chapter;
  bool back_matter_is_such_a_page = false;
  bool after_part = false;
  std::uint32_t blocks_in_chapter = 0, part_counter = 0, chapter_counter = 0;
  std::optional<std::string> current_list;
  // Indices of paragraphs already used as the title of the empty paragraph before them, so that
  // they do not appear again as text.
  std::set<std::size_t> consumed;
  const bool loose_titles =
      context.chapter_split == ChapterSplit::Automatic && !context.several_first_level_headings;

  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (consumed.count(i)) continue;
    const ImportedBlock& block = blocks[i];
    if (first_chapter && i < *first_chapter) continue;
    const auto* p = std::get_if<ImportedParagraph>(&block);
    std::optional<std::string> title;
    bool title_from_next = false;
    if (p) {
      const std::string text = trimmed(p->text());
      if (is_heading_paragraph(*p, context, body_size)) {
        title = text;
      } else if (loose_titles && !p->list_ref) {
        const auto* next = i + 1 < blocks.size() ? std::get_if<ImportedParagraph>(&blocks[i + 1]) : nullptr;
        if (p->page_break_before && text.size() < 60) {
          // A page break often sits on an empty paragraph with the title in the next one, so the
          // title is taken from there.
          if (text.empty() && next) {
            const std::string next_text = trimmed(next->text());
            if (!next_text.empty() && next_text.size() < 60 && looks_like_chapter_title(next_text)) {
              title = next_text;
              title_from_next = true;
            }
          } else if (!text.empty() && looks_like_chapter_title(text)) {
            title = text;
          }
        }
        // blocks_in_chapter grows only while text goes into a chapter and goes back to 0 at each
        // title. A bold or centred line therefore opens nothing before the first chapter, right
        // after a title or inside back matter.
        if (!title && !text.empty() && text.size() < 60 && !is_scene_break_text(text) &&
            blocks_in_chapter >= 4 &&
            (all_text_bold(*p) || p->alignment == "center" || p->alignment == "Center") &&
            looks_like_chapter_title(text))
          title = text;
        if (!title && i >= 3 && text.size() < 60 && looks_like_chapter_title(text)) {
          std::size_t blanks = 0;
          while (blanks < i && is_blank_paragraph(blocks[i - 1 - blanks])) ++blanks;
          // Three blank paragraphs directly above are needed. A back-matter heading is accepted
          // even when the chapter is still short or none is open.
          if (blanks >= 3 && (blocks_in_chapter >= 4 || is_back_matter_heading(text))) title = text;
        }
      }
    }

    if (!title) {
      if (back_matter) {
        block_to_nodes(*section_nodes(*back_matter), block, pictures, context, current_list);
      } else if (chapter) {
        blocks_in_chapter += block_to_nodes(*section_nodes(*chapter), block, pictures, context, current_list);
      } else if (after_part) {
        // Reached only straight after a part heading, as any other title leaves a chapter or back
        // matter open. A block that yields no nodes does not open the chapter yet.
        std::vector<model::ContentNode> nodes;
        block_to_nodes(nodes, block, pictures, context, current_list);
        if (!nodes.empty()) {
          chapter = untitled_chapter_from_nodes(std::move(nodes));
          after_part = false;
        }
      }
      continue;
    }

    // A page such as a colophon or a copyright notice after the chapters have begun stays at the
    // back, as an EPUB's does.
    const bool front_page_at_the_end =
        (chapter || !chapters.empty()) && front_matter_role_from_heading(*title);
    if (back_matter) {
      // The size before the push is the index the page is about to get.
      if (back_matter_is_such_a_page) pages_after_a_chapter.push_back(back.size());
      back.push_back(std::move(*back_matter)), back_matter.reset();
    }
    back_matter_is_such_a_page = false;
    if (chapter) chapters.push_back(std::move(*chapter)), chapter.reset();
    // A list must not run on from the section just closed into the new one.
    current_list.reset();
    if (title_from_next) consumed.insert(i + 1);
    // A part heading wins over the other two readings, here and in the branches below.
    const bool opens_a_chapter =
        is_part_heading(*title) || !(is_back_matter_heading(*title) || front_page_at_the_end);
    if (opens_a_chapter) {
      // With a chapter, a colophon and another chapter, the colophon waits in `back` until the
      // second chapter's title is met. It then goes in after the first, which has just been
      // stored. If it takes a number, that is 2, and the chapter now opening gets 3. Only its
      // title and nodes are carried over.
      for (const std::size_t at : pages_after_a_chapter) {
        auto& page = std::get<model::BackMatterBlock>(back[at]);
        const std::string page_title = page.title.value_or("");
        model::Chapter in_place = new_chapter(page_title, 0);
        if (is_unnumbered_chapter_title(page_title)) {
          in_place.chapter_number.reset();
          in_place.numbered = false;
        } else {
          in_place.chapter_number = ++chapter_counter;
        }
        in_place.nodes = std::move(page.nodes);
        chapters.emplace_back(std::move(in_place));
      }
      // The indices were noted in rising order, so erasing from the last one down leaves the
      // smaller ones valid.
      for (auto at = pages_after_a_chapter.rbegin(); at != pages_after_a_chapter.rend(); ++at)
        back.erase(back.begin() + static_cast<std::ptrdiff_t>(*at));
      pages_after_a_chapter.clear();
    }
    if (is_part_heading(*title)) {
      model::Part part;
      part.id = persistence::new_uuid_v4();
      part.title = *title;
      // Chapter numbers run on through the parts; only the parts have a count of their own.
      part.part_number = ++part_counter;
      chapters.emplace_back(std::move(part));
      after_part = true;
    } else if (is_back_matter_heading(*title) || front_page_at_the_end) {
      model::BackMatterBlock section;
      section.id = persistence::new_uuid_v4();
      section.role = back_matter_role_from_heading(*title);
      section.title = *title;
      back_matter = std::move(section);
      // True back matter such as "About the Author" is not marked, so it stays at the back even
      // when a chapter follows.
      back_matter_is_such_a_page = !is_back_matter_heading(*title);
    } else if (is_unnumbered_chapter_title(*title)) {
      model::Chapter opened = new_chapter(*title, 0);
      opened.chapter_number.reset();
      opened.numbered = false;
      chapter = std::move(opened);
    } else {
      chapter = new_chapter(*title, ++chapter_counter);
    }
    blocks_in_chapter = 0;
  }
  if (chapter) chapters.push_back(std::move(*chapter));
  if (back_matter) back.push_back(std::move(*back_matter));

  for (auto& section : chapters) {
    const auto* c = std::get_if<model::Chapter>(&section);
    // Only chapters with neither title nor content are dropped; a part is kept even when nothing
    // follows it.
    if (c && trimmed(c->title).empty() && c->nodes.empty()) continue;
    sections.push_back(std::move(section));
  }
  for (auto& section : back) sections.push_back(std::move(section));
  if (!sections.empty()) return sections;

  // When no title was found, no section was ever open and the walk converted nothing, so the whole
  // text is converted here into a single chapter.
  model::Chapter only = new_chapter("Chapter 1", 1);
  std::optional<std::string> list;
  for (const auto& block : blocks) block_to_nodes(only.nodes, block, pictures, context, list);
  if (!only.nodes.empty()) sections.emplace_back(std::move(only));
  return sections;
}

// The parts are taken by value because the first steps may change the block list.
model::Book assemble_imported_document(DocumentParts parts, const std::filesystem::path& source,
                                       ChapterSplit split) {
  const bool drop_caps = merge_drop_caps(parts.blocks);
  const TitleBlock title_block = take_title_block(parts.blocks);
  attach_captions(parts.blocks);
  AssemblyContext context;
  // The context holds pointers into `parts`, so these members must stay in place until the split
  // is done.
  context.numbering = &parts.numbering;
  context.relationships = &parts.relationships;
  context.pictures = &parts.pictures;
  context.chapter_split = split;
  convert_notes(parts.footnotes, parts.endnotes, context);
  auto sections = split_into_sections(parts.blocks, parts.pictures, context);

  // The title the package's properties give, else the title block's, else the file name's.
  std::string title = parts.properties.title.value_or(
      title_block.title.value_or(title_from_filename(source_file_stem(source))));
  if (title.empty()) title = "Imported Book";

  std::vector<model::ImageAsset> assets;
  // Copied, not moved, because the search for the cover below reads the pictures again.
  for (const auto& [id, asset] : parts.pictures) assets.push_back(asset);
  model::Book book = new_imported_book(std::move(title), std::move(sections));
  book.assets = std::move(assets);

  // The author's name from a copyright line ("© 2024 Jane Doe"); otherwise none.
  for (const auto& block : parts.blocks) {
    const auto* p = std::get_if<ImportedParagraph>(&block);
    if (!p) continue;
    const std::string text = p->text();
    const auto sign = text.find("\xC2\xA9");
    if (sign == std::string::npos) continue;
    // The sign takes two bytes in UTF-8, hence the step of 2.
    std::string rest = trimmed(std::string_view(text).substr(sign + 2));
    // Drops the year. For "© 2024" nothing but digits is left, the search gives npos, and the
    // minimum turns that into erasing the whole text, so the next paragraph is tried.
    rest.erase(0, std::min(rest.size(), rest.find_first_not_of(" 0123456789")));
    rest = trimmed(rest);
    if (!rest.empty()) {
      book.metadata.author_name = rest;
      break;
    }
  }
  // The package's author where the text names none: a copyright line is the author's own word,
  // while a word processor may fill in the account that saved the file.
  if (book.metadata.author_name.empty() && title_block.author)
    book.metadata.author_name = *title_block.author;
  if (book.metadata.author_name.empty() && parts.properties.creator)
    book.metadata.author_name = *parts.properties.creator;
  if (title_block.subtitle) book.metadata.subtitle = title_block.subtitle;
  if (parts.properties.description)
    book.metadata.description = parts.properties.description;
  else if (title_block.abstract)
    book.metadata.description = title_block.abstract;

  // A tall picture opening the title page is the cover.
  for (const auto& section : book.sections) {
    const auto* page = std::get_if<model::FrontMatterBlock>(&section);
    if (!page || page->role != "title_page") continue;
    // The picture must be the page's first node. One of 800 by 1200 pixels is taken; 1200 by 800
    // is too wide, 400 by 500 too low, and one of unknown size is passed over.
    if (!page->nodes.empty())
      if (const auto* image = std::get_if<model::ImageNode>(&page->nodes.front()))
        for (const auto& [id, asset] : parts.pictures)
          if (asset.id == image->asset_id && asset.width_px && asset.height_px && *asset.height_px >= 600 &&
              *asset.width_px < *asset.height_px)
            book.metadata.cover_image_asset_id = asset.id;
    // Only the first title page is looked at, whether or not it gave a cover.
    break;
  }

  auto& profile = book.style_profiles.front();
  // A copy, not a reference, because the next line clears the list it comes from. The new book
  // must bring at least one style profile with at least one heading rule.
  const model::HeadingStyleRule base = profile.heading_rules.front();
  profile.heading_rules.clear();
  for (auto [level, size, weight] :
       {std::tuple{1, 18.0f, "normal"}, std::tuple{2, 13.0f, "normal"}, std::tuple{3, 11.0f, "bold"}}) {
    // Starting from the base rule keeps its other settings the same for all three levels.
    model::HeadingStyleRule rule = base;
    rule.level = static_cast<std::uint8_t>(level);
    rule.font_size_pt = size;
    rule.font_weight = weight;
    profile.heading_rules.push_back(rule);
  }
  // Set only when drop caps were merged from the text; otherwise the profile keeps what it had.
  if (drop_caps) {
    model::DropCapSettings cap;
    cap.enabled = true;
    cap.lines = 3;
    cap.style = "dropped";
    profile.drop_cap = cap;
  }
  return book;
}

}  // namespace sorvel::importers
