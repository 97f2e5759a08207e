/*
 * Draws a QR code with the EPUB's renderer and rewords its errors for this command.
 */
#include "src/commands/print/qr_png.hpp"

#include <algorithm>

#include "src/export/epub/provenance_mark.hpp"

namespace sorvel::commands {

// Sizes below 1 are raised to 1 before the unsigned cast, where -3 would become 4294967293.
Result<std::string> draw_qr_png(std::string_view text, int pixels_per_module) {
  // The EPUB's QR renderer, with the command's own messages.
  auto png =
      exporting::draw_provenance_mark(text, static_cast<std::uint32_t>(std::max(pixels_per_module, 1)));
  if (!png) {
    // This prefix must match the renderer's wording, or a build failure is reported as an encoding
    // one.
    return make_error(png.error().starts_with("The verification QR code could not be built")
                          ? "The address could not be turned into a code."
                          : "The code image could not be encoded.");
  }
  return std::string(png->begin(), png->end());
}

}  // namespace sorvel::commands
