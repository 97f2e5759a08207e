#include "src/domain/style/block_rules.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/style/page_design.hpp"
#include "src/domain/style/typography.hpp"

namespace sorvel::domain {

namespace {

std::optional<std::string> text_of(const model::OptionalText& text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

std::string format_number_for_script(std::uint32_t number, const std::optional<std::string>& script) {
  const std::string decimal = std::to_string(number);
  return script == std::optional<std::string>("bengali") ? to_bengali_digits(decimal) : decimal;
}

std::optional<std::string_view> heading_alignment(const model::HeadingStyleRule* rule,
                                                  const model::Heading* heading) {
  if (heading)
    if (auto own = heading_alignment(text_of(heading->text_align))) return own;
  return rule ? heading_alignment(rule->text_align) : std::nullopt;
}

std::optional<std::string_view> image_align_name(const model::ImageNode& image) {
  return heading_alignment(text_of(image.align));
}

std::optional<std::string_view> image_wrap_side(const model::ImageNode& image, bool wrapping_forbidden) {
  if (wrapping_forbidden || !image.width_pct || !std::isfinite(*image.width_pct) || *image.width_pct >= 100)
    return std::nullopt;
  const auto side = heading_alignment(text_of(image.wrap));
  if (!side || std::lround(std::max(double(*image.width_pct), 10.0)) > 50) return std::nullopt;
  return side;
}

std::optional<std::string> image_wrap_class(const model::ImageNode& image, bool wrapping_forbidden) {
  const auto side = image_wrap_side(image, wrapping_forbidden);
  if (!side) return std::nullopt;
  return "image-block--wrap-" + std::string(*side);
}

bool caption_style_not_normal(const model::ImageNode& image) { return image.caption_style != "normal"; }

ImageDisplayKind image_display_kind(const std::optional<std::string>& display_style) {
  if (display_style == "photograph") return ImageDisplayKind::photograph;
  if (display_style == "portrait") return ImageDisplayKind::portrait;
  return ImageDisplayKind::other;
}

std::optional<BackgroundPlacement> opener_background_placement(const model::Chapter& chapter) {
  const auto& placement = chapter.opener_background_placement;
  if (!placement) return std::nullopt;
  const auto value = [](const std::optional<float>& v, float fallback, float low, float high) {
    return std::clamp(v && std::isfinite(*v) ? *v : fallback, low, high);
  };
  const BackgroundPlacement result{value(placement->offset_x_pct, 0, -25, 25),
                                   value(placement->offset_y_pct, 0, -25, 25),
                                   value(placement->scale_pct, 100, 50, 200)};
  if (result.offset_x_pct == 0 && result.offset_y_pct == 0 && result.scale_pct == 100) return std::nullopt;
  return result;
}

}  // namespace sorvel::domain
