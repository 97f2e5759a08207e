// The page decoration's flat background colour: chosen as each page opens (with the ink that
// reads on it), painted with that ink behind everything else as the page is finished.
#pragma once

#include <optional>

#include "model/style/style_profile.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// Chooses the page's colour and the ink for the text on it (the decoration's ink, a light ink on
// a dark page, else the book's own ink). A chapter-scope colour goes only on chapter pages.
void open_page_colour(PdfWriterContext& context, const std::optional<model::PageDecoration>& decoration);

// As the page is finished, under all its content: with a colour, fills the whole page, bleed
// included, with it and then sets the ink; without one, sets the ink unless it is black.
void paint_page_background(PdfWriterContext& context);

}  // namespace sorvel::print
