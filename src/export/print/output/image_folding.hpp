// Folding of duplicate pictures in a saved PDF: image objects equal in every drawing property
// and in their data are kept once and every page points at the one kept.
#pragma once

#include <string>

namespace sorvel::print {

// Image objects equal in their drawing entries, their mask and their data folded into the
// lowest-numbered one, every reference pointed at it and the document saved again; the input
// unchanged when nothing folds or anything fails. A quick scan of the /Length texts of image
// streams skips parsing when no two could match.
std::string deduplicate_pdf_images(std::string bytes);

}  // namespace sorvel::print
