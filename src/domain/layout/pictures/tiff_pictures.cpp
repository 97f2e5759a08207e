/*
 * Recognises TIFF files held in memory, reads their size and decodes them to straight-alpha RGBA
 * through a libtiff loaded at run time. Both reading entry points wrap the bytes in a MemoryFile
 * and open it with open_tiff, and libtiff then reads through the callbacks. decode_tiff checks the
 * pixel count before it allocates pixel buffers, then tries read_ink_tiff; when that returns
 * nothing, the picture goes through libtiff's own RGBA reader. The table of library functions
 * travels in the deleter of the open handle, where the entry points pick it up.
 */
#include "src/domain/layout/pictures/tiff_pictures.hpp"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "src/domain/layout/pictures/cmyk_pixels.hpp"
#include "src/platform/shared_libraries.hpp"

namespace sorvel::domain {

namespace {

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
           function_slot("TIFFReadScanline", l.read_scanline)}))
    return make_error("libtiff could not be loaded");
  // A damaged file is answered in words of our own; the library's go nowhere.
  l.set_error_handler(nullptr);
  l.set_warning_handler(nullptr);
  return {};
}

// constinit has this constant-initialised, so it is ready before any dynamic initialiser of
// another static runs.
constinit platform::LazyLibrary<TiffLibrary> tiff_library{load_tiff_library};

// The bytes as the file libtiff reads: read-only, never mapped.
struct MemoryFile {
  std::string_view bytes;
  std::uint64_t at = 0;
};

tmsize_t read_memory(thandle_t handle, void* buffer, tmsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  // Without the second test the unsigned subtraction below would wrap, as a seek may leave at past
  // the end. With 10 bytes and at 8, a request for 4 copies 2.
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
  // Offsets are unsigned, so a sum that would wrap is refused and at stays where it was.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  file->at = base + offset;
  return file->at;
}

int close_memory(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int map_memory(thandle_t, void**, toff_t*) { return 0; }
void unmap_memory(thandle_t, void*, toff_t) {}

// The closing function lives in the loaded table, so the deleter carries a pointer to it.
struct TiffClose {
  const TiffLibrary* tiff;
  void operator()(TIFF* file) const { tiff->close(file); }
};
using OpenTiff = std::unique_ptr<TIFF, TiffClose>;

// libtiff is given the address of file as its handle, so file must stay in place and outlive the
// result.
Result<OpenTiff> open_tiff(MemoryFile& file) {
  const TiffLibrary* tiff = tiff_library.functions();
  if (!tiff) return make_error("TIFF pictures cannot be read on this system");
  OpenTiff open(tiff->client_open("picture", "rm", &file, read_memory, write_memory, seek_memory,
                                  close_memory, memory_size, map_memory, unmap_memory),
                {tiff});
  if (!open) return make_error("the TIFF file is damaged");
  return open;
}

Result<PixelSize> size_of(const TiffLibrary& tiff, TIFF* file) {
  std::uint32_t width = 0, height = 0;
  if (!tiff.get_field(file, TIFFTAG_IMAGEWIDTH, &width) ||
      !tiff.get_field(file, TIFFTAG_IMAGELENGTH, &height))
    return make_error("the TIFF file is damaged");
  return PixelSize{width, height};
}

// Press artwork in CMYK, 8 or 16 bits a sample, in strips with its inks side by side or in planes
// of their own: libtiff's RGBA reader refuses the 16-bit kind, so these are read a row at a time
// and their inks turned to RGB as a CMYK JPEG's are. Nothing when the picture is of another kind.
std::optional<Result<RgbaPicture>> read_ink_tiff(const TiffLibrary& tiff, TIFF* file, PixelSize size) {
  // Three answers are possible: nothing sends the caller on to the RGBA reader, an error ends the
  // decoding, and a picture is final. The buffers are sized from the file's own numbers, so the
  // pixel count must be bounded beforehand.
  std::uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, inkset = 0;
  if (!tiff.get_field(file, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED)
    return std::nullopt;
  // A missing tag gets the TIFF default here, so a file that names no ink set counts as CMYK.
  tiff.get_field_defaulted(file, TIFFTAG_BITSPERSAMPLE, &bits);
  tiff.get_field_defaulted(file, TIFFTAG_SAMPLESPERPIXEL, &samples);
  tiff.get_field_defaulted(file, TIFFTAG_PLANARCONFIG, &planar);
  tiff.get_field_defaulted(file, TIFFTAG_INKSET, &inkset);
  // More than four samples are allowed; the extra ones are stepped over below.
  if (inkset != INKSET_CMYK || samples < 4 || (bits != 8 && bits != 16) || tiff.is_tiled(file))
    return std::nullopt;
  const bool planes = planar == PLANARCONFIG_SEPARATE;
  const std::uint64_t row_bytes = tiff.scanline_size(file);
  const std::uint64_t bytes_per_sample = bits / 8;
  // 100 pixels of five 16-bit samples need 1000 bytes side by side, or 200 in one plane. A shorter
  // row would let sample read past the end of line.
  const std::uint64_t wanted = std::uint64_t{size.width} * bytes_per_sample * (planes ? 1 : samples);
  if (row_bytes < wanted) return make_error("the TIFF file is damaged");
  std::vector<std::uint8_t> line(row_bytes);
  std::vector<std::uint8_t> inks(std::size_t{size.width} * 4);
  RgbaPicture picture{size.width, size.height,
                      std::vector<std::uint8_t>(std::size_t{size.width} * size.height * 4)};
  // The top byte of a 16-bit sample, which libtiff hands over in the machine's order.
  const auto sample = [&](std::uint64_t index) -> std::uint8_t {
    if (bits == 8) return line[index];
    std::uint16_t value;
    std::memcpy(&value, &line[index * 2], 2);
    return static_cast<std::uint8_t>(value >> 8);
  };
  for (std::uint32_t y = 0; y < size.height; ++y) {
    // In planes, each read brings one ink and fills every fourth byte of inks: pixel 3 of plane 2
    // lands at 14. Side by side, one read has them all, and ink 2 of pixel 3 with five samples is
    // sample 17.
    for (std::uint16_t plane = 0; plane < (planes ? 4 : 1); ++plane) {
      if (tiff.read_scanline(file, line.data(), y, plane) < 0) return make_error("the TIFF file is damaged");
      for (std::uint32_t x = 0; x < size.width; ++x) {
        if (planes)
          inks[std::size_t{x} * 4 + plane] = sample(x);
        else
          for (int ink = 0; ink < 4; ++ink)
            inks[std::size_t{x} * 4 + ink] = sample(std::uint64_t{x} * samples + ink);
      }
    }
    ink_row_to_rgb(inks.data(), size.width, false, picture.pixels.data() + std::size_t{y} * size.width * 4,
                   4);
  }
  return picture;
}

}  // namespace

// "II" and "MM" give the byte order, 42 ("*") the classic format and 43 ("+") BigTIFF. The length
// 4 is spelled out because the literals hold a zero byte, which would otherwise end them.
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
  // Multiplied in 64 bits, as 70'000 × 70'000 does not fit 32.
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if (pixels == 0 || pixels > max_pixels) return make_error("the TIFF picture has too many pixels to print");
  if (auto inks = read_ink_tiff(tiff, open->get(), *size)) return std::move(*inks);
  std::vector<std::uint32_t> raster(pixels);
  // TOPLEFT puts the top row first whatever the file's orientation; the final 1 makes libtiff stop
  // at the first error instead of reading on.
  if (!tiff.read_rgba(open->get(), size->width, size->height, raster.data(), ORIENTATION_TOPLEFT, 1))
    return make_error("the TIFF file is damaged");
  // The library gives premultiplied samples; the pictures of the print are straight alpha.
  RgbaPicture picture{size->width, size->height, std::vector<std::uint8_t>(pixels * 4)};
  std::uint8_t* out = picture.pixels.data();
  for (const std::uint32_t abgr : raster) {
    const std::uint32_t alpha = TIFFGetA(abgr);
    // Alpha 128 and a sample of 64 give (64 * 255 + 64) / 128 = 128, with alpha / 2 added for
    // rounding. Zero alpha would divide by zero, and min holds a sample greater than its alpha at
    // 255.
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
