// A social post's avatar for print: the picture cut round on the card's paper, so that the
// header shows a round portrait without a transparent mask (print pictures carry none).
#pragma once

#include <cstdint>

#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/pictures/opener_pictures.hpp"

namespace sorvel::print {

inline constexpr std::uint32_t kAvatarPixels = 160;

// The picture scaled to cover 160 × 160 pixels and cut from its centre, transparent pixels laid
// on the paper, and everything outside the circle the paper's colour, its edge blended over one
// pixel. A picture without pixels gives an empty picture.
pdfwriter::RgbImage round_avatar(const pdfwriter::RgbaImage& picture, PaperColour paper);

}  // namespace sorvel::print
