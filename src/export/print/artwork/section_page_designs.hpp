// The page designs a section's pages take from the book's print artwork: how the layers' scopes
// see a page of the section (its role, chapter, division and blankness), asked once for the
// section's blank pages and once for its other pages. A design is absent when no layer's scope
// takes such a page on either side.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// Each design is the page as the layers' scopes see it; the side is set when it is drawn.
struct SectionPageDesigns {
  std::optional<domain::ArtworkPageRole> blank;  // the section's blank pages
  std::optional<domain::ArtworkPageRole> other;  // its other pages
};

struct PageDesignFlags {
  bool blank_design = false;  // the builder wants the blank pages' design too
  bool current_page = false;  // the page the section opens on (or the spread it completes)
  PageRole division = PageRole::body;  // for a page outside every section the book lists
};

// The role a section's page has to the layers: "chapter", "part" or "volume" by its kind, a
// matter section's own `role`, and "blank" for a blank page or a section laid out "blank".
std::string page_design_role(const model::Section& section, bool blank_page);

// The generated contents pages: the id their pages are recorded under, and their role to the
// layers.
inline constexpr const char* kContentsPagesId = "contents";
inline constexpr const char* kContentsPageRole = "table_of_contents";

class PageDesignStore {
 public:
  PageDesignStore(const model::Book& book, std::vector<model::PrintArtworkLayer> layers);

  // The page of the section (empty id: a page no section claims), whether or not a layer takes it.
  domain::ArtworkPageRole page_role(const std::string& section_id, bool current_page, bool blank_page,
                                    bool right_page, PageRole division) const;

  // The design for such a page, or none when no layer takes it on either side.
  std::optional<domain::ArtworkPageRole> page_design(const std::string& section_id, bool current_page,
                                                     bool blank_page, PageRole division) const;

 private:
  struct SectionEntry {
    std::string role;
    PageRole division = PageRole::body;
    bool chapter = false;
    bool blank_layout = false;  // laid out "blank": its pages are blank pages
  };
  std::map<std::string, SectionEntry> sections_;
  std::vector<model::PrintArtworkLayer> layers_;
};

// Nothing when both designs are absent.
std::shared_ptr<const SectionPageDesigns> section_page_designs(const PageDesignStore& store,
                                                               const std::string& section_id,
                                                               const PageDesignFlags& flags);

std::shared_ptr<const SectionPageDesigns> page_designs_or_empty(std::shared_ptr<const SectionPageDesigns> designs);

}  // namespace sorvel::print
