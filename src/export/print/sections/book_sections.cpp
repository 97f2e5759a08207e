#include "src/export/print/sections/book_sections.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/domain/layout/dropcap/drop_cap.hpp"
#include "src/domain/layout/estimate/content_height.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/headings/heading_height.hpp"
#include "src/domain/style/effective_style.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/domain/style/terminology_labels.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/chapters/chapter_opener.hpp"
#include "src/export/print/artwork/page_artwork.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/map_plates.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/export/print/furniture/page_colour.hpp"
#include "src/export/print/furniture/page_objects.hpp"
#include "src/export/print/headings/aligned_heading.hpp"
#include "src/export/print/headings/chapter_opening.hpp"
#include "src/export/print/headings/heading_block_height.hpp"
#include "src/export/print/headings/heading_text.hpp"
#include "src/export/print/headings/pro_chapter_heading.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"
#include "src/export/print/sections/contents.hpp"
#include "src/export/print/sections/copyright_page.hpp"
#include "src/export/print/sections/opening_layouts.hpp"
#include "src/export/print/sections/print_outline.hpp"
#include "src/export/print/typefaces/style_fonts.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

bool is_generated_apparatus(const std::string& id) {
  return id == domain::apparatus::kBibliographySectionId || id == domain::apparatus::kIndexSectionId;
}

// The side a section asks to begin on; only the exact words "recto" and "verso" ask for one.
enum class PageStart { next, recto, verso };

PageStart asked_start(const std::optional<std::string>& begin_on) {
  if (begin_on == std::optional<std::string>("recto")) return PageStart::recto;
  if (begin_on == std::optional<std::string>("verso")) return PageStart::verso;
  return PageStart::next;
}

// A chapter without a word of its own follows the book's right-hand start.
PageStart chapter_start(const std::optional<std::string>& begin_on, bool recto_chapters) {
  if (begin_on == std::optional<std::string>("next")) return PageStart::next;
  if (const PageStart asked = asked_start(begin_on); asked != PageStart::next) return asked;
  return recto_chapters ? PageStart::recto : PageStart::next;
}

// A section laid out as "blank" carries neither folio nor running head.
bool blank_layout(const std::optional<std::string>& layout) {
  return layout == std::optional<std::string>("blank");
}

// Layouts that set the opening on a page of its own, at a height of their choosing.
bool layout_places_opening(const std::string& layout) {
  return layout == "title_page" || opening_vertical_fraction(layout).has_value();
}

// The title the running heads of a front- or back-matter section name: without a name or title
// of its own, the role's title in the book's language.
template <class Matter>
std::string matter_title(const Matter& matter, std::string (*localized)(std::string_view, std::string_view),
                         const std::string& language) {
  if (matter.display_name && !model::utf::is_blank(*matter.display_name)) return *matter.display_name;
  if (matter.title) return *matter.title;
  return localized(language, matter.role);
}

// Front-matter pages that read as pages of their own, without a running head.
bool front_role_without_heads(const std::string& role) {
  for (const char* r :
       {"map", "epigraph", "copyright", "half_title", "title_page", "dedication", "full_page_image"})
    if (role == r) return true;
  return false;
}

class SectionComposer {
 public:
  explicit SectionComposer(Composition& composition)
      : c_(composition), context_(*composition.context), base_(context_.base_size_pt()) {}

  Result<void> run() {
    // Generated contents serve a book of four chapters or more, unless the author placed them;
    // they go before the first section that is not a display page (title, copyright, ...).
    const auto& top = c_.book.sections;
    bool body_found = false;
    std::tie(body_found, contents_position_) = first_print_body_section(top);
    contents_pending_ = body_found && c_.book.export_settings.print.include_table_of_contents &&
                        !print_has_contents_page(top) && count_sections_for_print(top) >= 4;
    if (c_.window) return window_chapter(*c_.window);
    return section_loop();
  }

 private:
  // The top-level sections in order: each one the print includes opens where it asks to begin,
  // records the label of its first page and is composed in its own style.
  Result<void> section_loop() {
    std::size_t visited = 0;
    for (const auto& section : c_.book.sections) {
      ++visited;
      // 1. Cancellation, looked at for every section, included or not.
      if (superseded()) return make_error("Print update superseded");
      // 2. Inclusion: a section left out of print still counts as visited.
      if (!section_in_print(section)) continue;
      // 3. Contents, before the section at their place.
      if (contents_pending_ && visited == contents_position_ + 1) {
        if (auto drawn = contents_pages(); !drawn) return drawn;
        contents_pending_ = false;
      }
      if (auto done = compose_section(section); !done) return done;
      composed_ = true;
    }
    return {};
  }

  bool superseded() const { return c_.superseded && c_.superseded->load(); }

  // A section of the outline (a top-level one, or one in a volume) with what a re-set chapter
  // needs to know of the pages around it.
  Result<void> compose_section(const model::Section& section) {
    if (!std::holds_alternative<model::Chapter>(section)) {
      if (auto done = section_steps(section); !done) return done;
      previous_bounds_ = nullptr;
      return {};
    }
    const auto& chapter = std::get<model::Chapter>(section);
    ChapterBounds bounds = entry_bounds();
    auto done = section_steps(section);
    if (previous_bounds_) previous_bounds_->next_opening_by_room = opening_by_room_;
    previous_bounds_ = nullptr;
    if (done && c_.chapter_bounds && is_top_level(&section)) {
      bounds.first_page = c_.chapter_start_pages.count(chapter.id) ? c_.chapter_start_pages[chapter.id] : 0;
      exit_bounds(bounds);
      previous_bounds_ = &(*c_.chapter_bounds)[chapter.id];
      *previous_bounds_ = bounds;
    }
    return done;
  }

  // How a section begins: on which side, whether on a page of its own, and what its pages carry.
  struct Opening {
    PageStart start = PageStart::next;
    bool own_page = true;  // false: a chapter that may run on below the section before it
    bool show_folio = true;
    bool show_heads = true;
    bool chapter = false;
    std::string head_title;  // the section title the running heads may name
  };

  // What a section asks of its opening, by its kind; a chapter also chooses the style it opens
  // in, since its style decides how it opens.
  struct SectionStart {
    Opening opening;
    const model::Chapter* chapter = nullptr;    // a chapter as it is set (its design applied)
    std::optional<d::EffectiveChapter> design;  // that chapter's design, when it has one
    std::string layout;
    bool placed = false;  // its layout places the opening
    bool spread = false;  // art across a facing spread opens it
    bool opens_body = false;  // the first chapter: page 1, on a page of its own
  };

  // How one section begins and what it holds: steps 4 to 19 of the walk, for a top-level section
  // and for each section of a volume alike.
  Result<void> section_steps(const model::Section& section) {
    const std::string& id = exporting::section_id(section);
    SectionStart start;
    prepare_start(section, start);
    Opening& opening = start.opening;
    // 4. Side request: the kind's own, from its `beginOn` (prepare_start).
    // 5. Chapter-scope background: the pages started from here are a chapter's or not.
    context_.chapter_pages = opening.chapter;
    // 6. New page needed.
    bool new_page = new_page_needed(section, start);
    // 7. Page design: art across a facing spread opens the section on a left-hand page, the
    //    spread's first. The layers themselves are chosen as each page is finished
    //    (`page_design_layer_for`), when its colour and blankness are known.
    if (start.spread) {
      opening.start = PageStart::verso;
      opening.own_page = true;
      opening_by_room_ = false;
      new_page = page_wanted(opening);
    }
    // 8. The pages before were finished in the style they were set in.
    start_section_page(new_page);
    // 9. Side fix-up.
    fix_side(id, opening.start);
    const model::StyleProfile& profile = section_profile(start);
    // 10. Body start at the first chapter.
    start_body(opening, profile);
    // 11. Page label of the page the section begins on.
    record_section_page(id, start, profile);
    // 12. A fresh page takes the section's colour and gives its running head way to the title.
    open_fresh_page(profile);
    // 13. to 16. The furniture of the section's pages.
    set_furniture(section, opening);
    // 17. Section style.
    switch_section_fonts(start);
    // 18. Opener background, 19. body.
    return open_chapter_page_and_compose(section, start);
  }

  // The page label of the section's first page, and a chapter's first page for the page facts.
  void record_section_page(const std::string& id, const SectionStart& start, const model::StyleProfile& profile) {
    record_page_label(id, profile);
    if (start.chapter && c_.chapter_start_pages.emplace(start.chapter->id, context_.page_count).second)
      c_.chapter_start_order.push_back(start.chapter->id);
  }

  // A chapter opening at the top of a page opens that page whatever its layout, a blank one or a
  // map plate included, in a volume as at the top level: its running head gives way and its
  // opener background is drawn. Then the section's body.
  Result<void> open_chapter_page_and_compose(const model::Section& section, SectionStart& start) {
    last_opened_chapter_ = start.opening.chapter;
    const bool fresh = start.chapter && page_is_fresh();
    if (fresh) {
      context_.page_opens_chapter = true;
      draw_opener_background(context_, *start.chapter, c_.book.assets, c_.pictures.project());
      // The background belongs to the page's opening: a map plate, which wants a page with
      // nothing drawn on it, still takes this one.
      if (start.layout == "map_plate") context_.opening_operations = context_.current_layer().operation_count();
    }
    return section_body(section, start, fresh);
  }

  // One section of a volume: on a new page (the page it stands on when that holds nothing yet),
  // a left-hand one when art across a facing spread opens it; the main matter begins at the first
  // chapter; its start is recorded, and only then is its style put in force, its opener
  // background drawn and the section composed. A volume asks no side of its sections beyond the
  // spread's and page 1's: neither the book's right-hand chapter start nor a section's own side
  // adds a page.
  Result<void> volume_section(const model::Section& section) {
    const std::string& id = exporting::section_id(section);
    SectionStart start;
    prepare_start(section, start, false);
    Opening& opening = start.opening;
    context_.chapter_pages = opening.chapter;
    // The opening page, and the page before it left empty when the spread would open on a
    // right-hand page.
    start_section_page(true);
    // Page 1 stands on a right-hand page in a volume as well.
    if (start.spread)
      fix_side(id, PageStart::verso);
    else if (start.opens_body)
      fix_side(id, PageStart::recto);
    context_.in_matter_section = std::holds_alternative<model::FrontMatterBlock>(section) ||
                                 std::holds_alternative<model::BackMatterBlock>(section);
    // The section's own profile: its page label is in its digits, as its folios are.
    const model::StyleProfile& profile = start.design ? start.design->style : c_.book_style;
    start_body(opening, profile);
    record_section_page(id, start, profile);
    apply_section_style(profile);
    use_style_fonts(c_, c_.style_in_force);
    open_fresh_page(profile);
    // The running heads name this section and follow its folio and head switches.
    set_page_furniture(opening);
    return open_chapter_page_and_compose(section, start);
  }

  // The kind's side request, page rule, folio, running heads and title; a chapter's style
  // chosen ahead of its opening when `choose_style` says so.
  void prepare_start(const model::Section& section, SectionStart& start, bool choose_style = true) {
    Opening& opening = start.opening;
    const auto spread_for = [&](const std::string& id) { return opens_across_spread(id); };
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) {
      // Every front-matter page follows its own words: one without a side setting begins on the
      // next page.
      opening.start = asked_start(front->begin_on);
      // A title page carries no folio unless the author asks for one.
      opening.show_folio =
          front->show_page_number.value_or(front->role != "title_page") && !blank_layout(front->layout);
      opening.show_heads = !front_role_without_heads(front->role) && !blank_layout(front->layout);
      opening.head_title =
          matter_title(*front, exporting::localized_front_matter_title, c_.book.metadata.language);
      start.spread = spread_for(front->id);
    } else if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      opening_by_room_ = false;
      // A chapter is set in its effective style: its design and its own overrides over the
      // book's profile, and the chapter's opener, header-image and ornament fields as the design
      // sets them. Without a design of its own a chapter is set in the book's style. The style
      // is in force from here for the decisions of its opening; the pages before are finished
      // in theirs (step 8).
      start.design = d::effective_chapter_style(c_.book, *chapter, c_.book_style);
      if (choose_style) {
        if (!pages_style_) pages_style_ = c_.style_in_force;
        apply_section_style(start.design ? start.design->style : c_.book_style);
      }
      const model::Chapter& set = start.design ? start.design->chapter : *chapter;
      start.chapter = &set;
      start.layout = section_layout_name(set);
      start.placed = layout_places_opening(start.layout);
      start.spread = c_.artwork && c_.artwork->section_has_spread_art(set.id);
      opening.start =
          chapter_start(set.begin_on, c_.book.export_settings.print.recto_chapter_start.value_or(false));
      // The main matter's first page, folio 1, is a right-hand page at every trim, as in any
      // printed book, whatever the pages before it came to; unless the chapter asks for a
      // left-hand page itself.
      if (!context_.in_body_matter && opening.start != PageStart::verso) {
        opening.start = PageStart::recto;
        start.opens_body = true;
      }
      // A "blank" chapter draws nothing of its opening: it takes a page only where a side or
      // the style asks for one, like any other chapter.
      opening.show_folio = set.show_page_number.value_or(true) && !blank_layout(set.layout);
      opening.show_heads = !blank_layout(set.layout);
      opening.chapter = true;
      opening.head_title = chapter_head_title(set);
    } else if (const auto* part = std::get_if<model::Part>(&section)) {
      // A part asks for no side of its own: it begins on the next page.
      opening.show_heads = false;
      opening.head_title = part->title;
      start.spread = spread_for(part->id);
    } else if (const auto* volume = std::get_if<model::Volume>(&section)) {
      opening.show_heads = false;
      opening.head_title = volume->title;
      start.spread = spread_for(volume->id);
    } else if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      in_back_ = true;
      opening.start = asked_start(back->begin_on);
      opening.show_folio = back->show_page_number.value_or(true) && !blank_layout(back->layout);
      opening.show_heads = back->role != "full_page_image" && !blank_layout(back->layout);
      opening.head_title =
          matter_title(*back, exporting::localized_back_matter_title, c_.book.metadata.language);
      start.spread = spread_for(back->id);
    }
  }

  // Step 6: every section but a chapter opens a page of its own; a chapter when it asks for a
  // side, the style starts every chapter on a new page, its layout places its opening, or its
  // opening does not fit below the section before.
  // A layout that places the opening takes its page here with or without a designed heading:
  // the opening always stands on a page of its own, and were that page started later, by the
  // opening itself, the chapter's label and page would be recorded on the page before its title
  // (the contents pointing a page early) and its side and opener background would be lost.
  bool new_page_needed(const model::Section&, SectionStart& start) {
    if (start.chapter)
      start.opening.own_page = start.placed || start.opens_body || chapter_wants_own_page(*start.chapter);
    return page_wanted(start.opening);
  }

  // A new page unless nothing stands on the current one yet (a chapter that runs on keeps the
  // current page, unless that page was left empty); a map plate that ended the section before
  // keeps its page to itself.
  bool page_wanted(const Opening& opening) {
    return context_.plate_page ||
           (opening.own_page ? !page_takes_opening() : page_is_fresh() && context_.current_page().blank);
  }

  // Step 8. A style chosen ahead of the opening waits until the pages before it are finished.
  void start_section_page(bool new_page) {
    if (pages_style_) {
      chosen_style_ = std::exchange(c_.style_in_force, std::move(*pages_style_));
      pages_style_.reset();
    }
    if (!new_page) return;
    if (context_.plate_page) {
      start_new_page(context_);
      context_.plate_page = false;
    }
    if (!page_takes_opening()) start_new_page(context_);
  }

  // Step 9: one page more, left empty, when a fresh page is on the wrong side.
  void fix_side(const std::string& id, PageStart start) {
    if (page_is_fresh() && ((start == PageStart::recto && context_.page_count % 2 == 0) ||
                            (start == PageStart::verso && context_.page_count % 2 == 1))) {
      // The page left behind stays empty apart from its folio and running head, and the
      // section's own art for a blank page.
      context_.current_page().blank = true;
      context_.current_page().keeps_furniture = true;
      context_.current_page().left_empty_for_section = id;
      start_new_page(context_);
    }
  }

  // The profile a section is set in: a chapter's own, else the book's.
  const model::StyleProfile& section_profile(const SectionStart&) const {
    return chosen_style_ ? *chosen_style_ : c_.book_style;
  }

  // Step 10: the main matter begins at the first chapter, whose page is folio 1 (a right-hand
  // page: its side was fixed above).
  void start_body(const Opening& opening, const model::StyleProfile& profile) {
    if (!opening.chapter || context_.in_body_matter) return;
    context_.in_body_matter = true;
    context_.body_folio = 1;
    c_.set_once_marker.record(page_label(context_, profile), context_.page_count);
  }

  // Step 11: the label and number of the page the section begins on, and the page's owner.
  void record_page_label(const std::string& id, const model::StyleProfile& profile) {
    auto& page = context_.current_page();
    if (page.section_id.empty()) {
      page.section_id = id;
      page.opens_section = true;
    }
    context_.section_in_force = id;
    page.role = in_back_ ? PageRole::back : context_.in_body_matter ? PageRole::body : PageRole::front;
    record_section_page_label(c_.section_labels, c_.section_pages, id, context_, &profile);
    record_anchor_page(context_, id);
  }

  // Step 12: a page opened before the section knew its colour takes the section's now; the
  // section's own title stands at the top of the page.
  // A chapter known by its number alone is named by it in the running heads ("Chapter 3"), as
  // its opening names it, instead of leaving the head blank.
  std::string chapter_head_title(const model::Chapter& chapter) const {
    if (!model::utf::is_blank(chapter.title)) return chapter.title;
    const auto number = printed_chapter_number(chapter);
    if (!number) return chapter.title;
    return d::chapter_number_text(*number, "numeric", d::chapter_label(c_.book), c_.book.metadata.language);
  }

  void open_fresh_page(const model::StyleProfile& profile) {
    if (!page_is_fresh()) return;
    open_page_colour(context_, profile.page_decoration);
    context_.opening_operations = context_.current_layer().operation_count();
    context_.page_suppresses_head = true;
  }

  // Steps 13 to 16: the title the running heads name, whether they and the folios show, and
  // the running-head texts.
  void set_furniture(const model::Section& section, const Opening& opening) {
    // The pages of front or back matter, at the top level or in a volume (the contents' pages
    // count as matter pages too; a section after them says again what its own are).
    context_.in_matter_section = std::holds_alternative<model::FrontMatterBlock>(section) ||
                                 std::holds_alternative<model::BackMatterBlock>(section);
    set_page_furniture(opening);
  }

  void set_page_furniture(const Opening& opening) {
    context_.show_folio = opening.show_folio && c_.page_numbers_shown;
    context_.show_running_heads = opening.show_heads && c_.running_heads_shown;
    const d::RunningHeadContext heads{c_.book.metadata.title, opening.head_title, opening.head_title,
                                      c_.book.metadata.author_name};
    context_.running_head_left = d::running_head_text(c_.book.export_settings.print, false, heads);
    context_.running_head_right = d::running_head_text(c_.book.export_settings.print, true, heads);
  }

  // Step 17: from here the section's own style is in force (a chapter's as chosen for its
  // opening, the book's for any other section) and stays so after it, until the next section
  // opens; its fonts are loaded once per distinct set.
  void switch_section_fonts(const SectionStart& start) {
    if (chosen_style_) {
      apply_section_style(std::move(*chosen_style_));
      chosen_style_.reset();
    } else if (!start.opening.chapter) {
      apply_section_style(c_.book_style);
    }
    use_style_fonts(c_, c_.style_in_force);
  }

  // Step 19: the section's heading and blocks by its kind.
  Result<void> section_body(const model::Section& section, const SectionStart& start, bool fresh) {
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) return front_matter(*front);
    if (start.chapter) return designed_chapter(*start.chapter, start.layout, start.placed, fresh);
    if (const auto* part = std::get_if<model::Part>(&section)) {
      part_page(part->id, part->title, part->subtitle, part->part_number);
      return {};
    }
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      part_page(volume->id, volume->title, volume->subtitle, std::nullopt, true);
      previous_bounds_ = nullptr;
      // A volume's own sections, each on a page of its own.
      for (const auto& child : volume->sections) {
        if (!section_in_print(child)) continue;
        if (auto composed = volume_section(child); !composed) return composed;
      }
      return {};
    }
    if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) return back_matter(*back);
    return {};
  }

  // The generated contents, in the book's style, at the place the walk gives them: on a new
  // page once a section was composed there and left something on its page (a page it left
  // empty for what follows is taken), on a right-hand page when chapters begin there.
  Result<void> contents_pages() {
    context_.chapter_pages = false;
    apply_section_style(c_.book_style);
    use_style_fonts(c_, c_.style_in_force);
    last_opened_chapter_ = false;
    const bool new_page_first = composed_ && (context_.plate_page || !page_takes_opening());
    return draw_contents_pages(context_, c_.book, c_.artwork, c_.running_heads_shown, c_.page_numbers_shown,
                               context_.finishing.page_number_position, context_.large_print,
                               c_.toc_page_labels,
                               c_.book.export_settings.print.recto_chapter_start.value_or(false),
                               new_page_first);
  }

  // Art across a facing spread opens a front or back matter section, a part or a volume on a
  // left-hand page, the spread's first, as it does a chapter, at the top level and in a volume
  // alike.
  bool opens_across_spread(const std::string& id) const {
    return c_.artwork && c_.artwork->section_has_spread_art(id);
  }

  bool is_top_level(const model::Section* section) const {
    const auto& top = c_.book.sections;
    return !top.empty() && section >= &top.front() && section <= &top.back();
  }

  // Nothing carried from the page or section before: no note running on, no layer left open, no
  // passage being set.
  bool nothing_carried() {
    return context_.carried_note_lines.empty() &&
           context_.open_passages.empty() && !context_.open_layer_name;
  }

  ChapterBounds entry_bounds() {
    ChapterBounds bounds;
    bounds.entry_page = context_.page_count;
    bounds.entry_cursor_mm = context_.cursor_y_mm;
    bounds.entry_body_folio = context_.body_folio;
    bounds.entry_front_folio = context_.front_folio;
    bounds.entry_in_body_matter = context_.in_body_matter;
    bounds.entry_after_chapter = last_opened_chapter_;
    bounds.entry_clean = !page_is_fresh() && nothing_carried() && !in_back_;
    return bounds;
  }

  void exit_bounds(ChapterBounds& bounds) {
    bounds.exit_page = context_.page_count;
    bounds.exit_cursor_mm = context_.cursor_y_mm;
    bounds.exit_body_folio = context_.body_folio;
    bounds.exit_clean = !page_is_fresh() && nothing_carried() && context_.page_notes.empty();
  }

  // One chapter set on its own from the state it was entered with: the page before it stands
  // for the section before's last page, holding its end (so never taken for the opening).
  Result<void> window_chapter(const ChapterWindow& window) {
    const model::Section* chapter = nullptr;
    for (const auto& section : c_.book.sections)
      if (const auto* found = std::get_if<model::Chapter>(&section); found && found->id == window.section_id)
        chapter = &section;
    if (!chapter) return make_error("The chapter to set again is not in the book.");
    last_opened_chapter_ = window.bounds.entry_after_chapter;
    auto done = section_steps(*chapter);
    if (!done) return done;
    const std::string& id = std::get<model::Chapter>(*chapter).id;
    c_.window_exit = window.bounds;
    c_.window_exit.first_page = c_.chapter_start_pages.count(id) ? c_.chapter_start_pages[id] : 0;
    exit_bounds(c_.window_exit);
    return {};
  }

  bool page_is_fresh() const { return print::page_is_fresh(context_); }

  // A page a section can open on: nothing drawn on it yet, not kept empty (a plate's back, a page
  // left to reach the right side) and not already another section's opening.
  bool page_takes_opening() {
    const auto& page = context_.current_page();
    return page_is_fresh() && !page.blank && !page.opens_section;
  }

  // What the ordinary opening keeps above its title when it runs on below other text (one and a
  // half title sizes, less half a line, at the book's sizes): close to two lines.
  float run_on_gap() const { return context_.line_height(base_) * 2; }

  // Whether a chapter begins on a page of its own: when it asks for a side or the style starts
  // every chapter on a new page; otherwise it runs on below the section before it, unless its
  // heading cannot stand on the rest of the page. A designed heading decides by its layout (a
  // title page or a heading placed on the page wants a page) and its height.
  // Deliberately stricter than the bare rule for the ordinary opening: it also takes a new page
  // when the run-on gap, the whole opening and the chapter's first lines do not fit, since a
  // chapter number left at the foot of a page with its title overleaf is plainly wrong. A "blank"
  // chapter draws no opening, so nothing of it needs keeping together.
  bool chapter_wants_own_page(const model::Chapter& chapter) {
    if (asked_start(chapter.begin_on) != PageStart::next || c_.style.chapter_start_new_page) return true;
    if (page_is_fresh()) return false;
    opening_by_room_ = true;
    const float bottom = context_.margin_bottom_mm + context_.note_reserve_mm - 0.01f;
    if (c_.style.chapter_heading_layout) {
      const std::string layout = section_layout_name(chapter);
      if (layout == "title_page") return true;
      if (layout == "map_plate" || layout == "blank") return false;
      // A layout that places the heading at a height of the page wants a page of its own.
      if (layout_vertical_placement(layout).placed) return true;
      return bottom > context_.cursor_y_mm -
                          chapter_heading_block_height(context_, *c_.style.chapter_heading_layout, base_);
    }
    if (section_layout_name(chapter) == "blank") return false;
    return bottom > context_.cursor_y_mm - run_on_gap() - ordinary_opening_height(chapter);
  }

  // The whole opening (picture, number, point of view, title, subtitle), the line below it and
  // the chapter's first three lines (a drop capital's depth).
  float ordinary_opening_height(const model::Chapter& chapter) {
    return chapter_heading_height(c_, chapter) + context_.line_height(base_) * 4;
  }

  Result<void> front_matter(const model::FrontMatterBlock& front) {
    BlockLoopOptions options;
    // A contents page ("toc") sets its lines without indent unless it asks for one, and none
    // takes the first paragraph's look.
    options.first_line_indent_disabled = front.first_line_indent_disabled.value_or(front.role == "toc");
    if (front.role == "toc") options.first_paragraph_look = false;
    // The layout places every section; a section of maps only is printed as map plates whatever
    // its role.
    const std::string layout = section_layout_name(front);
    if (is_display_layout(layout)) options.centred = true;
    if (layout == "blank" || layout == "map_plate") return unheaded_layout(layout, front.nodes, options);
    auto drawn = headed_front_matter(front, layout, options);
    // The copyright page's own lines come first, then its ISBN, verification line and code.
    if (drawn && front.role == "copyright") draw_copyright_additions(c_, context_.large_print);
    return drawn;
  }

  Result<void> headed_front_matter(const model::FrontMatterBlock& front, const std::string& layout,
                                   BlockLoopOptions options) {
    const bool title_page = layout == "title_page";
    // A title page opens with the book's title, unless its own lines name it.
    const bool titled_page = front.role == "title_page" && !lines_name(front.nodes, c_.book.metadata.title);
    const model::Section section{titled_page ? title_page_heading(front) : front};
    const bool headed =
        section_has_heading_title(section, c_.book.metadata.language, title_page || titled_page);
    // ... and with the author, once: below the title unless the page's own lines name them.
    const std::string& author = c_.book.metadata.author_name;
    const bool author_line = titled_page && headed && !model::utf::is_blank(author) && !lines_name(front.nodes, author);
    const float author_size = base_ * 1.1f;
    const auto below = [&]() { below_matter_heading(front.nodes); };
    const auto heading = [&]() -> Result<void> {
      if (headed) {
        if (auto drawn = section_title(section, title_page || titled_page); !drawn) return drawn;
      }
      if (author_line) draw_wrapped_aligned_text(context_, author, author_size, d::face_regular, {}, "center");
      if (!title_page) below();
      return {};
    };
    if (layout_places_opening(layout)) {
      const auto title_height = matter_title_height(headed, section);
      const auto heading_height = [&](bool as_title_page) {
        return title_height(as_title_page) +
               (author_line ? wrapped_aligned_text_height(context_, author, author_size, d::face_regular, {}) : 0.0f);
      };
      return placed_opening(layout, front.nodes, heading, heading_height, options, below);
    }
    if (auto drawn = heading(); !drawn) return drawn;
    return compose_section_body(c_, front.nodes, options);
  }

  // The title page as it is headed: by the book's title (its own may be a label, "Title Page").
  model::FrontMatterBlock title_page_heading(const model::FrontMatterBlock& front) const {
    model::FrontMatterBlock headed = front;
    headed.title = c_.book.metadata.title;
    return headed;
  }

  // Whether a paragraph or heading of the page holds the text, letter case aside.
  static bool lines_name(const std::vector<model::ContentNode>& nodes, const std::string& text) {
    const std::string wanted = json::ascii_lower(model::utf::trim(text));
    if (wanted.empty()) return true;
    for (const auto& node : nodes) {
      std::string line;
      if (const auto* paragraph = std::get_if<model::Paragraph>(&node))
        for (const auto& run : paragraph->runs) line += run.text;
      else if (const auto* heading = std::get_if<model::Heading>(&node))
        line = heading->text;
      if (json::ascii_lower(line).find(wanted) != std::string::npos) return true;
    }
    return false;
  }

  // The height a front- or back-matter title takes, as the section heading measure gives it.
  std::function<float(bool)> matter_title_height(bool headed, const model::Section& section) {
    return [this, headed, section](bool title_page) {
      return headed ? measure_section_heading(c_, section, base_, title_page) : 0.0f;
    };
  }

  // A front- or back-matter title, with the heading's own space above and below it.
  Result<void> section_title(const model::Section& section, bool title_page) {
    return draw_section_opening(context_, section, base_, c_.book, c_.pictures.project(), title_page, true);
  }

  // A part or volume page: its lines from the top of its page, headed by its own title (also the
  // one the running heads name). A volume's title is followed by half a line.
  void part_page(const std::string& id, const std::string& title, const std::optional<std::string>& subtitle,
                 std::optional<std::uint32_t> number, bool volume = false) {
    // The number line in the body face, the title as a level-1 heading, the subtitle in italics.
    if (number) {
      draw_aligned_line(context_, "Part " + std::to_string(*number), base_ * 0.85f, d::face_regular, {},
                        Alignment::centre);
    }
    draw_heading(context_, title, 1, "center");
    if (subtitle && !model::utf::is_blank(*subtitle)) {
      draw_wrapped_aligned_text(context_, *subtitle, base_ * 1.1f, d::face_italic, {}, "center");
    }
    if (volume) context_.cursor_y_mm -= half_line();
    // The section after the part opens on the part page's back unless it asks for a right-hand page.
    c_.chapter_start_pages.emplace("part/" + id, context_.page_count);
  }

  // Puts a section's style in force: the composition and the writer context read it, and the
  // size its lines are set at follows it.
  void apply_section_style(model::StyleProfile style) {
    c_.style_in_force = std::move(style);
    base_ = context_.base_size_pt();
  }

  // A chapter's opening and body, set in its effective style; `fresh` tells that it opens at
  // the top of a page.
  Result<void> designed_chapter(const model::Chapter& chapter, const std::string& layout, bool placed,
                                bool fresh) {
    bool space_before_opening = true;
    BlockLoopOptions options;
    options.first_line_indent_disabled = chapter.first_line_indent_disabled.value_or(false);
    options.drop_cap =
        c_.style.drop_cap && c_.style.drop_cap->enabled && !chapter.drop_cap_disabled.value_or(false);
    if (layout == "blank" || layout == "map_plate") return unheaded_layout(layout, chapter.nodes, options);
    if (is_display_layout(layout)) options.centred = true;

    // The style's sinkage, at most 20 lines and never past the middle of the text block; with
    // "body only" it lowers the body below a heading that stays at the top of the page.
    float sinkage = 0;
    if (fresh) {
      float lines = c_.style.chapter_opener_sink_lines.value_or(0.0f);
      lines = std::isfinite(lines) ? std::clamp(lines, 0.0f, 20.0f) : 0.0f;
      // At most half of the room between the top of the page and the bottom limit.
      sinkage = std::clamp(lines * context_.line_height(base_), 0.0f, (page_top() - bottom_limit()) * 0.5f);
      if (placed) {
        sinkage = 0;
      } else if (!c_.style.chapter_opener_sink_body_only.value_or(false)) {
        context_.cursor_y_mm = std::max(context_.cursor_y_mm - sinkage, bottom_limit());
        sinkage = 0;
      }
    }
    // Half a line below the heading, unless a map plate opens the body at the top of a page; where
    // the body goes on to the next page, the half line stands there, above it.
    const auto below_heading = [&]() {
      if (!(at_top_of_page() && !chapter.nodes.empty() &&
            std::holds_alternative<model::MapNode>(chapter.nodes.front())))
        context_.cursor_y_mm -= half_line();
      if (sinkage > 0) context_.cursor_y_mm = std::max(context_.cursor_y_mm - sinkage, bottom_limit());
    };
    const auto heading_alone = [&]() -> Result<void> {
      return draw_section_opening(context_, chapter, base_, c_.book, c_.pictures.project(),
                                  space_before_opening);
    };
    const auto heading = [&]() -> Result<void> {
      if (auto drawn = heading_alone(); !drawn) return drawn;
      below_heading();
      return {};
    };
    // A heading on an opening page of its own keeps there only the blocks the chapter lists for
    // it; the rest of the body begins on the next page.
    const bool own_opening =
        c_.style.chapter_header_own_page.value_or(false) &&
        (!chapter.title.empty() || (chapter.chapter_number && c_.style.chapter_number_format == "number"));
    // Views of the chapter's own blocks, never copies: the kept line breaks know a paragraph by
    // where its runs live.
    const std::span<const model::ContentNode> nodes(chapter.nodes);
    const auto on_opening =
        own_opening ? exporting::split_chapter_page_blocks(chapter, true, chapter.nodes).opening_page : nodes;
    // The whole body after the heading's own page: the space below the heading opens that page.
    const bool body_turns = own_opening && on_opening.empty() && !nodes.empty();
    if (!placed) {
      if (body_turns) {
        if (auto drawn = heading_alone(); !drawn) return drawn;
        start_new_page(context_);
        below_heading();
      } else if (auto drawn = heading(); !drawn) {
        return drawn;
      }
      // One pass over the whole body, so that what carries from block to block (the drop
      // capital, the first paragraph's look) goes on past the opening page.
      options.split_index = own_opening && on_opening.size() < nodes.size() ? on_opening.size() : 0;
      return compose_section_body(c_, nodes, options);
    }
    // A placed opening stands where its measure puts it: no space of the flow above its title.
    space_before_opening = false;
    const auto heading_height = [&](bool title_page) {
      return measure_section_heading(c_, model::Section{chapter}, base_, title_page);
    };
    // The blocks past the opening page go on in the same walk of the body, from the split index
    // on, so that what carries from block to block (the drop capital, the first paragraph's look)
    // goes on past the opening page.
    // Only the default opening sends the whole body to the next page when nothing is listed for
    // the heading's page; a placed opening measures and sets the body below its heading.
    PlacedBody body;
    body.split = own_opening && !on_opening.empty() ? on_opening.size() : 0;
    if (layout == "title_page")
      return placed_opening(layout, nodes, heading_alone, heading_height, options, below_heading, body);
    return placed_opening(layout, nodes, heading, heading_height, options, {}, body);
  }

  // "blank" leaves its page empty: no heading, no body, neither folio nor running head;
  // "map_plate" draws the section's maps as plates and nothing else.
  Result<void> unheaded_layout(const std::string& layout, const std::vector<model::ContentNode>& nodes,
                               const BlockLoopOptions&) {
    if (layout == "blank") return {};
    for (const auto& node : nodes) {
      if (const auto* map = std::get_if<model::MapNode>(&node))
        draw_map_plate(context_, c_.book, *map, base_, c_.pictures);
    }
    return {};
  }

  // How a placed opening's body goes on past its page: from the split index (0: none) on the
  // next page.
  struct PlacedBody {
    std::size_t split = 0;
  };

  // A section whose layout places its opening: a title page (the heading halfway down a page of
  // its own, the body from the next page) or heading and body together at the layout's height,
  // the book-title layouts with the section's last block ending on the bottom limit. What stands
  // on the opening page is measured first, then drawn once where it goes; the body is one walk.
  // `below_title_page` spaces the body a title page sends to the next page.
  template <typename Heading, typename HeadingHeight>
  Result<void> placed_opening(const std::string& layout, std::span<const model::ContentNode> nodes,
                              const Heading& heading, const HeadingHeight& heading_height,
                              BlockLoopOptions options, const std::function<void()>& below_title_page = {},
                              PlacedBody body = {}) {
    options.split_index = body.split;
    const float top = page_top();
    const float limit = bottom_limit();
    const float available = top - limit;
    // A hundredth of a millimetre to spare, so that what is measured to end on the bottom limit
    // is not sent over by the rounding of its lines.
    const auto lower_by = [&](float drop) {
      context_.cursor_y_mm = std::max(top - std::max(0.0f, drop - 0.01f), limit);
    };
    if (layout == "title_page") {
      lower_by((available - heading_height(true)) * 0.5f);
      if (auto drawn = heading(); !drawn) return drawn;
      // The space below the heading stands on the page the body goes on to, or below the heading
      // when there is no body.
      if (!nodes.empty()) start_new_page(context_);
      if (below_title_page) below_title_page();
      if (nodes.empty()) return {};
      return compose_section_body(c_, nodes, options);
    }
    // The book-title layouts keep the section's last block for the foot of the page.
    const bool hold = holds_back_last_block(layout) && nodes.size() >= 2;
    const auto on_page = body.split > 0 ? nodes.first(body.split) : nodes;
    // Placed by the height of what stands on the page, a block held back for the foot among it.
    const float total = blocks_height(on_page, options.drop_cap) + heading_height(false) + half_line();
    lower_by((available - total) * std::clamp(opening_vertical_fraction(layout).value_or(0.5f), 0.0f, 1.0f));
    if (auto drawn = heading(); !drawn) return drawn;
    const std::uint32_t opening_page = context_.page_count;
    if (auto drawn = compose_section_body(c_, nodes.first(hold ? nodes.size() - 1 : nodes.size()), options);
        !drawn)
      return drawn;
    if (!hold) return {};
    // The held-back block ends on the bottom limit of the page the body ends on. A body that ran
    // on past the opening page may stand lower than the block's top there: the block then ends
    // on the next page's limit rather than being set over the body's last lines.
    const auto last = nodes.last(1);
    const float foot_top = limit + blocks_height(last);
    if (context_.page_count != opening_page && context_.cursor_y_mm < foot_top && !at_top_of_page())
      start_new_page(context_);
    context_.cursor_y_mm = std::clamp(foot_top, limit, std::max(limit, page_top()));
    // Drawn as a block of its own: none of the section's choices (drop capital, indent, first
    // paragraph's look) reach it, only the display layout's centring.
    return draw_block_alone(c_, last.front(), is_display_layout(layout));
  }

  float page_top() const { return context_.page_height_mm - context_.margin_top_mm; }
  float bottom_limit() const { return context_.margin_bottom_mm + context_.note_reserve_mm; }
  bool at_top_of_page() const { return std::abs(context_.cursor_y_mm - page_top()) < 0.01f; }
  // Half a line of the style's own base size (Large Print enlarges the body alone): the space
  // below a section's heading.
  float half_line() const { return 0.5f * context_.profile_base_size_pt() * mm_per_pt; }
  // Below a front- or back-matter heading, as below a chapter's: half a line, unless a map plate
  // opens the body at the top of a page.
  void below_matter_heading(const std::vector<model::ContentNode>& nodes) {
    if (!(at_top_of_page() && !nodes.empty() && std::holds_alternative<model::MapNode>(nodes.front())))
      context_.cursor_y_mm -= half_line();
  }

  // How tall the blocks will stand once set, at the body size and line advance, estimated by
  // characters per line where no body font is loaded.
  float blocks_height(std::span<const model::ContentNode> nodes, bool drop_cap = false) const {
    float height = content_height(nodes);
    // The estimate sets every paragraph plainly; a drop capital's paragraph stands at least as
    // deep as the capital, or what ends on the foot of the page would run over it.
    const auto first = std::find_if(nodes.begin(), nodes.end(), [](const model::ContentNode& node) {
      return std::holds_alternative<model::Paragraph>(node);
    });
    if (drop_cap && first != nodes.end()) {
      const auto& paragraph = std::get<model::Paragraph>(*first);
      if (const auto choice = d::choose_drop_cap(
              c_.style.drop_cap, paragraph.pro_layout
                                     ? std::optional<model::ParagraphLayout>(*paragraph.pro_layout)
                                     : std::nullopt)) {
        std::string text;
        for (const auto& run : paragraph.runs) text += run.text;
        const float depth =
            static_cast<float>(d::drop_cap_line_count(*choice, text)) * context_.line_height(base_);
        const float spacing = c_.style.typography.paragraph_spacing_em * base_ * mm_per_pt;
        const float set = content_height(nodes.subspan(static_cast<std::size_t>(first - nodes.begin()), 1)) -
                          (std::isfinite(spacing) ? std::max(0.0f, spacing) : 0.0f);
        height += std::max(0.0f, depth - set);
      }
    }
    return height;
  }

  float content_height(std::span<const model::ContentNode> nodes) const {
    const float width = context_.page_width_mm - context_.margin_inner_mm - context_.margin_outer_mm;
    const std::uint64_t characters = characters_per_line(width, base_);
    const d::ContentHeightContext measuring{c_.style, width,
                                            c_.layout ? &c_.layout->measurer : context_.measurer,
                                            context_.font_table, context_.line_scale};
    return d::measure_content_height(measuring, std::vector<model::ContentNode>(nodes.begin(), nodes.end()),
                                     base_, context_.line_height(base_), characters);
  }

  Result<void> back_matter(const model::BackMatterBlock& back) {
    BlockLoopOptions options;
    options.first_line_indent_disabled = back.first_line_indent_disabled.value_or(false);
    options.first_paragraph_look = !is_generated_apparatus(back.id);
    const model::Section section{back};
    const std::string layout = is_generated_apparatus(back.id) ? std::string() : section_layout_name(back);
    const bool title_page = layout == "title_page";
    const bool headed = section_has_heading_title(section, c_.book.metadata.language, title_page);
    const auto below = [&]() { below_matter_heading(back.nodes); };
    const auto heading = [&]() -> Result<void> {
      if (headed) {
        if (auto drawn = section_title(section, title_page); !drawn) return drawn;
      }
      if (!title_page) below();
      return {};
    };
    if (!is_generated_apparatus(back.id)) {
      if (is_display_layout(layout)) options.centred = true;
      if (layout == "blank" || layout == "map_plate") return unheaded_layout(layout, back.nodes, options);
      if (layout_places_opening(layout))
        return placed_opening(layout, back.nodes, heading, matter_title_height(headed, section), options,
                              below);
    }
    if (auto drawn = heading(); !drawn) return drawn;
    if (back.role == "bibliography") {
      options.list.flush_left = true;
      options.list.hanging_indent_em = 2;
    } else if (back.role == "index") {
      options.list.flush_left = true;
      options.list.size_scale = 0.9f;
    }
    return compose_section_body(c_, back.nodes, options);
  }

  Composition& c_;
  PdfWriterContext& context_;
  float base_;
  bool last_opened_chapter_ = false;
  bool opening_by_room_ = false;  // the last chapter's own page was decided by the room left
  // The generated contents wait to go before the top-level section at this position.
  bool contents_pending_ = false;
  bool composed_ = false;  // some top-level section was composed
  std::size_t contents_position_ = 0;
  // The top-level chapter composed last, while nothing else came after it.
  ChapterBounds* previous_bounds_ = nullptr;
  bool in_back_ = false;
  // While a chapter's style is chosen ahead of its opening: the style of the pages before it.
  std::optional<model::StyleProfile> pages_style_;
  // A chapter's style, set aside while the pages before its opening are finished.
  std::optional<model::StyleProfile> chosen_style_;
};

}  // namespace

Result<void> compose_book_sections(Composition& composition) { return SectionComposer(composition).run(); }

}  // namespace sorvel::print
