#include "src/domain/layout/pictures/raster/tiff_pictures.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "src/domain/layout/pictures/raster/cmyk_pixels.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::domain {

namespace {

constexpr const char* kDamaged = "the TIFF file is damaged";

struct TiffLibrary {
  decltype(&TIFFClientOpen) client_open = nullptr;
  decltype(&TIFFGetField) get_field = nullptr;
  decltype(&TIFFReadRGBAImageOriented) read_rgba = nullptr;
  decltype(&TIFFClose) close = nullptr;
  decltype(&TIFFSetErrorHandler) set_error_handler = nullptr;
  decltype(&TIFFSetWarningHandler) set_warning_handler = nullptr;
  decltype(&TIFFGetFieldDefaulted) get_field_defaulted = nullptr;
  decltype(&TIFFIsTiled) is_tiled = nullptr;
  decltype(&TIFFScanlineSize64) scanline_size = nullptr;
  decltype(&TIFFReadScanline) read_scanline = nullptr;
  decltype(&TIFFTileSize64) tile_size = nullptr;
  decltype(&TIFFTileRowSize64) tile_row_size = nullptr;
  decltype(&TIFFReadTile) read_tile = nullptr;
};

Result<void> load_tiff_library(TiffLibrary& l) {
  using platform::function_slot;
  if (platform::load_functions(
          {"libtiff.so.6", "libtiff.so.5"},
          {function_slot("TIFFClientOpen", l.client_open), function_slot("TIFFGetField", l.get_field),
           function_slot("TIFFReadRGBAImageOriented", l.read_rgba), function_slot("TIFFClose", l.close),
           function_slot("TIFFSetErrorHandler", l.set_error_handler),
           function_slot("TIFFSetWarningHandler", l.set_warning_handler),
           function_slot("TIFFGetFieldDefaulted", l.get_field_defaulted),
           function_slot("TIFFIsTiled", l.is_tiled), function_slot("TIFFScanlineSize64", l.scanline_size),
           function_slot("TIFFReadScanline", l.read_scanline), function_slot("TIFFTileSize64", l.tile_size),
           function_slot("TIFFTileRowSize64", l.tile_row_size), function_slot("TIFFReadTile", l.read_tile)}))
    return make_error("libtiff could not be loaded");
  // A damaged file is answered in words of our own; the library's go nowhere.
  l.set_error_handler(nullptr);
  l.set_warning_handler(nullptr);
  return {};
}

constinit platform::LazyLibrary<TiffLibrary> tiff_library{load_tiff_library};

// The bytes as the file libtiff reads: read-only, never mapped.
struct MemoryFile {
  std::string_view bytes;
  std::uint64_t at = 0;
};

tmsize_t read_memory(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  if (size <= 0 || file->at >= file->bytes.size()) return 0;
  const auto n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->bytes.size() - file->at);
  std::memcpy(buffer, file->bytes.data() + file->at, n);
  file->at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_memory(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_memory(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  file->at = base + offset;
  return file->at;
}

int close_memory(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int map_memory(thandle_t, void**, toff_t*) { return 0; }
void unmap_memory(thandle_t, void*, toff_t) {}

struct TiffClose {
  const TiffLibrary* tiff;
  void operator()(TIFF* file) const { tiff->close(file); }
};
using OpenTiff = std::unique_ptr<TIFF, TiffClose>;

Result<OpenTiff> open_tiff(MemoryFile& file) {
  const TiffLibrary* tiff = tiff_library.functions();
  if (!tiff) return make_error("TIFF pictures cannot be read on this system");
  OpenTiff open(tiff->client_open("picture", "rm", &file, read_memory, write_memory, seek_memory,
                                  close_memory, memory_size, map_memory, unmap_memory),
                {tiff});
  if (!open) return make_error(kDamaged);
  return open;
}

Result<PixelSize> size_of(const TiffLibrary& tiff, TIFF* file) {
  std::uint32_t width = 0, height = 0;
  if (!tiff.get_field(file, TIFFTAG_IMAGEWIDTH, &width) ||
      !tiff.get_field(file, TIFFTAG_IMAGELENGTH, &height))
    return make_error(kDamaged);
  return PixelSize{width, height};
}

// How a CMYK picture's samples are laid out: which sample is its alpha, if any, and whether the
// inks were stored multiplied by it.
struct InkLayout {
  std::uint16_t bits = 8, samples = 4;
  bool planes = false;
  std::optional<std::uint16_t> alpha;
  bool associated = false;

  // The planes read: the four inks, then the alpha; the one plane of samples side by side.
  std::vector<std::uint16_t> planes_read() const {
    if (!planes) return {0};
    std::vector<std::uint16_t> read{0, 1, 2, 3};
    if (alpha) read.push_back(*alpha);
    return read;
  }
  // The bytes of `count` pixels in one plane.
  std::uint64_t row_bytes(std::uint64_t count) const { return count * (bits / 8) * (planes ? 1 : samples); }
};

// The layout of a CMYK picture of 8 or 16 bits a sample; nothing for any other kind. Its alpha is
// the first extra sample declared one; an extra sample of no declared kind (a spot ink) is left out.
std::optional<InkLayout> ink_layout(const TiffLibrary& tiff, TIFF* file) {
  std::uint16_t photometric = 0, planar = 0, inkset = 0, extra_count = 0;
  const std::uint16_t* extra = nullptr;
  if (!tiff.get_field(file, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED)
    return std::nullopt;
  InkLayout layout;
  tiff.get_field_defaulted(file, TIFFTAG_BITSPERSAMPLE, &layout.bits);
  tiff.get_field_defaulted(file, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
  tiff.get_field_defaulted(file, TIFFTAG_PLANARCONFIG, &planar);
  tiff.get_field_defaulted(file, TIFFTAG_INKSET, &inkset);
  if (inkset != INKSET_CMYK || layout.samples < 4 || (layout.bits != 8 && layout.bits != 16))
    return std::nullopt;
  layout.planes = planar == PLANARCONFIG_SEPARATE;
  tiff.get_field_defaulted(file, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  const std::uint16_t first_extra = layout.samples - std::min(extra_count, layout.samples);
  for (std::uint16_t i = 0; extra && i < extra_count && first_extra + i < layout.samples; ++i) {
    if (first_extra + i < 4) continue;  // an ink is never the alpha
    if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
      layout.alpha = static_cast<std::uint16_t>(first_extra + i);
      layout.associated = extra[i] == EXTRASAMPLE_ASSOCALPHA;
      break;
    }
  }
  return layout;
}

// The top byte of sample `index` of a row, which libtiff hands over in the machine's order.
std::uint8_t sample_at(const std::uint8_t* row, std::uint16_t bits, std::uint64_t index) {
  if (bits == 8) return row[index];
  std::uint16_t value;
  std::memcpy(&value, row + index * 2, 2);
  return static_cast<std::uint8_t>(value >> 8);
}

// A CMYK picture's samples gathered in place, each plane read through in order: the four inks
// where its RGBA pixels go, its alpha beside them.
class InkSamples {
 public:
  InkSamples(const InkLayout& layout, RgbaPicture& picture) : layout_(layout), picture_(picture) {
    if (layout.alpha) alpha_.resize(std::size_t{picture.width} * picture.height);
  }

  // `count` pixels from (x, y): the samples of `plane`, or all of them side by side.
  void take(const std::uint8_t* row, std::uint16_t plane, std::uint32_t x, std::uint32_t y,
            std::uint32_t count) {
    const std::size_t at = std::size_t{y} * picture_.width + x;
    std::uint8_t* inks = picture_.pixels.data() + at * 4;
    std::uint8_t* alpha = alpha_.empty() ? nullptr : alpha_.data() + at;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (layout_.planes) {
        const std::uint8_t value = sample_at(row, layout_.bits, i);
        if (plane < 4)
          inks[std::size_t{i} * 4 + plane] = value;
        else
          alpha[i] = value;
        continue;
      }
      const std::uint64_t first = std::uint64_t{i} * layout_.samples;
      for (int ink = 0; ink < 4; ++ink)
        inks[std::size_t{i} * 4 + ink] = sample_at(row, layout_.bits, first + ink);
      if (alpha) alpha[i] = sample_at(row, layout_.bits, first + *layout_.alpha);
    }
  }

  // The inks as RGB, as a CMYK JPEG's are, with the picture's alpha: inks stored multiplied by
  // it are divided by it first, as the RGB pictures' are.
  void finish() {
    const std::size_t count = std::size_t{picture_.width} * picture_.height;
    std::uint8_t* pixels = picture_.pixels.data();
    if (layout_.associated)
      for (std::size_t i = 0; i < count; ++i) {
        const unsigned alpha = alpha_[i];
        if (alpha == 255) continue;
        for (int ink = 0; ink < 4; ++ink) {
          std::uint8_t& value = pixels[i * 4 + ink];
          value =
              static_cast<std::uint8_t>(alpha == 0 ? 0 : std::min(255u, (value * 255u + alpha / 2) / alpha));
        }
      }
    ink_row_to_rgb(pixels, count, false, pixels, 4);
    for (std::size_t i = 0; i < alpha_.size(); ++i) pixels[i * 4 + 3] = alpha_[i];
  }

 private:
  const InkLayout& layout_;
  RgbaPicture& picture_;
  std::vector<std::uint8_t> alpha_;  // empty without one
};

// A picture in strips, read a row at a time.
Result<void> read_ink_strips(const TiffLibrary& tiff, TIFF* file, const InkLayout& layout,
                             InkSamples& samples, PixelSize size) {
  const auto row_bytes = static_cast<std::uint64_t>(tiff.scanline_size(file));
  if (row_bytes < layout.row_bytes(size.width)) return make_error(kDamaged);
  std::vector<std::uint8_t> line(row_bytes);
  for (const std::uint16_t plane : layout.planes_read())
    for (std::uint32_t y = 0; y < size.height; ++y) {
      if (tiff.read_scanline(file, line.data(), y, plane) < 0) return make_error(kDamaged);
      samples.take(line.data(), plane, 0, y, size.width);
    }
  return {};
}

// A picture in tiles, read a tile at a time and cut at the picture's edges.
Result<void> read_ink_tiles(const TiffLibrary& tiff, TIFF* file, const InkLayout& layout, InkSamples& samples,
                            PixelSize size) {
  std::uint32_t across = 0, down = 0;
  if (!tiff.get_field(file, TIFFTAG_TILEWIDTH, &across) || !tiff.get_field(file, TIFFTAG_TILELENGTH, &down) ||
      across == 0 || down == 0)
    return make_error(kDamaged);
  const auto row_bytes = static_cast<std::uint64_t>(tiff.tile_row_size(file));
  const auto tile_bytes = static_cast<std::uint64_t>(tiff.tile_size(file));
  if (row_bytes < layout.row_bytes(across) || tile_bytes / down < row_bytes) return make_error(kDamaged);
  // A tile far larger than its picture is a damaged header, not a size to allocate.
  if (tile_bytes > std::max<std::uint64_t>(layout.row_bytes(size.width) * size.height, 1u << 20) * 4)
    return make_error(kDamaged);
  std::vector<std::uint8_t> tile(tile_bytes);
  for (const std::uint16_t plane : layout.planes_read())
    for (std::uint32_t top = 0; top < size.height; top += down)
      for (std::uint32_t left = 0; left < size.width; left += across) {
        if (tiff.read_tile(file, tile.data(), left, top, 0, plane) < 0) return make_error(kDamaged);
        const std::uint32_t count = std::min(across, size.width - left);
        for (std::uint32_t y = top; y < size.height && y - top < down; ++y)
          samples.take(tile.data() + (y - top) * row_bytes, plane, left, y, count);
      }
  return {};
}

// Press artwork in CMYK, 8 or 16 bits a sample, in strips or tiles, with its inks side by side or
// in planes of their own and perhaps an alpha: libtiff's RGBA reader refuses the 16-bit kind and
// drops the alpha, so these are read here and their inks turned to RGB as a CMYK JPEG's are.
// Nothing when the picture is of another kind.
std::optional<Result<RgbaPicture>> read_ink_tiff(const TiffLibrary& tiff, TIFF* file, PixelSize size) {
  const auto layout = ink_layout(tiff, file);
  if (!layout) return std::nullopt;
  RgbaPicture picture{size.width, size.height,
                      std::vector<std::uint8_t>(std::size_t{size.width} * size.height * 4)};
  InkSamples samples(*layout, picture);
  auto read = tiff.is_tiled(file) ? read_ink_tiles(tiff, file, *layout, samples, size)
                                  : read_ink_strips(tiff, file, *layout, samples, size);
  if (!read) return std::move(read).take_error();
  samples.finish();
  return picture;
}

}  // namespace

bool tiff_bytes(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const std::string_view head = bytes.substr(0, 4);
  return head == std::string_view("II*\0", 4) || head == std::string_view("MM\0*", 4) ||
         head == std::string_view("II+\0", 4) || head == std::string_view("MM\0+", 4);
}

Result<PixelSize> tiff_pixel_size(std::string_view bytes) {
  MemoryFile file{bytes};
  auto open = open_tiff(file);
  if (!open) return std::move(open).take_error();
  return size_of(*open->get_deleter().tiff, open->get());
}

Result<RgbaPicture> decode_tiff(std::string_view bytes, std::uint64_t max_pixels) {
  MemoryFile file{bytes};
  auto open = open_tiff(file);
  if (!open) return std::move(open).take_error();
  const TiffLibrary& tiff = *open->get_deleter().tiff;
  auto size = size_of(tiff, open->get());
  if (!size) return std::move(size).take_error();
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if (pixels == 0 || pixels > max_pixels) return make_error("the TIFF picture has too many pixels to print");
  if (auto inks = read_ink_tiff(tiff, open->get(), *size)) return std::move(*inks);
  std::vector<std::uint32_t> raster(pixels);
  if (!tiff.read_rgba(open->get(), size->width, size->height, raster.data(), ORIENTATION_TOPLEFT, 1))
    return make_error(kDamaged);
  // The library gives premultiplied samples; the pictures of the print are straight alpha.
  RgbaPicture picture{size->width, size->height, std::vector<std::uint8_t>(pixels * 4)};
  std::uint8_t* out = picture.pixels.data();
  for (const std::uint32_t abgr : raster) {
    const std::uint32_t alpha = TIFFGetA(abgr);
    const auto straight = [alpha](std::uint32_t c) {
      return static_cast<std::uint8_t>(alpha == 0 ? 0
                                       : alpha == 255
                                           ? c
                                           : std::min<std::uint32_t>(255, (c * 255 + alpha / 2) / alpha));
    };
    *out++ = straight(TIFFGetR(abgr));
    *out++ = straight(TIFFGetG(abgr));
    *out++ = straight(TIFFGetB(abgr));
    *out++ = static_cast<std::uint8_t>(alpha);
  }
  return picture;
}

}  // namespace sorvel::domain
