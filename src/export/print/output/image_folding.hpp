// Folding of duplicate pictures in a saved PDF: image objects equal in every drawing property
// and in their data are kept once and every page points at the one kept.
#pragma once

#include <string>

namespace sorvel::print {

// The image objects of a saved document written as the file keeps them: twins folded into one
// and the document saved again; the input unchanged when nothing folds or anything fails (the
// save wrote every picture's dictionary already). A quick scan of the /Length texts of image
// streams skips parsing when no two could match.
std::string write_pdf_image_xobjects(std::string bytes);

}  // namespace sorvel::print
