/*
 * Turns stored pictures into PNG data URLs and writes the markup that shows them. One function
 * converts a file; the loaded pictures sit in a map sorted by name, and the sprite defines each of
 * them once as a symbol numbered by its place there. The two render functions write only a
 * reference to that number, so the map must hold the same names when the references and the sprite
 * are written.
 */
#include "src/export/world_reader/images/reader_pictures.hpp"

#include <algorithm>

#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/images/picture_conversion.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/assets/reference_models.hpp"

namespace sorvel::exporting::world_reader::art {

// The id follows from position alone: with a.png and c.png loaded, c.png is reader-image-2, and
// loading b.png later would make it 3. A name that is not loaded gets the number after the last,
// which no symbol has, so both renderers look the name up first.
std::string reader_image_id(const ReaderPictures& pictures, std::string_view name) {
  auto at = pictures.loaded.find(name);
  const auto n = std::distance(pictures.loaded.begin(), at) + 1;
  return "reader-image-" + std::to_string(n);
}

std::string render_reader_image(ReaderImageScope& scope, std::string_view name, std::string_view alt) {
  const std::string fallback =
      "<span class=\"unavailable\">" + html_escape(alt.empty() ? scope.unavailable_label : alt) + "</span>";
  if (!persistence::is_safe_reader_image_name(name)) {
    scope.push_issue("unsafeImage", name, false);
    return fallback;
  }
  if (std::find(scope.image_names.begin(), scope.image_names.end(), name) == scope.image_names.end()) {
    scope.push_issue("imageNotSelected", name, false);
    return fallback;
  }
  // Noted before the lookup, so a selected name that has not loaded is recorded too; it then shows
  // the fallback without an issue from here.
  scope.pictures.referenced.emplace(name);
  auto loaded = scope.pictures.loaded.find(name);
  if (loaded == scope.pictures.loaded.end()) return fallback;
  const std::string w = std::to_string(loaded->second.width), h = std::to_string(loaded->second.height);
  // An empty alt hides the picture from assistive technology as decoration, while the fallback for
  // an empty alt still shows the unavailable label.
  const std::string a =
      alt.empty() ? "aria-hidden=\"true\"" : "role=\"img\" aria-label=\"" + html_escape(alt) + "\"";
  return "<svg class=\"reader-image\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" +
         h + "\" viewBox=\"0 0 " + w + " " + h + "\" " + a + "><use href=\"#" +
         reader_image_id(scope.pictures, name) + "\" width=\"" + w + "\" height=\"" + h + "\"/></svg>";
}

std::string render_placed_picture(const ReaderPictures& pictures, std::string_view name, double x, double y,
                                  double width, double height, std::string_view fit) {
  auto loaded = pictures.loaded.find(name);
  if (loaded == pictures.loaded.end()) return {};
  // A nested viewport clips the picture to its rectangle and nothing else of the drawing.
  const std::string w = std::to_string(loaded->second.width), h = std::to_string(loaded->second.height);
  // The viewBox is the picture's own pixel size, so the fit does the scaling: a 200 by 100 picture
  // in a 50 by 50 rectangle is drawn 50 by 25 and centred with "meet", and fills the square with
  // its sides cut off with "slice".
  return "<svg x=\"" + art::number(x) + "\" y=\"" + art::number(y) + "\" width=\"" + art::number(width) +
         "\" height=\"" + art::number(height) + "\" viewBox=\"0 0 " + w + " " + h +
         "\" preserveAspectRatio=\"xMidYMid " + std::string(fit) + "\" overflow=\"hidden\"><use href=\"#" +
         reader_image_id(pictures, name) + "\" width=\"" + w + "\" height=\"" + h + "\"/></svg>";
}

std::string render_reader_asset_sprite(const ReaderPictures& pictures) {
  if (pictures.loaded.empty()) return {};
  std::string out =
      "<svg id=\"reader-assets\" xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\" "
      "aria-hidden=\"true\" "
      "focusable=\"false\"><defs>";
  std::size_t n = 0;
  for (const auto& [name, picture] : pictures.loaded) {
    const std::string w = std::to_string(picture.width), h = std::to_string(picture.height);
    out += "<symbol id=\"reader-image-" + std::to_string(++n) + "\" viewBox=\"0 0 " + w + " " + h +
           "\"><image width=\"" + w + "\" height=\"" + h + "\" href=\"" + picture.data_url + "\"/></symbol>";
  }
  return out + "</defs></svg>";
}

Result<ReaderImageFile> load_reader_image(const std::filesystem::path& world_file, std::string_view name) {
  if (!persistence::is_safe_reader_image_name(name)) return make_error("unsafeImage");
  // Resolved as the owner "world", then opened with O_NOFOLLOW and judged on the open descriptor
  // (a folder, or a file over the limit or swapped for a link, answers "imageTooLarge").
  auto bytes = persistence::read_world_picture_bytes(world_file, name);
  if (!bytes) return std::move(bytes).take_error();
  auto png = read_image_or_svg(*bytes);
  if (!png) return std::move(png).take_error();
  // Measured on the converted PNG, because the stored file may have been an SVG.
  const auto size = domain::raster_pixel_size(*png);
  if (!size) return make_error("imageUnsupported");
  return ReaderImageFile{"data:image/png;base64," + base64_encode(*png),
                         persistence::content_hash_hex(*bytes), size->width, size->height};
}

}  // namespace sorvel::exporting::world_reader::art
