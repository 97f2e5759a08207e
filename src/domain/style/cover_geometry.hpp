// The flat sheet of a printed cover (back panel, spine band, front panel and the material beyond
// them) for the two print services and the two bindings. Lengths are inches.
#pragma once

#include <optional>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"
#include "model/feature/publishing/export_reports.hpp"

namespace sorvel::domain {

enum class PrintChannel : std::uint8_t { kdp, ingramspark };

// The area kept clear for the ISBN barcode on the back panel.
struct BarcodeZone {
  double width_in = 2.0;
  double height_in = 1.2;
  double inset_from_spine_in = 0.25;
  double inset_from_foot_in = 0.25;
  bool operator==(const BarcodeZone&) const = default;
};
SORVEL_JSON_RECORD(BarcodeZone);

struct CoverGeometry {
  double width_in = 0;
  double height_in = 0;
  double spine_in = 0;
  double bleed_in = 0.125;
  std::string barcode_note;
  std::string binding;
  std::string channel;
  double outer_allowance_in = 0;
  double panel_width_in = 0;
  double panel_height_in = 0;
  double spine_span_in = 0;
  BarcodeZone barcode;
  std::optional<model::CaseWrapAllowances> case_wrap;  // hardback only
  bool operator==(const CoverGeometry&) const = default;
};
SORVEL_JSON_RECORD(CoverGeometry);

// The sheet for a trim size and spine width, every size used as given: it checks nothing and
// cannot fail (the PDF writer refuses a page size it cannot write).
CoverGeometry cover_geometry(double trim_width_in, double trim_height_in, double spine_in,
                             PrintChannel channel, bool hardback);

// The print settings' words: "ingram" and "ingramspark" are IngramSpark, anything else KDP;
// exactly "hardback" is a hardback.
PrintChannel print_channel_from_word(const std::optional<std::string>& channel);
bool is_hardback_binding(const std::optional<std::string>& binding);

// Appends {"widthIn":2.0,"heightIn":1.2,"insetFromSpineIn":0.25,"insetFromFootIn":0.25}: every
// key, in order. The cover's `barcode` is written by it.
void write_barcode_zone(const BarcodeZone& zone, std::string& out);

}  // namespace sorvel::domain
