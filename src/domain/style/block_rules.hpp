// Small readings of the book model that the PDF and EPUB exporters share: numbers in the book's
// digits, a heading's alignment, and how an image block is aligned, wrapped and captioned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::domain {

// The number in decimal digits, Bengali digits when the script is exactly "bengali".
std::string format_number_for_script(std::uint32_t number, const std::optional<std::string>& script);

// The heading's own alignment when it is "left", "center" or "right", else its rule's; else none.
std::optional<std::string_view> heading_alignment(const model::HeadingStyleRule* rule,
                                                  const model::Heading* heading);

// The image's `align` when it is one of the three alignment names.
std::optional<std::string_view> image_align_name(const model::ImageNode& image);

// The side text wraps on: the `wrap` name, unless wrapping is forbidden or the width share is
// absent, not finite, 100 or more, or above 50 once raised to 10 and rounded.
std::optional<std::string_view> image_wrap_side(const model::ImageNode& image, bool wrapping_forbidden);
// "image-block--wrap-<side>" for a wrapping image.
std::optional<std::string> image_wrap_class(const model::ImageNode& image, bool wrapping_forbidden);

// False only for the caption style "normal".
bool caption_style_not_normal(const model::ImageNode& image);

enum class ImageDisplayKind { photograph, portrait, other };
ImageDisplayKind image_display_kind(const std::optional<std::string>& display_style);

// Where a chapter opener's background stands off its centred place: offsets in percent of the
// trim size (-25 to 25, 0 when unset), the scale in percent (50 to 200, 100 when unset). Nothing
// without a placement or for the identity one, so the background is drawn unmoved.
struct BackgroundPlacement {
  float offset_x_pct = 0;
  float offset_y_pct = 0;
  float scale_pct = 100;
};
std::optional<BackgroundPlacement> opener_background_placement(const model::Chapter& chapter);

}  // namespace sorvel::domain
