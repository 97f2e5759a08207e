// The print artwork drawn behind each page's content as the page is finished: the page told to
// the layers' scopes (its section, role, side, opening and blankness), its raster placed under
// everything else on the page, and a page whose artwork reaches into the bleed told to the
// print-risk check.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "model/book/book.hpp"
#include "src/export/print/artwork/artwork_raster.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

class PageArtwork {
 public:
  // Nothing to draw when the book's print settings have no artwork layers.
  static std::optional<PageArtwork> for_book(const model::Book& book, const PdfWriterContext& context,
                                             PictureSource& pictures);

  void draw(PdfWriterContext& context);

  // Whether the section opens with art across a facing spread, so that it must begin on a
  // left-hand page.
  bool section_has_spread_art(const std::string& section_id);

  // How the scopes see the current page of the context.
  domain::ArtworkPageRole page_of(const PdfWriterContext& context);

  // The raster of a page of the section: `current_page` for a page the section opens on,
  // `force_blank` for a blank page, `right_page` for a recto; `spread_mode` names the half of a
  // facing spread the page shows (single for a page alone). `division` is the part of the book
  // a page outside any section the book lists is in.
  std::shared_ptr<const ArtworkRaster> render_section_artwork(
      const std::string& section_id, bool current_page, bool force_blank, bool right_page, SpreadSide spread_mode,
      std::array<std::uint8_t, 3> paper, PageRole division = PageRole::body);

 private:
  PageArtwork(const model::Book& book, ArtworkRenderer renderer, std::array<std::uint8_t, 3> paper);

  domain::ArtworkPageRole section_role(const std::string& section_id, bool current_page, bool force_blank,
                                       bool right_page, PageRole division) const;

  struct SectionRole {
    std::string role;
    PageRole division = PageRole::body;
    bool chapter = false;
    bool blank_layout = false;  // laid out "blank": its pages are blank pages
  };
  std::map<std::string, SectionRole> sections_;
  ArtworkRenderer renderer_;
  std::array<std::uint8_t, 3> paper_;
  std::string section_;  // the section the pages now belong to
  std::optional<std::uint32_t> spread_opening_;  // the left-hand page of an opening spread
};

// Puts the operations added to the page's layer since `from` before all the others, so that
// they are drawn first, under the page's content.
void move_operations_to_back(PdfWriterContext& context, std::size_t from);

}  // namespace sorvel::print
