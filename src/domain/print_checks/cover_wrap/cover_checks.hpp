// What the cover wrap will do with the project's cover inputs, before it is exported: the
// preflight findings (missing, soft or cropped artwork, spine type the printer will not hold,
// a barcode block that does not fit or will not scan) and the checklist the print panel shows
// (the sheet, its rectangles, the spine text, each panel's artwork and the barcode area).
// Nothing here fails: every problem becomes a finding or a state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/publishing/export_reports.hpp"
#include "src/domain/layout/cover/cover_wrap.hpp"

namespace sorvel::domain {

using model::PreflightFinding;
using model::PreflightReport;
using model::PreflightSeverity;

struct DecodedArtwork {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// How the checks read what they find in the project's assets folder: the bytes of a file, a
// picture's pixel size from its header (PNG and JPEG), and its pixels.
struct CoverArtFiles {
  std::function<Result<std::string>(const std::filesystem::path& file)> read;
  std::function<std::optional<std::pair<std::uint32_t, std::uint32_t>>(std::string_view bytes)> measure;
  std::function<std::optional<DecodedArtwork>(std::string_view bytes)> decode;
};

// The project's own files: an asset read through the file layer, its size from its header
// (image_dimensions) and its pixels by the wrap's own decoder, within its bounds. The checks below
// that name no facilities use these; a caller may pass others (a test's pictures).
const CoverArtFiles& project_cover_art_files();

// The file of the book's first asset with that id, under the project's "assets" folder, when the
// file system reports an entry there; a name that is absolute or climbs out of the folder counts
// as absent. No content is read.
std::optional<std::filesystem::path> read_project_asset(const model::Book& book,
                                                        const std::filesystem::path& project,
                                                        const std::optional<std::string>& asset_id);

// The preflight of the wrap for the printed page count. Never fails: a missing or unreadable file
// is a finding.
PreflightReport cover_wrap_checklist_items(const model::Book& book, const std::filesystem::path& project,
                                           std::uint32_t page_count);
PreflightReport cover_wrap_checklist_items(const model::Book& book, const std::filesystem::path& project,
                                           std::uint32_t page_count, const CoverArtFiles& files);

// The findings of one panel ("front cover" or "back cover") printed in `printed`, appended to
// `findings`; a missing artwork is a warning or an error as the caller says.
void check_cover_panel_artwork(const model::Book& book, const std::filesystem::path& project,
                               const CoverWrapLayout& layout, const std::string& label, const Rect& printed,
                               bool missing_is_warning, std::vector<PreflightFinding>& findings,
                               const CoverArtFiles& files);

struct LuminanceStats {
  double mean = 0, deviation = 0;
};
// The back cover's artwork decoded, when it is an image asset whose file is there and decodes.
std::optional<DecodedArtwork> decode_back_cover_art(const CoverWrapLayout& layout, const model::Book& book,
                                                    const std::filesystem::path& project);
std::optional<DecodedArtwork> decode_back_cover_art(const CoverWrapLayout& layout, const model::Book& book,
                                                    const std::filesystem::path& project,
                                                    const CoverArtFiles& files);
// A rectangle in fractions of an image's width and height.
struct ImageFraction {
  double x = 0, y = 0, width = 0, height = 0;
};
// Where the barcode block falls on an image of that size as the back panel shows it (scaled to
// cover the panel, cropped in the middle); nothing when the block's corner is off the panel.
std::optional<ImageFraction> barcode_area_in_image(const CoverWrapLayout& layout, std::uint32_t image_width,
                                                   std::uint32_t image_height);
// The tone of the back cover's artwork under the barcode block, when it has artwork that
// decodes and the block lies on it.
std::optional<LuminanceStats> barcode_area_tone(const CoverWrapLayout& layout, const model::Book& book,
                                                const std::filesystem::path& project);
std::optional<LuminanceStats> barcode_area_tone(const CoverWrapLayout& layout, const model::Book& book,
                                                const std::filesystem::path& project,
                                                const CoverArtFiles& files);
// Over a rectangle given in fractions of the image, sampled on a 24 × 24 grid.
std::optional<LuminanceStats> region_luminance_stats(const DecodedArtwork& image, double x, double y,
                                                     double width, double height);

struct CoverPanels {
  model::PanelRect back, spine, front, back_trim, front_trim, spine_safe, barcode;
  bool operator==(const CoverPanels&) const = default;
};
SORVEL_JSON_RECORD(CoverPanels);

struct SpineTextCheck {
  std::string state;
  std::optional<std::uint32_t> min_pages;
  float min_type_pt = 7;
  double safe_width_in = 0;
  bool operator==(const SpineTextCheck&) const = default;
};
SORVEL_JSON_RECORD(SpineTextCheck);

struct SpineLine {
  std::string role;
  bool bold = false;
  float size_pt = 0;
  double center_x_in = 0, start_y_in = 0, length_in = 0;
  bool operator==(const SpineLine&) const = default;
};
SORVEL_JSON_RECORD(SpineLine);

struct PanelArtCheck {
  std::string panel;
  std::string state;
  std::optional<std::uint32_t> width_px, height_px;
  std::optional<double> dpi;
  std::uint32_t needed_width_px = 0, needed_height_px = 0;
  bool operator==(const PanelArtCheck&) const = default;
};
SORVEL_JSON_RECORD(PanelArtCheck);

struct BarcodeAreaCheck {
  std::string state;
  double width_in = 2, height_in = 1.2;
  bool operator==(const BarcodeAreaCheck&) const = default;
};
SORVEL_JSON_RECORD(BarcodeAreaCheck);

struct CoverWrapChecklist {
  std::string channel, binding, paper;
  std::uint32_t page_count = 0, spine_page_count = 0;
  double spine_in = 0, spine_span_in = 0, width_in = 0, height_in = 0, trim_width_in = 0, trim_height_in = 0,
         allowance_in = 0;
  CoverPanels panels;
  SpineTextCheck spine_text;
  std::vector<SpineLine> spine_lines;
  std::vector<PanelArtCheck> art;
  BarcodeAreaCheck barcode;
  bool allowances_verified = true;
  std::vector<std::string> findings;
  bool ok = true;
  bool operator==(const CoverWrapChecklist&) const = default;
};
SORVEL_JSON_RECORD(CoverWrapChecklist);

// The spine's title and author lines as the wrap sets them in the book's fonts; none when the
// geometry has no spine text.
std::vector<SpineLine> typeset_spine_lines(const model::Book& book, const std::filesystem::path& project,
                                           const CoverWrapLayout& layout);

// Never fails: every problem is a state or a finding.
CoverWrapChecklist cover_wrap_checklist_for(const model::Book& book, const std::filesystem::path& project,
                                            std::uint32_t page_count);
CoverWrapChecklist cover_wrap_checklist_for(const model::Book& book, const std::filesystem::path& project,
                                            std::uint32_t page_count, const CoverArtFiles& files);
// `panel` is "front cover", "back cover" or "spine".
PanelArtCheck check_panel_art(const CoverWrapLayout& layout, const model::Book& book,
                              const std::filesystem::path& project, std::string_view panel);
PanelArtCheck check_panel_art(const CoverWrapLayout& layout, const model::Book& book,
                              const std::filesystem::path& project, std::string_view panel,
                              const CoverArtFiles& files);

std::string cover_wrap_checklist_to_json(const CoverWrapChecklist& checklist);

}  // namespace sorvel::domain
