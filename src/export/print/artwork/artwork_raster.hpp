// The print artwork of one page flattened into one RGB picture: every layer whose scope takes
// the page, pictures resampled, adjusted, blurred and laid by their opacity, then their tinted
// fades, over the paper colour. The raster's resolution follows its sharpest picture (96 to 300
// dots per inch) within 40 million pixels; rasters and turned pictures are kept in small caches,
// so that a long book's memory stays flat.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/style/export_settings.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/artwork/artwork_placement.hpp"
#include "src/domain/style/artwork.hpp"

namespace sorvel::print {

class PictureSource;

struct ArtworkRaster {
  pdfwriter::RgbImage pixels;
  double dpi = 0;
  ArtworkRect place;  // on the page, y from the page's bottom edge
};

// The dots per inch of a raster over `box` (millimetres): 96, raised to the sharpest picture
// piece's own, at most 300, and lowered so that the raster stays within 40 million pixels.
double artwork_raster_dpi(const std::vector<ArtworkPlacement>& placements, const ArtworkRect& box);

// Brightness, contrast and saturation on straight RGBA pixels (alpha kept).
void adjust_artwork_pixels(std::vector<std::uint8_t>& rgba, double brightness, double contrast, double saturation);

// A Gaussian blur of standard deviation `sigma` pixels; above 8 it blurs a copy shrunk
// ceil(sigma / 8) times and enlarges it back.
void blur_artwork_pixels(pdfwriter::RgbaImage& picture, double sigma);

// A small cache of the most recently used entries by key.
template <typename Value>
struct RecentCache {
  std::map<std::string, std::pair<Value, std::list<std::string>::iterator>> entries;
  std::list<std::string> ages;  // most recently used first
  const Value* find(const std::string& key);
  void put(const std::string& key, Value value, std::size_t most);
  std::size_t size() const { return entries.size(); }
};

// The artwork's pictures as read and turned, by asset id and turn; kept by the export driver
// across the passes of one export, which draw the same pictures again.
struct ArtworkCache {
  RecentCache<std::shared_ptr<const pdfwriter::RgbaImage>> images;
};

class ArtworkRenderer {
 public:
  static constexpr std::size_t kRastersKept = 4;
  static constexpr std::size_t kImagesKept = 8;

  ArtworkRenderer(std::vector<model::PrintArtworkLayer> layers, PictureSource& pictures,
                  ArtworkPageGeometry page, ArtworkCache& cache);

  bool has_layers() const { return !layers_.empty(); }
  const ArtworkPageGeometry& page_geometry() const { return page_; }

  std::shared_ptr<const pdfwriter::RgbaImage> load_artwork_image(const std::string& asset_id, int quarter_turns,
                                                                 bool flip_horizontal, bool flip_vertical);

  // The page's raster, or none when no layer shows anything on it. Facing-spread layers show
  // the half of the spread the spread mode names, and nothing on a single page; the other
  // layers are laid on the page alone. Kept by the chosen layers, the page side, the spread
  // mode and the paper colour.
  std::shared_ptr<const ArtworkRaster> render_artwork_raster(const domain::ArtworkPageRole& page, SpreadSide spread_mode,
                                                             std::array<std::uint8_t, 3> paper);

  // Whether a facing-spread layer takes the page and shows something: a picture that can be read
  // or a coloured fade.
  bool has_spread_art(const domain::ArtworkPageRole& page);

  std::size_t cached_rasters() const { return rasters_.size(); }

 private:
  std::vector<model::PrintArtworkLayer> layers_;
  PictureSource& pictures_;
  ArtworkPageGeometry page_;
  RecentCache<std::shared_ptr<const ArtworkRaster>> rasters_;
  ArtworkCache* cache_;
};

}  // namespace sorvel::print
