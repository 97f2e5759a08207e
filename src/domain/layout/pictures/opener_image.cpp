#include "src/domain/layout/pictures/opener_image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"

namespace sorvel::domain {
namespace {

struct Box {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

const std::uint8_t* pixel(const RgbaPicture& p, std::uint32_t x, std::uint32_t y) {
  return p.pixels.data() + (std::size_t{y} * p.width + x) * 4;
}

RgbaPicture cut(const RgbaPicture& p, Box box) {
  box.x = std::min(box.x, p.width);
  box.y = std::min(box.y, p.height);
  box.width = std::min(box.width, p.width - box.x);
  box.height = std::min(box.height, p.height - box.y);
  RgbaPicture out{box.width, box.height, std::vector<std::uint8_t>(std::size_t{box.width} * box.height * 4)};
  for (std::uint32_t y = 0; y < box.height; ++y)
    std::copy_n(pixel(p, box.x, box.y + y), std::size_t{box.width} * 4,
                out.pixels.data() + std::size_t{y} * box.width * 4);
  return out;
}

template <typename Keep>
std::optional<Box> bounding_box(const RgbaPicture& p, Keep keep) {
  std::uint32_t left = p.width, top = p.height, right = 0, bottom = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      if (keep(pixel(p, x, y))) {
        any = true;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (!any) return std::nullopt;
  return Box{left, top, right - left + 1, bottom - top + 1};
}

std::uint32_t rounded(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(std::lround(value));
}

// Source-over with straight alpha, the art's top-left corner at (left, top) of the background.
void composite_over(RgbaPicture& background, const RgbaPicture& art, std::uint32_t left, std::uint32_t top) {
  for (std::uint32_t y = 0; y < art.height && top + y < background.height; ++y)
    for (std::uint32_t x = 0; x < art.width && left + x < background.width; ++x) {
      const std::uint8_t* s = pixel(art, x, y);
      auto* d = const_cast<std::uint8_t*>(pixel(background, left + x, top + y));
      const double sa = s[3] / 255.0;
      const double da = d[3] / 255.0;
      const double oa = sa + da * (1 - sa);
      for (int c = 0; c < 3; ++c)
        d[c] = oa == 0 ? 0 : static_cast<std::uint8_t>(std::lround((s[c] * sa + d[c] * da * (1 - sa)) / oa));
      d[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
    }
}

}  // namespace

std::optional<RgbaPicture> decode_image_to_rgba(std::string_view bytes) {
  if (auto picture = decode_raster_rgba(bytes)) return picture;
  if (detect_raster_format(bytes)) {
    auto made = reencode_raster_as_png(bytes);
    if (auto* png = std::get_if<ReencodedPicture>(&made)) return decode_raster_rgba(png->png);
    return std::nullopt;
  }
  auto made = sanitize_svg_image(bytes);
  if (auto* png = std::get_if<ReencodedPicture>(&made)) return decode_raster_rgba(png->png);
  return std::nullopt;
}

RgbaPicture crop_opener_background(const RgbaPicture& p, float opacity) {
  const std::uint32_t band = std::min(p.height, std::max<std::uint32_t>(1, rounded(0.22 * p.height)));
  bool band_visible = false;
  for (std::uint32_t y = 0; y < band && !band_visible; ++y)
    for (std::uint32_t x = 0; x < p.width && !band_visible; ++x) band_visible = pixel(p, x, y)[3] != 0;
  Box crop{0, 0, p.width, band_visible ? band : p.height};

  // A scan on near-white paper: cut to the ink on it instead.
  const std::uint8_t* corner = pixel(p, 0, 0);
  if (corner[3] == 255 && corner[0] >= 245 && corner[1] >= 245 && corner[2] >= 245) {
    const auto near_paper = [corner](const std::uint8_t* q) {
      return q[3] == 255 && std::abs(q[0] - corner[0]) <= 3 && std::abs(q[1] - corner[1]) <= 3 &&
             std::abs(q[2] - corner[2]) <= 3;
    };
    bool paper = true;
    for (std::uint32_t y = 0; y < band && paper; ++y)
      for (std::uint32_t x = 0; x < p.width && paper; ++x) paper = near_paper(pixel(p, x, y));
    if (paper)
      if (auto content = bounding_box(p, [&](const std::uint8_t* q) { return q[3] != 0 && !near_paper(q); }))
        crop = *content;
  }

  RgbaPicture out = cut(p, crop);
  const double fade = std::clamp(static_cast<double>(opacity), 0.0, 1.0);
  for (std::size_t i = 3; i < out.pixels.size(); i += 4)
    out.pixels[i] = static_cast<std::uint8_t>(std::clamp(std::lround(out.pixels[i] * fade), 0L, 255L));
  return out;
}

std::optional<RgbaPicture> trim_to_visible(const RgbaPicture& picture) {
  auto box = bounding_box(picture, [](const std::uint8_t* q) { return q[3] != 0; });
  if (!box) return std::nullopt;
  return cut(picture, *box);
}

std::optional<OpenerPicture> compose_opener_image(const std::optional<std::string>& background_bytes,
                                                  const std::optional<std::string>& art_bytes, float opacity) {
  std::optional<RgbaPicture> background;
  if (background_bytes) background = decode_image_to_rgba(*background_bytes);
  if (background && (background->width == 0 || background->height == 0)) background.reset();
  if (background) background = crop_opener_background(*background, opacity);
  std::optional<RgbaPicture> art;
  if (art_bytes) art = decode_image_to_rgba(*art_bytes);

  RgbaPicture combined;
  if (!background && !art) return std::nullopt;
  if (!art) {
    combined = std::move(*background);
  } else if (!background) {
    combined = std::move(*art);
  } else {
    const std::uint32_t allowed = std::max<std::uint32_t>(1, rounded(0.86 * background->width));
    if (art->width > allowed)
      art = resize_lanczos3(*art, allowed,
                            std::max<std::uint32_t>(1, rounded(double(allowed) / art->width * art->height)));
    const std::uint32_t left = art->width < background->width ? (background->width - art->width) / 2 : 0;
    const std::uint32_t top = art->height < background->height ? (background->height - art->height) / 2 : 0;
    composite_over(*background, *art, left, top);
    combined = std::move(*background);
  }

  auto trimmed = trim_to_visible(combined);
  if (!trimmed) return std::nullopt;
  if (trimmed->width > 900)
    trimmed = resize_lanczos3(*trimmed, 900, std::max<std::uint32_t>(1, rounded(900.0 / trimmed->width * trimmed->height)));
  auto png = encode_png(*trimmed);
  if (!png) return std::nullopt;
  return OpenerPicture{std::move(*png), trimmed->width, trimmed->height};
}

}  // namespace sorvel::domain
