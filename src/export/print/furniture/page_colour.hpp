// The page decoration's flat background colour: chosen as each page opens (with the ink that
// reads on it), painted behind everything else as the page is finished.
#pragma once

#include <optional>

#include "model/style/style_profile.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// Sets the page's colour and the text colour on it (the decoration's ink, a light ink on a dark
// page, else the book's own ink). A chapter-scope colour goes only on chapter pages.
void open_page_colour(PdfWriterContext& context, const std::optional<model::PageDecoration>& decoration);

// Fills the whole page, bleed included, with its colour, under all the page's content.
void paint_page_colour(PdfWriterContext& context);

}  // namespace sorvel::print
