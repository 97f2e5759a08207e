// What the copyright page carries below its own blocks: the print ISBN line, the verification
// line of the authorship record and its QR code.
#pragma once

#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

void draw_copyright_additions(Composition& composition, bool large_print);

// The QR code as a 19 mm square with its top-left corner at the left margin, `lead_mm` below the
// cursor; starts a new page first when the square does not fit. False when the code cannot be
// built, and then the cursor stays where it was.
bool draw_verification_qr(PdfWriterContext& context, std::string_view address, float lead_mm = 0);

}  // namespace sorvel::print
