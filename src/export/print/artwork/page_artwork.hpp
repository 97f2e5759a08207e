// The print artwork drawn behind each page's content as the page is finished: the pages told to
// the layers' scopes (their section, role, side, opening and blankness), a pair of rasters
// prepared for a section's pages and one for a page that differs from them (its opening, the
// other half of its opening spread, a blank page), drawn by draw_page_artwork.
#pragma once

#include <optional>
#include <string>

#include "model/book/book.hpp"
#include "src/export/print/artwork/artwork_raster.hpp"
#include "src/export/print/artwork/page_art.hpp"
#include "src/export/print/artwork/section_page_designs.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

class PageArtwork {
 public:
  // Nothing to draw when the book's print settings have no artwork layers. The pictures are
  // read through `cache`, which must outlive the artwork.
  static std::optional<PageArtwork> for_book(const model::Book& book, const PdfWriterContext& context,
                                             PictureSource& pictures, ArtworkCache& cache);

  // Sets the art for the page being finished: the section's pair, prepared afresh when the
  // pages' section, division or paper changes, and a one-page pair for a page unlike the
  // section's others.
  void choose_page_art(PdfWriterContext& context);

  // Whether the section opens with art across a facing spread, so that it must begin on a
  // left-hand page.
  bool section_has_spread_art(const std::string& section_id);

  // The art of the section's pages, both sides (none when neither side has any): for its opening
  // page with `current_page`, for a blank page with `blank_page`; with `spread` only the
  // left-hand side, showing the left half of a facing spread. With `only_odd` only the side it
  // names is prepared (a page's own art).
  std::shared_ptr<const PageArtPair> section_page_art(const std::string& section_id, bool current_page,
                                                      bool blank_page, bool spread,
                                                      std::array<std::uint8_t, 3> paper,
                                                      PageRole division = PageRole::body,
                                                      std::optional<bool> only_odd = std::nullopt);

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

  // The design drawn on a page of the parity given, showing the half of a facing spread that
  // `spread` names (none on a single page); none without a design.
  std::optional<PreparedArtwork> prepare(const std::optional<domain::ArtworkPageRole>& design, bool odd_page,
                                         SpreadSide spread, std::array<std::uint8_t, 3> paper);

  // The current page is the right-hand page of a section's opening spread.
  bool completes_opening_spread(const PdfWriterContext& context) const;

  PageDesignStore designs_;
  ArtworkRenderer renderer_;
  std::array<std::uint8_t, 3> paper_;
  std::string section_;  // the section the pages now belong to
  std::optional<std::uint32_t> spread_opening_;  // the left-hand page of an opening spread
  std::string spread_section_;                   // the section that spread opens
  // What the section's pair was prepared for.
  struct PairKey {
    std::string section;
    PageRole division = PageRole::body;
    std::array<std::uint8_t, 3> paper{};
    bool operator==(const PairKey&) const = default;
  };
  std::optional<PairKey> pair_key_;
};

// The page-design layer a page of the section `section` (or of the contents pages, by their id)
// carries: for a page after its opening with `following_page`, for a page left blank with
// `blank_page`, with `spread` the left half of a facing spread; the pictures are flattened onto
// `colour`. None when neither side has any.
std::shared_ptr<const PageArtPair> page_design_layer_for(PageArtwork& design, const std::string& section,
                                                         bool following_page, bool blank_page, bool spread,
                                                         std::array<std::uint8_t, 3> colour,
                                                         PageRole division = PageRole::body,
                                                         std::optional<bool> only_odd = std::nullopt);

}  // namespace sorvel::print
