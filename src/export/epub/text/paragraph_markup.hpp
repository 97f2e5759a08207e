// A paragraph of a chapter document: its direction, keep and spacing fragments, the
// first-paragraph class and the drop capital.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/text/style_attributes.hpp"

namespace sorvel::exporting {

// The runs with every hyphenation exception word of the book kept whole. `prefix` (letters a
// drop capital took) counts for matching only; it is not written.
std::string xhtml_runs_with_exceptions(const std::vector<model::TextRun>& runs, std::string_view prefix,
                                       MarkupContext& context);

// The size of a drop capital fitted to a paragraph too short for the profile's line count
// (` style="…"`), or empty when the style sheet's drop-cap rule applies.
std::string drop_cap_fit_style(const model::StyleProfile* style, std::string_view plain_text);

// `first` is the first-paragraph flag; `drop_cap` marks the paragraph chosen for the chapter's
// drop capital.
std::string paragraph_xhtml(const model::Paragraph& paragraph, MarkupContext& context, bool first, bool drop_cap);

}  // namespace sorvel::exporting
