// The brief PDF: a short structured document from the front end (a title, the book and its
// author, sections of labelled values with notes, a footer) laid out plainly on A4 pages in
// the two Work Sans faces the program carries.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/style/export_options.hpp"
#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/pdf/emission.hpp"

namespace sorvel::domain {

// The words of the text re-flowed into lines of at most `width` characters; a longer word
// stands alone; a text without words gives one empty line.
std::vector<std::string> wrap_brief_text(std::string_view text, std::size_t width);

// Where the next line goes: the page's layer and the height in millimetres from its foot.
struct BriefCursor {
  pdfwriter::PdfLayerRef layer;
  float y = 277;
};

// Moves the cursor down by `mm`; below 25.4 mm the next line starts at the top of a new A4 page.
Result<void> advance_brief_cursor(BriefCursor& cursor, pdfwriter::PdfDocument& document, float mm);

// One face embedded in the document and its metrics read, for drawing.
Result<fonts::FacePtr> embed_brief_font(fonts::DocumentFonts& document, const fonts::FontBytes& bytes);

// The PDF's bytes, produced by this build of the program ("Sorvel" and its version).
Result<std::string> render_brief_pdf(const model::BriefPdfPayload& brief);

// The brief laid out and written to `output`; answers the path as text.
Result<std::string> write_brief_pdf(const std::filesystem::path& output, const model::BriefPdfPayload& brief);

}  // namespace sorvel::domain
