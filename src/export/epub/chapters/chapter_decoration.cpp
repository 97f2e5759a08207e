/*
 * Writes the markup for the two pictures of a chapter opening and works out their widths in
 * percent. The opener picture is looked up among ones already composed, by background, art and
 * opacity. The chapter ornament comes from the book's own pictures or from the program's
 * ornaments, and one of the latter that is not yet in the shared list is made and added to it.
 * Either function gives an empty string when there is nothing to show.
 */
#include "src/export/epub/chapters/chapter_decoration.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/pictures/ornament_files.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {

namespace {

// A percentage without decimals, halves to even.
std::string percent(double value) { return std::to_string(static_cast<long long>(std::nearbyint(value))); }

const model::ImageAsset* asset_by_id(const model::Book& book, const std::string& id) {
  for (const model::ImageAsset& asset : book.assets)
    if (asset.id == id) return &asset;
  return nullptr;
}

}  // namespace

std::string opener_decoration_markup(const model::Chapter& chapter, const model::StyleProfile& style,
                                     const std::vector<domain::OpenerImage>& openers) {
  std::optional<std::string> art = chapter.header_image_asset_id;
  // Art placed below the title is no part of the composed opener, so the lookup asks for an opener
  // without art.
  if (chapter.header_image_placement == "below-title") art.reset();
  std::optional<std::string> background;
  double opacity = 1.0;
  const auto& decoration = style.page_decoration;
  // The chapter's own background comes before the style's. With the background disabled, or none
  // set, the opacity stays at 1 and the key below is 1000.
  if (!chapter.opener_background_disabled.value_or(false)) {
    if (chapter.opener_background_asset_id)
      background = chapter.opener_background_asset_id;
    else if (decoration && decoration->background_asset_id)
      background = decoration->background_asset_id;
    if (background)
      opacity = chapter.opener_background_opacity
                    ? *chapter.opener_background_opacity
                    : (decoration && decoration->background_opacity ? *decoration->background_opacity : 0.14);
  }
  // Thousandths as a whole number make the comparison exact: 0.14 becomes 140. The openers must
  // have been composed with the same rounding to be found.
  const auto key = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 1000));
  const auto found = std::find_if(openers.begin(), openers.end(), [&](const domain::OpenerImage& o) {
    return o.background_asset_id == background.value_or("") && o.header_image_asset_id == art &&
           o.opacity_milli == key;
  });
  if (found == openers.end() || found->png.empty()) return "";

  // A picture of 1600 by 800 gives 2 * 4.5 / 28 * 100 = 32.1, written as 32%; without a known size
  // it is 60%.
  double width = found->width_px > 0 && found->height_px > 0
                     ? std::clamp(double(found->width_px) / found->height_px * 4.5 / 28 * 100, 10.0, 70.0)
                     : 60.0;
  // The chapter's own width scales that result and is not a share of the page: 50 turns 60% into
  // 30%. The outer clamp still holds it at 10% or more.
  if (art && chapter.header_image_width_pct && std::isfinite(*chapter.header_image_width_pct) &&
      *chapter.header_image_width_pct != 100)
    width = std::clamp(std::clamp(double(*chapter.header_image_width_pct), 10.0, 100.0) / 100 * width, 10.0, 70.0);
  return "<div class=\"chapter-decoration\"><img class=\"chapter-ornament-img\" src=\"images/" +
         percent_encode_path(found->file_name) + "\" alt=\"\" role=\"presentation\" style=\"width:" + percent(width) +
         "%\"/></div>\n";
}

std::string chapter_ornament_markup(const model::Book& book, const model::Chapter& chapter,
                                    const model::StyleProfile& style, std::vector<domain::EpubPictureFile>& ornaments) {
  if (book.export_settings.epub.chapter_ornament_disabled.value_or(false)) return "";
  const auto ornament = domain::resolve_chapter_ornament(chapter, style);
  if (!ornament) return "";
  std::string src;
  std::optional<std::pair<double, double>> size;
  if (ornament->kind == domain::ChapterOrnament::Kind::asset) {
    const model::ImageAsset* asset = asset_by_id(book, ornament->id);
    if (asset == nullptr) return "";
    src = "images/" + percent_encode_path(asset_file_name(asset->filename));
    if (asset->width_px && asset->height_px) size = {double(*asset->width_px), double(*asset->height_px)};
  } else {
    // The path names the ornament and its ink; none when the program carries no such ornament.
    const std::optional<std::string> href = domain::epub_ornament_href(ornament->id, ornament->colour);
    if (!href) return "";
    const std::string name = href->substr(std::string_view("images/").size());
    // An ornament used by several chapters goes into the shared list once; its name is the key.
    const bool made = std::any_of(ornaments.begin(), ornaments.end(),
                                  [&](const domain::EpubPictureFile& f) { return f.name == name; });
    // A design may tint the ornament in an ink the book's own style does not use: made here.
    if (!made) {
      auto png = domain::ornament_png_bytes(ornament->id, ornament->colour);
      if (!png) return "";
      ornaments.push_back({name, std::move(*png)});
    }
    src = "images/" + percent_encode_path(name);
    if (auto pixels = domain::ornament_pixel_size(ornament->id)) size = {double(pixels->width), double(pixels->height)};
  }
  // Stays empty when no pixel size is known, and the image then carries no width of its own.
  std::string width;
  if (size) {
    const double scale = style.chapter_ornament_scale && std::isfinite(*style.chapter_ornament_scale)
                             ? std::clamp(double(*style.chapter_ornament_scale), 0.5, 2.0)
                             : 1.0;
    // A picture of 400 by 100 gives 4 * 2.4 / 30 * 100 = 32%; a scale of 2 makes it 64%, and the
    // minimum below stops wide ones at 100%.
    const double base =
        size->first > 0 && size->second > 0 ? std::clamp(size->first / size->second * 2.4 / 30 * 100, 8.0, 100.0) : 30.0;
    width = " style=\"width:" + percent(std::min(scale * base, 100.0)) + "%\"";
  }
  return "<div class=\"chapter-ornament\"><img src=\"" + src + "\" alt=\"\" role=\"presentation\" class=\"ornament\"" +
         width + "/></div>\n";
}

}  // namespace sorvel::exporting
