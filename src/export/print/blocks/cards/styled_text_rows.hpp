// Text parts of a styled story block turned into rows: the runs broken at hard line breaks and
// packed word by word into the part's width, over-wide unbroken lines dealt out again, then one
// row per line (or two columns side by side), the part's keep-together groups and its closing
// space. Parallel parts set two runs side by side, line against line.
#pragma once

#include <string_view>
#include <vector>

#include "model/story/parts.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/export/print/blocks/cards/card_rows.hpp"
#include "src/export/print/blocks/cards/styled_measures.hpp"

namespace sorvel::print {

struct StyledRowList {
  std::vector<StyledBlockRow> rows;
  std::vector<KeepTogetherGroup> groups;
  float height() const { return rows_height(rows, 0, rows.size()); }
};

// The lines of each hard line of the runs, greedily packed into `width` (every span of a hard
// line on one line when the width is not positive); a hard line without words gives no line.
std::vector<std::vector<domain::SpanLine>> first_pass_lines(const domain::TextMeasurer& measurer,
                                                            const std::vector<model::TextRun>& runs, float size_pt,
                                                            std::uint8_t face, const domain::TextSlot& slot,
                                                            float width);

// The vertical state a text part reads: the line-height factors and how much room the page has
// left below the rows so far (for the first chunk of two columns).
struct TextRowSetting {
  float line_height_multiplier = 1;
  float leading_scale = 1;
  float room_left = 0;  // cursor − lower limit − 2 × padding − 0.6 × smm − 0.25, before this part
};

// Appends the rows and groups of one text part laid out in its frame; the message gap before it
// included.
void emit_text_part_rows(StyledRowList& out, const domain::TextMeasurer& measurer, std::string_view role,
                         const std::vector<model::TextRun>& runs, const StyledPartFrame& frame,
                         const StyledBlockMeasures& measures, const TextRowSetting& setting);

// Appends a "parallel" part: its first run in the left column, its second in the right, line by
// line, closed by a divider.
void layout_parallel_lanes(StyledRowList& out, const domain::TextMeasurer& measurer,
                           const std::vector<model::TextRun>& lanes, const domain::TextSlot& slot,
                           const StyledBlockMeasures& measures, const TextRowSetting& setting);

}  // namespace sorvel::print
