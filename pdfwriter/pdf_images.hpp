// Pictures: 8-bit RGB image XObjects, with an optional soft mask from an alpha channel.
// Identical pictures placed many times are written once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdfwriter/pdf_document.hpp"

namespace sorvel::pdfwriter {

struct RgbImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
};

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel, straight alpha
};

struct ImageData;

// An image object ready to be placed; cheap to copy.
struct PdfImage {
  std::shared_ptr<const ImageData> data;
  std::uint32_t width() const;
  std::uint32_t height() const;
  bool has_soft_mask() const;
};

PdfResult<PdfImage> image_xobject_from_image(RgbImage image);
// A picture whose alpha is fully opaque gets no soft mask.
PdfResult<PdfImage> image_xobject_with_alpha(const RgbaImage& image);

// Where a picture goes: its lower-left corner in points, scale factors, and the resolution
// that gives its natural size (pixels / dpi inches).
struct ImagePlacement {
  double x_pt = 0, y_pt = 0;
  double scale_x = 1, scale_y = 1;
  double dpi = 300;
};

PdfResult<Done> add_image_to_layer(PdfDocument& document, PdfLayerRef layer, const PdfImage& image,
                                   ImagePlacement placement);

}  // namespace sorvel::pdfwriter
