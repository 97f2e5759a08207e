/*
 * Works out how a section's pages look to the scopes of the artwork layers. The PageDesignStore
 * constructor flattens the section tree into a map from id to role, division and blank layout, so
 * later questions are answered from the map and the store's own layers, not from the book.
 * page_role builds the description of one page from that map, page_design keeps it only if some
 * layer takes it on either side, and section_page_designs pairs the results for blank and other
 * pages.
 */
#include "src/export/print/artwork/section_page_designs.hpp"

#include <algorithm>

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// Visits in reading order, a volume before the sections inside it. Volumes are the one kind it
// descends into, to whatever depth they nest.
template <typename Visit>
void each_section(const std::vector<model::Section>& sections, const Visit& visit) {
  for (const auto& section : sections) {
    visit(section);
    if (const auto* volume = std::get_if<model::Volume>(&section)) each_section(volume->sections, visit);
  }
}

bool laid_out_blank(const model::Section& section) {
  // An unset layout compares unequal to "blank", so it counts as not blank.
  const auto blank = [](const std::optional<std::string>& layout) { return layout == std::optional<std::string>("blank"); };
  if (const auto* s = std::get_if<model::FrontMatterBlock>(&section)) return blank(s->layout);
  if (const auto* s = std::get_if<model::BackMatterBlock>(&section)) return blank(s->layout);
  if (const auto* s = std::get_if<model::Chapter>(&section)) return blank(s->layout);
  return false;  // parts and volumes have no layout of their own
}

std::string section_id_of(const model::Section& section) {
  // std::visit is given the variant that Section derives from, hence the cast.
  return std::visit([](const auto& s) { return s.id; }, static_cast<const model::Section::variant&>(section));
}

}  // namespace

std::string page_design_role(const model::Section& section, bool blank_page) {
  // Blankness is tested before the kind, so a chapter laid out "blank" has the role "blank", not
  // "chapter".
  if (blank_page || laid_out_blank(section)) return "blank";
  if (const auto* s = std::get_if<model::FrontMatterBlock>(&section)) return s->role;
  if (const auto* s = std::get_if<model::BackMatterBlock>(&section)) return s->role;
  if (std::holds_alternative<model::Chapter>(section)) return "chapter";
  if (std::holds_alternative<model::Part>(section)) return "part";
  return "volume";
}

PageDesignStore::PageDesignStore(const model::Book& book, std::vector<model::PrintArtworkLayer> layers)
    : layers_(std::move(layers)) {
  each_section(book.sections, [&](const model::Section& section) {
    SectionEntry entry;
    entry.role = page_design_role(section, false);
    entry.blank_layout = laid_out_blank(section);
    entry.chapter = std::holds_alternative<model::Chapter>(section);
    // Chapters, parts and volumes keep the entry's default division, body.
    if (std::holds_alternative<model::FrontMatterBlock>(section)) entry.division = PageRole::front;
    if (std::holds_alternative<model::BackMatterBlock>(section)) entry.division = PageRole::back;
    // Entries are keyed by id alone: if two sections shared an id, the one visited later would
    // replace the earlier.
    sections_[section_id_of(section)] = std::move(entry);
  });
}

domain::ArtworkPageRole PageDesignStore::page_role(const std::string& section_id, bool current_page,
                                                   bool blank_page, bool right_page,
                                                   PageRole division) const {
  domain::ArtworkPageRole page;
  page.blank_page = blank_page;
  page.right_page = right_page;
  page.current_page = current_page;
  if (!section_id.empty()) {
    page.section_id = section_id;
    if (auto found = sections_.find(section_id); found != sections_.end()) {
      page.role = found->second.role;
      // For a listed section the stored division replaces the caller's, which therefore counts
      // just for an empty or unlisted id.
      division = found->second.division;
      if (found->second.chapter) page.chapter_id = section_id;
      // The pages of a section laid out blank are blank pages to the layers' scopes too.
      if (found->second.blank_layout) page.blank_page = true;
    } else if (section_id == kContentsPagesId) {
      page.role = kContentsPageRole;
    }
  }
  page.in_front_matter = division == PageRole::front;
  page.in_back_matter = division == PageRole::back;
  page.in_body = division == PageRole::body;
  // Has to come after the lookup, since it overrides the role found there: a blank contents page
  // becomes "blank", while section_id and chapter_id stay as set.
  if (page.blank_page) page.role = "blank";
  return page;
}

std::optional<domain::ArtworkPageRole> PageDesignStore::page_design(const std::string& section_id,
                                                                    bool current_page, bool blank_page,
                                                                    PageRole division) const {
  domain::ArtworkPageRole page = page_role(section_id, current_page, blank_page, false, division);
  // The lambda changes the captured page, so each call leaves right_page at the side it last
  // tried.
  const auto takes = [&](bool right) {
    page.right_page = right;
    return std::any_of(layers_.begin(), layers_.end(),
                       [&](const auto& layer) { return d::page_object_scope_applies(layer, page); });
  };
  if (!takes(false) && !takes(true)) return std::nullopt;
  // If just a right-hand layer matches, the second test has left right_page true; resetting it
  // gives the same design whichever side matched.
  page.right_page = false;
  return page;
}

std::shared_ptr<const SectionPageDesigns> section_page_designs(const PageDesignStore& store,
                                                               const std::string& section_id,
                                                               const PageDesignFlags& flags) {
  SectionPageDesigns designs;
  // Without blank_design the blank design stays absent even if a layer would take such a page.
  if (flags.blank_design) designs.blank = store.page_design(section_id, flags.current_page, true, flags.division);
  designs.other = store.page_design(section_id, flags.current_page, false, flags.division);
  if (!designs.blank && !designs.other) return nullptr;
  return std::make_shared<const SectionPageDesigns>(std::move(designs));
}

// Gives callers a pointer they can dereference without a check, turning null into a pair of absent
// designs.
std::shared_ptr<const SectionPageDesigns> page_designs_or_empty(std::shared_ptr<const SectionPageDesigns> designs) {
  if (designs) return designs;
  return std::make_shared<const SectionPageDesigns>();
}

}  // namespace sorvel::print
