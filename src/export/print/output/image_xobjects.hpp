// The saved export's picture objects written afresh: each image dictionary rebuilt from the
// entries that say how it is drawn, and the file saved with a cross-reference stream.
#pragma once

#include <string>

#include "json/result.hpp"

namespace sorvel::print {

// The rewritten bytes, or why they could not be rewritten (the PDF library missing, the bytes
// not a PDF it can read).
Result<std::string> write_pdf_image_xobjects(std::string bytes);

}  // namespace sorvel::print
