/*
 * Turns picture, map, table and verse blocks into XHTML fragments with inline styles. Picture and
 * map blocks look their asset up twice: in the book, which decides whether the block exists and
 * supplies the fallback alt text, and in the packed list, which supplies the file name and pixel
 * size. A block whose picture is known but not packed shrinks to its caption, or to nothing
 * without one. The style helpers return a whole attribute with its leading space, or an empty
 * string, so callers can append them straight inside a tag. Text from the book passes through
 * escape_xhtml before it enters the markup.
 */
#include "src/export/epub/figures/figure_markup.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "model/feature/publishing/export_reports.hpp"
#include "model/story/utf.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/story_blocks/block_fragments.hpp"
#include "src/export/epub/xhtml_text.hpp"

namespace sorvel::exporting {
namespace {

bool has_visible_text(const std::optional<std::string>& text) { return text && !model::utf::is_blank(*text); }

// The first asset with the id wins. The result points into the given vector, so it is valid only
// while that vector is alive and unchanged.
const model::ImageAsset* asset_by_id(const std::vector<model::ImageAsset>& assets, const std::string& id) {
  auto found = std::find_if(assets.begin(), assets.end(), [&](const model::ImageAsset& a) { return a.id == id; });
  return found == assets.end() ? nullptr : &*found;
}

std::string percent(long value) { return " style=\"width:" + std::to_string(value) + "%\""; }

// The share of the width the author asked for, in whole per cent, when below 100.
std::optional<long> width_percent(const model::ImageNode& image) {
  // Missing, NaN and infinite widths count as unset, as does 100 or more. Anything below 10,
  // negatives included, is raised to 10: 4 gives 10, 33.4 gives 33. Rounding comes last, so 99.6
  // still returns 100.
  if (!image.width_pct || !std::isfinite(*image.width_pct) || *image.width_pct >= 100) return std::nullopt;
  return std::lround(std::max(double(*image.width_pct), 10.0));
}


// The side a narrow picture wraps on, outside centred and title layouts. Text flows round a
// picture only on its left or right here; a centred picture stands on its own.
std::optional<std::string> wrap_class(const model::ImageNode& image, bool display_layout) {
  const auto side = domain::image_wrap_side(image, display_layout);
  if (!side || *side == "center") return std::nullopt;
  return domain::image_wrap_class(image, display_layout);
}

// An absent style adds nothing, because an empty optional never equals the literal.
std::string caption_style(const std::optional<std::string>& style) {
  return style == "normal" ? " style=\"font-style: normal;\"" : "";
}


std::string image_src(const model::ImageAsset& asset) {
  return "images/" + percent_encode_path(asset_file_name(asset.filename));
}

// Column widths lie between 0 and 100, so the buffer has ample room.
std::string four_decimals(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

}  // namespace

// Gives nothing for square and landscape pictures or when a side is unknown. A height of 0 is also
// caught here, since no width is below it, so the division that follows never sees a zero.
std::optional<long> portrait_plate_width_pct(const model::ImageAsset& asset) {
  // A portrait picture narrowed until its height is about nine tenths of the text width.
  if (!asset.width_px || !asset.height_px || *asset.width_px == 0 || *asset.width_px >= *asset.height_px)
    return std::nullopt;
  // 600 by 1000 gives 54, and at 54 per cent of the text width the picture is 90 per cent of that
  // width high. The product is taken in 64 bits so that a large width cannot overflow. Integer
  // division can reach 0 for a very thin picture, which the clamp raises to 1.
  const std::uint64_t share = std::uint64_t{*asset.width_px} * 90 / *asset.height_px;
  return std::clamp<long>(static_cast<long>(share), 1, 100);
}

// The author's width can narrow a portrait further but never widen it: with a plate width of 54, a
// request for 40 gives 40 and one for 80 gives 54.
std::optional<long> portrait_image_width_pct(const model::ImageNode& image, const model::ImageAsset& asset) {
  const auto narrow = portrait_plate_width_pct(asset);
  if (!narrow) return std::nullopt;
  return std::min(*narrow, width_percent(image).value_or(100));
}

std::string full_width_image_style() { return " style=\"width:100%;height:auto;\""; }

std::string image_caption(const model::ImageNode& image) {
  if (!has_visible_text(image.caption)) return "";
  const std::string look = domain::caption_style_not_normal(image) ? "" : " style=\"font-style: normal;\"";
  return "<figcaption class=\"image-block__caption\"" + look + ">" + escape_xhtml(*image.caption) + "</figcaption>";
}

std::string map_plate_caption(const model::MapNode& map) {
  if (!has_visible_text(map.caption)) return "";
  return "<figcaption class=\"map-plate__caption\"" + caption_style(map.caption_style) + ">" +
         escape_xhtml(*map.caption) + "</figcaption>";
}

// The block's own text wins over the asset's. Blank text counts as absent at both levels, and the
// empty result still leaves an alt attribute in the markup.
std::string effective_alt_text(const std::optional<std::string>& block_alt, const model::ImageAsset& asset) {
  if (has_visible_text(block_alt)) return *block_alt;
  if (has_visible_text(asset.alt_text)) return *asset.alt_text;
  return "";
}

std::string image_width_style(const model::ImageNode& image) {
  const auto width = width_percent(image);
  return width ? percent(*width) : "";
}

// The spacing declarations end up on the figure element, whichever element carries the width.
std::string image_block_xhtml(const model::ImageNode& image, const model::Book& book,
                              const std::vector<model::ImageAsset>& images, bool display_layout,
                              const std::string& spacing_css) {
  const model::ImageAsset* known = asset_by_id(book.assets, image.asset_id);
  if (!known) return "";
  const model::ImageAsset* packed = asset_by_id(images, image.asset_id);
  const std::string display = image.display_style.value_or("plain");
  const std::string border = image.border_style.value_or("none");
  std::string classes = "image-block image-block--" + display;
  if (border != "none") classes += " image-block--border-" + border;
  // A centred picture needs no class: it is the default.
  if (const auto align = model::image_align_class(image)) classes += " " + *align;

  const bool captioned = has_visible_text(image.caption);
  std::string figure_style, image_style;
  // A wrapped picture puts its width on the figure, since that is the box text flows round; the
  // image inside gets no width of its own. In the other branch the figure keeps the full measure
  // and the image is narrowed.
  if (const auto wrapping = wrap_class(image, display_layout)) {
    classes += " " + *wrapping;
    figure_style = image_width_style(image);
  } else {
    std::optional<long> portrait;
    // Portrait narrowing needs a caption and a known height of at least 400 pixels. A captioned
    // 600 by 1000 picture gets 54 per cent; at 380 pixels high it would keep the author's width.
    if (captioned && packed && packed->height_px && *packed->height_px >= 400)
      portrait = portrait_image_width_pct(image, *packed);
    image_style = portrait ? percent(*portrait) : image_width_style(image);
  }
  figure_style = merge_style_attribute(figure_style, spacing_css);

  const std::string caption = image_caption(image);
  const std::string open = "<figure class=\"" + escape_xhtml(classes) + "\"" + figure_style + ">";
  if (packed)
    return open + "<img src=\"" + image_src(*packed) + "\" alt=\"" + escape_xhtml(effective_alt_text(image.alt_text, *known)) +
           "\"" + image_style + "/>" + caption + "</figure>";
  // Losing the picture must not lose the author's caption, so the figure stays as a frame for it.
  return captioned ? open + caption + "</figure>" : "";
}

// Differs from an image block in taking no author width and no wrapping, and in narrowing a
// captioned portrait of any height. Other maps fill the text width.
std::string map_plate_xhtml(const model::MapNode& map, const model::Book& book,
                            const std::vector<model::ImageAsset>& images) {
  const model::ImageAsset* known = asset_by_id(book.assets, map.asset_id);
  if (!known) return "";
  const model::ImageAsset* packed = asset_by_id(images, map.asset_id);
  const bool captioned = has_visible_text(map.caption);
  const std::string caption = map_plate_caption(map);
  const std::string css_class = map.purpose == "illustration" ? "map-plate map-plate--illustration" : "map-plate";
  if (packed) {
    const auto portrait = captioned ? portrait_plate_width_pct(*packed) : std::nullopt;
    const std::string image_style = portrait ? percent(*portrait) : full_width_image_style();
    return "<figure class=\"" + css_class + "\" style=\"width:100%;\"><img src=\"" + image_src(*packed) +
           "\" alt=\"" + escape_xhtml(effective_alt_text(map.alt_text, *known)) + "\" class=\"map-plate__image\"" +
           image_style + "/>" + caption + "</figure>";
  }
  return captioned ? "<figure class=\"" + css_class + "\">" + caption + "</figure>" : "";
}

// The switch has no default label, so a compiler can warn when a new style is missing here;
// classic and out-of-range values reach the final return.
std::string_view table_style_name(TableStyle style) {
  switch (style) {
    case TableStyle::grid: return "grid";
    case TableStyle::plain: return "plain";
    case TableStyle::boxed: return "boxed";
    case TableStyle::classic: break;
  }
  return "classic";
}

// A missing profile or blank setting returns the untouched default. The comparison is exact after
// trimming: " grid " matches, while "Grid" is kept in `stored` and flagged as unrecognised, with
// the style left at its default.
TableStyleVariant table_style_variant(const model::StyleProfile* profile) {
  TableStyleVariant variant;
  if (!profile || !profile->block_styles || !profile->block_styles->table) return variant;
  const std::string stored(model::utf::trim(*profile->block_styles->table));
  if (stored.empty()) return variant;
  variant.stored = stored;
  for (TableStyle style : {TableStyle::classic, TableStyle::grid, TableStyle::plain, TableStyle::boxed})
    if (stored == table_style_name(style)) {
      variant.style = style;
      variant.name = table_style_name(style);
      variant.is_classic = style == TableStyle::classic;
      variant.index = static_cast<std::uint8_t>(style);
      return variant;
    }
  variant.unrecognised = true;
  return variant;
}

// The widest row sets the column count: two headers over a row of three cells make three columns,
// and shorter rows are filled up with empty cells. With no columns at all the width list stays
// empty, and the cell loops never index it.
std::string table_figure_xhtml(const model::TableBlock& table, const TableStyleVariant& variant) {
  std::size_t columns = table.headers.size();
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  // Half of the width is shared equally, half by the square root of each column's longest text,
  // counted from 12 to 80 characters: short columns weigh alike, one long text cannot take all.
  std::vector<std::string> widths;
  if (columns > 0) {
    std::vector<double> weights(columns);
    double total = 0;
    for (std::size_t i = 0; i < columns; ++i) {
      std::size_t longest = i < table.headers.size() ? model::utf::character_count(table.headers[i]) : 0;
      for (const auto& row : table.rows)
        if (i < row.size()) longest = std::max(longest, model::utf::character_count(row[i]));
      // Two columns with longest texts of 5 and 200 characters count as 12 and 80, with roots of
      // about 3.46 and 8.94. Their widths come to about 38.96 and 61.04 per cent, which add up to
      // 100.
      weights[i] = std::sqrt(double(std::clamp<std::size_t>(longest, 12, 80)));
      total += weights[i];
    }
    for (double weight : weights) widths.push_back(four_decimals(weight * 50 / total + 50.0 / double(columns)));
  }
  const auto width = [&](std::size_t i) { return " style=\"width:" + widths[i] + "%;\""; };

  std::string out = "<figure class=\"table-figure";
  // The class follows the resolved style, not the stored text, so an unrecognised setting never
  // reaches the markup.
  out += variant_class_suffix("table-figure", table_style_name(variant.style), variant.style == TableStyle::classic);
  out += "\"><table role=\"table\">";
  if (!table.headers.empty()) {
    out += "<thead role=\"rowgroup\"><tr role=\"row\">";
    // Columns beyond the last header get a plain cell, so no empty column header is announced.
    for (std::size_t i = 0; i < columns; ++i)
      out += i < table.headers.size()
                 ? "<th role=\"columnheader\" scope=\"col\"" + width(i) + ">" + escape_xhtml(table.headers[i]) + "</th>"
                 : "<td role=\"cell\"" + width(i) + "></td>";
    out += "</tr></thead>";
  }
  out += "<tbody role=\"rowgroup\">";
  for (const auto& row : table.rows) {
    out += "<tr role=\"row\">";
    for (std::size_t i = 0; i < columns; ++i)
      out += "<td role=\"cell\"" + width(i) + ">" + (i < row.size() ? escape_xhtml(row[i]) : "") + "</td>";
    out += "</tr>";
  }
  out += "</tbody></table>";
  if (table.caption) out += "<figcaption>" + escape_xhtml(*table.caption) + "</figcaption>";
  return out + "</figure>";
}

// `line_height` must be a complete CSS declaration without a leading semicolon, because it is
// appended to the style attribute as it stands.
std::string verse_xhtml(const model::VerseBlock& verse, const std::string& line_height, std::string_view variant) {
  std::string body;
  // The last line gets its break too, which puts the attribution on a line of its own.
  for (const std::string& line : verse.lines) body += escape_xhtml(line) + "<br/>";
  // The dash is a numeric reference because XML predefines only five named entities, and the dash
  // is not among them.
  if (verse.attribution) body += "<em class=\"verse-attribution\">&#8212; " + escape_xhtml(*verse.attribution) + "</em>";
  std::string style = "text-align:";
  switch (verse.alignment) {
    case model::TextAlignment::left: style += "left"; break;
    case model::TextAlignment::center: style += "center"; break;
    case model::TextAlignment::right: style += "right"; break;
    case model::TextAlignment::justify: style += "justify"; break;
  }
  if (!line_height.empty()) style += ";" + line_height;
  const std::string suffix = variant_class_suffix("verse", variant, variant == "classic");
  return "<div class=\"verse" + suffix + "\" style=\"" + style + "\">" + body + "</div>";
}

}  // namespace sorvel::exporting
