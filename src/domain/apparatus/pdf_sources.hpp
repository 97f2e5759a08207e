// What a PDF the author picks tells about itself: its document information and DOI, and its page
// design. Both readers take bytes (the caller bounds them) and never fail.
#pragma once

#include <string_view>

#include "model/apparatus/apparatus.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::domain::apparatus {

inline constexpr std::size_t kPdfMetadataPrefix = 4'194'304;
inline constexpr std::size_t kPdfMeasurePrefix = 8'388'608;

// Title, Author, Subject and CreationDate of the information dictionary (literal or hex strings;
// UTF-16 with its byte-order mark and PDFDocEncoding both become UTF-8), and a DOI: the value of a
// "doi" or "DOI" key, else a "10.nnnn/…" found in the first 600,000 bytes.
model::PdfSourceMetadata read_pdf_metadata(std::string_view bytes);

// The first /MediaBox gives the trim size (exact); the text placed on the first page that shows
// text gives type size, leading and the top, bottom and left margins and the paragraph indent
// (measured); the measure and the right margin are inferred from a symmetric text block.
model::PageMeasurement measure_pdf_bytes(std::string_view bytes);

}  // namespace sorvel::domain::apparatus
