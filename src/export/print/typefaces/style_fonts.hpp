// The fonts of a chapter's own style: a chapter whose design or overrides choose other faces is
// set, measured and broken in those faces. One font set is loaded per distinct font
// configuration and kept for the rest of the composition, so chapters sharing a design share it.
#pragma once

#include <optional>
#include <string>

#include "model/style/style_profile.hpp"

namespace sorvel::print {

struct Composition;

// The font families (and the small-capitals tracking the measurer applies) that decide which
// faces a profile loads, as a compact JSON array; equal keys load equal font sets.
std::string font_set_key(const model::StyleProfile& profile);

// Makes the font set of `style` the one text is set, measured and broken in: the book's own when
// the keys are equal, else the set loaded for that key (loaded on first use). It stays in force
// until the next call, so a section's last page is finished in the fonts it was set in. While a
// set other than the book's is in force, paragraphs are not taken from the line-break cache,
// whose lines were broken in the book's faces.
void use_style_fonts(Composition& composition, const model::StyleProfile& style);

// The text guard over every font set kept for chapter styles, in key order: the first report is
// the answer. (The faces a set used are embedded with the document's own when it is saved.)
std::optional<std::string> finish_cached_font_sets(const Composition& composition);

}  // namespace sorvel::print
