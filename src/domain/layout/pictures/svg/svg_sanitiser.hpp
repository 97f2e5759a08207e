// SVG pictures the author supplies, rendered to PNG after the document has been rewritten: no
// script, no outside reference (file, URL, style sheet, XInclude) and no DTD reaches the
// renderer, and embedded raster pictures pass through the raster limits as PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"

namespace sorvel::domain {

// PNG bytes with the rendered size (width × height × 4), or "imageUnsupported" (unreadable, or
// refused for what it references) / "imageTooLarge" (input, rendered size, a filter past what the
// renderer draws safely, or PNG past the limits).
std::variant<ReencodedPicture, std::string> sanitize_svg_image(std::string_view bytes);

// What keeps librsvg from being handed a convolution filter of this `order` and `kernelMatrix`
// (it aborts the program on it): sides past 20, or sides and numbers that are not readable, not
// from 1 up, or not exactly their product of numbers.
enum class ConvolutionFault { none, too_large, mismatched };
ConvolutionFault convolution_fault(std::string_view order, std::string_view kernel);
// Whether the document holds a convolution filter whose numbers do not match its order.
bool has_mismatched_convolution(std::string_view bytes);

// Why a document was refused, for words the author can act on.
enum class SvgRefusal {
  unreadable,
  outside,
  too_large,
  compressed,
  costly_filter,
  mismatched_filter,
  too_deep
};
// The rewritten document itself, for a package that carries the drawing as a drawing: only the
// elements of a static drawing and the editors' notes, no script, no event attribute, no
// animation of a link or style, no DTD (a namespace it names through a plain entity written out),
// embedded pictures as PNG and an embedded drawing cleaned the same way, every text kept with
// its blanks; nothing for a document that cannot be read, is past the size limit, or refers to
// anything outside itself (its styles read as CSS reads them).
std::optional<std::string> sanitised_svg_document(std::string_view bytes, SvgRefusal* why = nullptr);
// Whether the bytes are an SVG document, whatever the file's declared type says.
bool svg_document_bytes(std::string_view bytes);

// The same in two steps, for a caller that prices the drawing in between: the document read by
// the renderer, its embedded pictures re-encoded on the way, with the size the renderer gives it.
struct PreparedSvgState;
struct PreparedSvg {
  std::shared_ptr<const PreparedSvgState> state;
  double width = 0;  // at 96 dpi, as the renderer reads it; not yet rounded
  double height = 0;
  std::uint64_t embedded_bytes = 0;  // decoded size of every embedded picture
  double scale = 1.0;                // times the size the drawing gives itself it is drawn at
};
// "imageUnsupported" for a document the renderer cannot read, or one a picture refuses.
std::variant<PreparedSvg, std::string> prepare_svg_drawing(std::string_view bytes);
// A document its caller has judged by rules of its own and made to hold its embedded pictures as
// PNG (`embedded_bytes` their decoded size), read by the renderer as it is.
std::variant<PreparedSvg, std::string> prepare_judged_svg_drawing(std::string text,
                                                                  std::uint64_t embedded_bytes);
// The text the renderer reads.
std::string_view prepared_svg_text(const PreparedSvg& prepared);
// How many documents the renderer has read in this process, each a full parse of its text: the
// print's tests count them to see that one drawing is read once however often it is asked for.
std::uint64_t svg_renderer_loads();
// An embedded "data:" picture address as the address of the PNG it re-encodes to, within the
// budget; nothing (and the budget refused) for any other.
std::optional<std::string> svg_data_picture_as_png(SvgPictureBudget& budget, std::string_view address);
// Drawn at its size, each side rounded to the nearest whole pixel and at least one.
std::variant<ReencodedPicture, std::string> draw_prepared_svg(const PreparedSvg& prepared);

}  // namespace sorvel::domain
