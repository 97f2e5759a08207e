// What the print composition records for the print-risk report while it sets the book: every
// photograph it places, every thin rule it strokes, how each paragraph falls across pages and
// which pages carry art that needs bleed. The composition finds the recorder in its thread's
// slot when it starts; with none installed it records nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::domain {

struct ImagePlacementRecord {
  std::string asset_id;
  double width_mm = 0;
  double height_mm = 0;
  std::uint32_t page = 0;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
};

struct HairlineRecord {
  std::string subject;  // the rule as the author would name it
  double width_pt = 0;
  std::uint32_t page = 0;
};

// A picture the book places whose file could not be read or decoded for print.
struct UnreadablePictureRecord {
  std::string asset_id;
  std::uint32_t page = 0;
  std::string reason;  // why its place prints blank, in the report's words
};

struct ParagraphFragment {
  std::uint32_t lines_here = 0;
  std::uint32_t total_lines = 0;
  std::uint32_t page = 0;
  bool is_first = false;  // holds the paragraph's first line
  bool is_last = false;   // holds its last line
  bool operator==(const ParagraphFragment&) const = default;
};

struct PrintRiskCollector {
  std::vector<ImagePlacementRecord> images;
  std::vector<HairlineRecord> hairlines;
  std::vector<ParagraphFragment> fragments;
  std::vector<std::uint32_t> bleed_pages;
  std::vector<UnreadablePictureRecord> unreadable_pictures;
};

// The hairline subjects the composition records, with their widths; no other rule is reported.
inline constexpr const char* kPhotographEdge = "the photograph's hairline edge";            // 0.4 pt
inline constexpr const char* kBubbleOutline = "a conversation bubble's outline";            // 0.4 pt
inline constexpr const char* kShadowHairline = "the hairline an image's shadow prints as";  // 0.4 pt
inline constexpr const char* kThinBorder = "an image's thin border";                        // 0.75 pt

// A fresh collector in this thread's slot (replacing any there); the caller keeps a reference.
std::shared_ptr<PrintRiskCollector> begin_print_risk_measurement();
void install_print_risk_collector(std::shared_ptr<PrintRiskCollector> collector);
std::shared_ptr<PrintRiskCollector> current_print_risk_collector();
// Empties the slot and hands back what was in it.
std::shared_ptr<PrintRiskCollector> take_print_risk_collector();

void record_image_placement(PrintRiskCollector& collector, ImagePlacementRecord record);
void record_hairline(PrintRiskCollector& collector, std::string subject, double width_pt, std::uint32_t page);
// One record per page the paragraph's lines stand on. `breaks` is its break list: the ascending
// line indexes before which a new page begins (how many of its lines lie before each page's
// end); the paragraph starts on `start_page`. Nothing for a paragraph of no lines.
void record_paragraph_lines(PrintRiskCollector& collector, std::uint32_t start_page,
                            std::uint32_t total_lines, const std::vector<std::uint32_t>& breaks);
void record_bleed_page(PrintRiskCollector& collector, std::uint32_t page);
void record_unreadable_picture(PrintRiskCollector& collector, std::string asset_id, std::uint32_t page,
                               std::string reason);

}  // namespace sorvel::domain
