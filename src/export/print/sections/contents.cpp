#include "src/export/print/sections/contents.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/drawing/contents_entry.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/print/artwork/section_page_designs.hpp"
#include "src/export/print/context/writer_page_flow.hpp"
#include "src/export/print/furniture/folios.hpp"
#include "src/export/print/furniture/page_colour.hpp"
#include "src/export/print/headings/heading_text.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

constexpr float kIndentMm = 6.0f;

bool set_and_not_blank(const std::optional<std::string>& text) { return text && !model::utf::is_blank(*text); }

bool blank_layout(const std::optional<std::string>& layout) { return layout == std::optional<std::string>("blank"); }

std::string with_subtitle(std::string text, const std::optional<std::string>& subtitle, bool shown) {
  if (shown && subtitle && !subtitle->empty()) text += ": " + *subtitle;
  return text;
}

std::string chapter_text(const model::Book& book, const model::Chapter& chapter) {
  if (const std::optional<std::string> name = chapter.display_name; set_and_not_blank(name)) return *name;
  if (!chapter.title.empty()) return chapter.title;
  if (chapter.chapter_number)
    return d::numbered_division_label(book.metadata.language, d::chapter_label(book),
                                      std::to_string(*chapter.chapter_number));
  return "Untitled Chapter";
}

std::string division_text(const std::string& title, const std::optional<std::string>& display_name) {
  return set_and_not_blank(display_name) ? *display_name : title;
}

// A front- or back-matter entry: its display name as the author wrote it, else its own title,
// else its role's title in the book's language.
std::string matter_text(const model::Section& section, std::string_view language) {
  return std::visit(
      [&](const auto& matter) -> std::string {
        using T = std::decay_t<decltype(matter)>;
        if constexpr (std::is_same_v<T, model::FrontMatterBlock> ||
                      std::is_same_v<T, model::BackMatterBlock>) {
          if (set_and_not_blank(matter.display_name)) return *matter.display_name;
        }
        return exporting::section_display_title(section, language);
      },
      static_cast<const model::Section::variant&>(section));
}

class EntryCollector {
 public:
  explicit EntryCollector(const model::Book& book) : book_(book) {
    if (book.toc_settings) {
      settings_ = *book.toc_settings;
    } else {
      settings_.show_part_subtitles = true;  // a book without settings shows part subtitles only
    }
  }

  std::vector<ContentsEntry> collect() {
    for (const auto& section : book_.sections) visit(section, false);
    return std::move(entries_);
  }

 private:
  bool excluded(const std::string& id) const {
    const auto& ids = settings_.excluded_section_ids;
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }

  void add(const std::string& id, std::string title, float scale, std::uint8_t style, float indent) {
    entries_.push_back({id, std::move(title), scale, style, indent, index_});
  }

  std::string front_title(const model::Section& section) {
    std::string prefix;
    if (settings_.roman_numerals_front_matter) prefix = d::to_roman_lower(++front_entries_) + ". ";
    // A branch's identity page is listed by the short label alone, not the whole branch name.
    if (exporting::is_branch_identity_section(book_, section))
      return prefix + std::string(exporting::branch_identity_for(book_.metadata.language).label);
    return prefix + matter_text(section, book_.metadata.language);
  }

  // A chapter's headings from level 2 down to the deepest level asked for, without labels.
  void subheadings(const std::vector<model::ContentNode>& nodes) {
    if (!settings_.include_subheadings) return;
    const int deepest = settings_.subheading_levels + 1;
    for (const auto& node : nodes) {
      const auto* heading = std::get_if<model::Heading>(&node);
      if (!heading || heading->level < 2 || heading->level > deepest) continue;
      std::string text = heading->text;
      if (text.empty() && heading->runs) text = model::plain_text_of_runs(*heading->runs);
      entries_.push_back({{}, std::move(text), 0.9f, 2, 2 * kIndentMm, 0});
    }
  }

  void visit(const model::Section& section, bool in_volume) {
    if (!exporting::section_included_for_target(section, "print")) return;
    const std::string& id = exporting::section_id(section);
    if (!excluded(id)) {
      if (in_volume) {
        volume_member(section);
      } else {
        top_level(section);
      }
    }
    ++index_;
    // Leaving a volume's own line out leaves its sections to their own ids.
    if (const auto* volume = std::get_if<model::Volume>(&section))
      for (const auto& member : volume->sections) visit(member, true);
  }

  void top_level(const model::Section& section) {
    if (const auto* part = std::get_if<model::Part>(&section)) {
      add(part->id, with_subtitle(division_text(part->title, part->display_name), part->subtitle,
                                  settings_.show_part_subtitles),
          1.15f, 1, 0);
      after_division_ = true;
    } else if (const auto* volume = std::get_if<model::Volume>(&section)) {
      add(volume->id, division_text(volume->title, volume->display_name), 1.15f, 1, 0);
      after_division_ = true;
    } else if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      if (blank_layout(chapter->layout)) return;
      add(chapter->id,
          with_subtitle(chapter_text(book_, *chapter), chapter->subtitle, settings_.show_chapter_subtitles), 1, 0,
          after_division_ ? kIndentMm : 0);
      subheadings(chapter->nodes);
    } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      if (blank_layout(back->layout)) return;
      add(back->id, matter_text(section, book_.metadata.language), 1, 0, 0);
    } else if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
      if (blank_layout(front->layout)) return;
      add(front->id, front_title(section), 1, 0, 0);
    }
  }

  // Inside a volume every line is indented once, at the body size.
  void volume_member(const model::Section& section) {
    const std::string& id = exporting::section_id(section);
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      add(id, with_subtitle(chapter_text(book_, *chapter), chapter->subtitle, settings_.show_chapter_subtitles),
          1, 0, kIndentMm);
      subheadings(chapter->nodes);
    } else if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
      add(id, front_title(section), 1, 0, kIndentMm);
      subheadings(front->nodes);
    } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      add(id, matter_text(section, book_.metadata.language), 1, 0, kIndentMm);
      subheadings(back->nodes);
    } else if (const auto* part = std::get_if<model::Part>(&section)) {
      add(id, division_text(part->title, part->display_name), 1, 0, kIndentMm);
    } else if (const auto* volume = std::get_if<model::Volume>(&section)) {
      add(id, division_text(volume->title, volume->display_name), 1, 0, kIndentMm);
    }
  }

  const model::Book& book_;
  model::TocSettings settings_;
  std::vector<ContentsEntry> entries_;
  std::uint32_t index_ = 1;
  std::uint32_t front_entries_ = 0;
  bool after_division_ = false;
};

// The entry's style in its face: parts and volumes in bold, subheadings in italic, the rest upright.
std::uint8_t contents_entry_face(std::uint8_t style) {
  if (style == 1) return d::face_bold;
  if (style == 2) return d::face_italic;
  return d::face_regular;
}

}  // namespace

std::vector<ContentsEntry> contents_entries(const model::Book& book) { return EntryCollector(book).collect(); }

bool contents_pages_numbered(const model::Book& book) {
  return !book.toc_settings || book.toc_settings->number_contents_pages.value_or(true);
}

Result<void> draw_contents_pages(PdfWriterContext& context, const model::Book& book, PageArtwork* page_design,
                                 bool running_heads_shown, bool page_numbers_shown,
                                 const std::string& page_number_position, bool large_print,
                                 const std::map<std::string, std::string>* previous_labels, bool recto_start,
                                 bool new_page_first) {
  // 1. Art waiting for the page after the section before is not the contents'.
  if (page_design) context.next_page_art.reset();
  // 2. A page of their own, a right-hand one when chapters begin there. The page left behind
  //    keeps its folio and running head, and takes the contents' art for a blank page.
  if (new_page_first) {
    start_new_page(context);
    context.plate_page = false;
  }
  if (recto_start && page_is_fresh(context) && context.page_count % 2 == 0) {
    auto& left = context.current_page();
    left.blank = true;
    left.keeps_furniture = true;
    left.left_empty_for_section = kContentsPagesId;
    start_new_page(context);
  }
  // 3. The pages are the contents': the page design's contents art goes on each as it is
  //    finished, over the page colour of the book's decoration.
  auto& first = context.current_page();
  if (first.section_id.empty()) {
    first.section_id = kContentsPagesId;
    first.opens_section = true;
  }
  first.role = context.in_body_matter ? PageRole::body : PageRole::front;
  context.section_in_force = kContentsPagesId;
  open_page_colour(context, context.style->page_decoration);
  context.opening_operations = context.current_layer().operation_count();

  // 4. The contents' pages carry their running heads as the book shows them, the first one too,
  //    and their folios unless the book leaves them unnumbered; they count as matter pages.
  const std::string label = d::terminology_label(book.metadata.language, "contentsLabel");
  const std::string head_left = context.running_head_left, head_right = context.running_head_right;
  context.show_running_heads = running_heads_shown;
  context.show_folio = page_numbers_shown && contents_pages_numbered(book);
  context.finishing.page_number_position = page_number_position;
  context.running_head_left = label;
  context.running_head_right = label;
  context.in_matter_section = true;
  const std::uint32_t first_folio = context.front_folio;
  context.page_opens_chapter = false;
  context.page_suppresses_head = false;

  const float size = large_print ? 16.0f : context.base_size_pt();
  draw_heading_text(context, label, 1, "center", heading_slot_for_level(*context.style, 1));
  context.cursor_y_mm -= size * mm_per_pt * 0.5f;
  WriterPageFlow flow(context);
  for (const auto& entry : contents_entries(book)) {
    const float entry_size = size * entry.size_scale;
    if (entry.style == 1) context.cursor_y_mm -= size * mm_per_pt * 0.3f;
    // The section's folio as the pass before learnt it; until a pass knows the page (a first,
    // measuring pass), the entry's running index.
    std::string page;
    if (entry.index > 0) {
      page = contents_folio_text(previous_labels, entry.section_id, entry.index);
    }
    d::draw_contents_entry(flow, entry.title, page, entry_size, contents_entry_face(entry.style), entry.indent_mm,
                           context.line_height_multiplier());
  }
  start_new_page(context);
  // Unnumbered contents leave their numbers to the pages after them.
  if (!contents_pages_numbered(book) && !context.in_body_matter) context.front_folio = first_folio;
  context.running_head_left = head_left;
  context.running_head_right = head_right;
  return {};
}

}  // namespace sorvel::print
