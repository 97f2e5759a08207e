/*
 * Recognises PNG, JPEG, WebP and GIF by their first bytes, decodes them to RGBA and writes RGBA
 * pictures as PNG. The decoders compare the size in the header with the limits before they
 * allocate pixels, and report failure as an empty result. Re-encoding chains the size reader, the
 * decoder and the encoder, and turns their failures into error names. Pictures embedded in an SVG
 * go through that same chain while a shared budget adds up their decoded bytes.
 */
#include "src/domain/layout/pictures/raster/raster_codec.hpp"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "src/domain/layout/pictures/raster/cmyk_pixels.hpp"

namespace sorvel::domain {

namespace {

// The caller makes sure that four bytes exist from this position. Each goes through an unsigned
// byte first, since a signed char of 0x80 or more would spread its sign over the higher bits.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

bool size_allowed(PixelSize size, const RasterLimits& limits = {}) {
  // The product is taken in 64 bits: 65536 × 65536 would come out as 0 in 32 bits and pass the
  // pixel limit.
  return size.width > 0 && size.height > 0 && size.width <= limits.max_side &&
         size.height <= limits.max_side && std::uint64_t{size.width} * size.height <= limits.max_pixels;
}

// JPEG: errors jump back out of the library instead of ending the process.
struct JpegError {
  // Must stay the first member, because jpeg_fail casts the library's pointer to the manager back
  // to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
// The library requires that its error handler does not return, so this jumps to the setjmp in
// decode_jpeg.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Drops warnings and traces, which the library would otherwise print. A picture that merely causes
// warnings is still decoded.
void jpeg_quiet(j_common_ptr, int) {}

// Serves two callers. With header_only it stores the size and returns an empty picture as a sign
// of success; otherwise it checks the limits and decodes.
std::optional<RgbaPicture> decode_jpeg(std::string_view bytes, bool header_only, PixelSize* size,
                                       const RasterLimits& limits = {}) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_fail;
  error.manager.emit_message = jpeg_quiet;
  // Declared ahead of setjmp, so that a jump back does not pass over its destructor.
  RgbaPicture picture;
  // Gives 0 when first run and 1 when jpeg_fail jumps here. It has to come before the first
  // library call, as any of them may fail.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  // The memory manager exists only once jpeg_create_decompress has run, and the limit has to be in
  // place before decoding asks for buffers.
  info.mem->max_memory_to_use = static_cast<long>(limits.max_memory);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  if (size) *size = {info.image_width, info.image_height};
  // Tested before jpeg_start_decompress, which allocates the working buffers.
  if (header_only || !size_allowed({info.image_width, info.image_height}, limits)) {
    jpeg_destroy_decompress(&info);
    return header_only ? std::optional<RgbaPicture>(RgbaPicture{}) : std::nullopt;
  }
  const bool ink = jpeg_stores_ink(info.jpeg_color_space);
  // The library turns YCCK into CMYK but neither of them into RGB, so ink is fetched as it is and
  // converted row by row. The other colour spaces come out as RGBA with an opaque alpha.
  info.out_color_space = ink ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.pixels.resize(std::size_t{picture.width} * picture.height * 4);
  while (info.output_scanline < info.output_height) {
    // Ink and RGBA both take four bytes a pixel, so a row is read straight into its final place
    // and converted there. The row's address must be taken before the read, which advances
    // output_scanline.
    JSAMPROW row = &picture.pixels[std::size_t{info.output_scanline} * picture.width * 4];
    jpeg_read_scanlines(&info, &row, 1);
    if (ink) ink_row_to_rgb(row, picture.width, info.saw_Adobe_marker, row, 4);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

std::optional<RgbaPicture> decode_png(std::string_view bytes, const RasterLimits& limits) {
  png_image image;
  // The simplified libpng interface expects a zeroed struct with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!size_allowed({image.width, image.height}, limits)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Set before the buffer is made, since PNG_IMAGE_SIZE works from the format: here 4 bytes a
  // pixel.
  image.format = PNG_FORMAT_RGBA;
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;  // 16 bits with no gamma chunk are sRGB, not linear light
  RgbaPicture picture{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means rows without padding. A successful read releases the library's state
  // itself, so the last return needs no png_image_free.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::optional<RgbaPicture> decode_webp(std::string_view bytes, const RasterLimits& limits) {
  int width = 0, height = 0;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Reads the header alone, so an oversized picture is turned away before its pixels are
  // allocated.
  if (!WebPGetInfo(data, bytes.size(), &width, &height)) return std::nullopt;
  if (!size_allowed({std::uint32_t(width), std::uint32_t(height)}, limits)) return std::nullopt;
  RgbaPicture picture{std::uint32_t(width), std::uint32_t(height), {}};
  picture.pixels.resize(std::size_t(width) * height * 4);
  if (!WebPDecodeRGBAInto(data, bytes.size(), picture.pixels.data(), picture.pixels.size(), width * 4))
    return std::nullopt;
  return picture;
}

struct GifSource {
  std::string_view bytes;
  // Never passes bytes.size(), which keeps the subtraction in gif_read from wrapping.
  std::size_t at = 0;
};
// Gives what is left when fewer bytes remain than were asked for, and 0 at the end. The library
// takes a short count as a read error, so a truncated file fails.
int gif_read(GifFileType* gif, GifByteType* out, int wanted) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(std::size_t(wanted), source->bytes.size() - source->at);
  std::memcpy(out, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

// The first frame only, read line by line onto the canvas: the frames after it are never read,
// so a file of many large frames costs no more than its canvas.
std::optional<RgbaPicture> decode_gif(std::string_view bytes, const RasterLimits& limits) {
  GifSource source{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, gif_read, &error);
  if (gif == nullptr) return std::nullopt;
  // Closes the file on every return below. The guard is declared after the source, so it runs
  // while the source still exists.
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> guard(gif, [](GifFileType* g) {
    int e = 0;
    DGifCloseFile(g, &e);
  });
  // This is the canvas, which sets the size of the result; the frame may be smaller or lie partly
  // outside it.
  const PixelSize size{std::uint32_t(gif->SWidth), std::uint32_t(gif->SHeight)};
  if (!size_allowed(size, limits)) return std::nullopt;
  // −1 matches no colour index, so without a control block no colour is transparent.
  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return std::nullopt;
    // The file ended before any frame.
    if (type == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return std::nullopt;
      // The graphics control block before the frame names its transparent colour.
      GraphicsControlBlock control;
      // The block's first byte is its length and the data follows, hence block[0] and block + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
      // All sub-blocks of an extension have to be read before the next record can be asked for.
      while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return std::nullopt;
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif) != GIF_OK) return std::nullopt;
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return std::nullopt;
  // The frame's own colour table takes precedence over the file's.
  const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (colours == nullptr) return std::nullopt;
  // Starts fully transparent, and pixels outside the frame or in the transparent colour stay so.
  RgbaPicture picture{size.width, size.height,
                      std::vector<std::uint8_t>(std::size_t{size.width} * size.height * 4, 0)};
  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  // An interlaced frame comes in four passes: every 8th row from 0, from 4, every 4th from 2,
  // every 2nd from 1.
  constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // For an interlaced frame 10 rows high the passes visit 0 and 8, then 4, then 2 and 6, then 1,
    // 3, 5, 7 and 9: each row once.
    for (int y = d.Interlace ? kStart[pass] : 0; y < d.Height; y += d.Interlace ? kStep[pass] : 1) {
      // Lines can only be decoded in sequence, so one that falls outside the canvas is still read
      // and then discarded.
      if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return std::nullopt;
      const int py = d.Top + y;
      if (py < 0 || py >= gif->SHeight) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int px = d.Left + x;
        if (px < 0 || px >= gif->SWidth) continue;
        const int index = line[static_cast<std::size_t>(x)];
        // An index past the end of the table has no colour and is left transparent.
        if (index == transparent || index >= colours->ColorCount) continue;
        std::uint8_t* out = &picture.pixels[(std::size_t(py) * size.width + px) * 4];
        out[0] = colours->Colors[index].Red;
        out[1] = colours->Colors[index].Green;
        out[2] = colours->Colors[index].Blue;
        out[3] = 255;
      }
    }
  }
  return picture;
}

}  // namespace

std::optional<RasterFormat> detect_raster_format(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return RasterFormat::png;
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return RasterFormat::jpeg;
  // Bytes 4 to 7 hold the RIFF size, which varies, so they are passed over.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return RasterFormat::webp;
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return RasterFormat::gif;
  return std::nullopt;
}

// Applies no limits, so a caller has to check the size it gets. The whole file is not validated: a
// PNG with a good header and damaged pixels still has a size here.
std::optional<PixelSize> raster_pixel_size(std::string_view b) {
  auto format = detect_raster_format(b);
  if (!format) return std::nullopt;
  switch (*format) {
    case RasterFormat::png:
      if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
      return PixelSize{be32(b, 16), be32(b, 20)};
    case RasterFormat::gif:
      if (b.size() < 10) return std::nullopt;
      // GIF stores its numbers with the low byte first: 0x40 0x01 is 64 + 256 = 320.
      return PixelSize{std::uint32_t(std::uint8_t(b[6]) | std::uint8_t(b[7]) << 8),
                       std::uint32_t(std::uint8_t(b[8]) | std::uint8_t(b[9]) << 8)};
    case RasterFormat::webp: {
      int w = 0, h = 0;
      if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(b.data()), b.size(), &w, &h))
        return std::nullopt;
      return PixelSize{std::uint32_t(w), std::uint32_t(h)};
    }
    case RasterFormat::jpeg: {
      PixelSize size;
      if (!decode_jpeg(b, true, &size)) return std::nullopt;
      return size;
    }
  }
  return std::nullopt;
}

std::optional<RgbaPicture> decode_raster_rgba(std::string_view bytes, const RasterLimits& limits) {
  // Comes before the format test, so an overlong input costs nothing more.
  if (bytes.size() > limits.max_bytes) return std::nullopt;
  auto format = detect_raster_format(bytes);
  if (!format) return std::nullopt;
  switch (*format) {
    case RasterFormat::png:
      return decode_png(bytes, limits);
    case RasterFormat::jpeg:
      return decode_jpeg(bytes, false, nullptr, limits);
    case RasterFormat::webp:
      return decode_webp(bytes, limits);
    case RasterFormat::gif:
      return decode_gif(bytes, limits);
  }
  return std::nullopt;
}

std::optional<bool> png_alpha_below_full(std::string_view bytes, const RasterLimits& limits) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // Has to be read before the format is overwritten with the one wanted for output.
  const bool has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;  // a palette's tRNS sets it too
  if (!size_allowed({image.width, image.height}, limits)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Grey and alpha at 16 bits: an 8-bit alpha is widened exactly (255 becomes 65535), and the
  // linear conversion of the grey leaves the alpha as stored.
  image.format = PNG_FORMAT_LINEAR_Y_ALPHA;
  // PNG_IMAGE_SIZE counts bytes, so it is divided by the sample size; each pixel has two samples.
  std::vector<png_uint_16> samples(PNG_IMAGE_SIZE(image) / sizeof(png_uint_16));
  if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Answered only after the pixels were read, so a damaged file without alpha gives nothing rather
  // than false.
  if (!has_alpha) return false;
  // Grey and alpha alternate, which puts the alpha at the odd indexes.
  for (std::size_t i = 1; i < samples.size(); i += 2)
    if (samples[i] < 65535) return true;
  return false;
}

// Goes by the declared format and looks at no pixels: a palette counts as colour even if all its
// entries are grey.
std::optional<PngChannels> png_channels(std::string_view bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Needed because no finishing read follows that would release the library's state.
  png_image_free(&image);
  if (colour) return alpha ? PngChannels::rgba : PngChannels::rgb;
  return alpha ? PngChannels::grey_alpha : PngChannels::grey;
}

// A picture with a zero side, or with fewer than width × height × 4 bytes, is refused. The grey
// layouts take the red sample as the grey, so they suit pictures whose three colours are equal.
std::optional<std::string> encode_png(const RgbaPicture& picture, PngChannels channels) {
  const std::size_t count = std::size_t{picture.width} * picture.height;
  if (picture.width == 0 || picture.height == 0 || picture.pixels.size() < count * 4) return std::nullopt;
  const bool colour = channels == PngChannels::rgb || channels == PngChannels::rgba;
  const bool alpha = channels == PngChannels::grey_alpha || channels == PngChannels::rgba;
  // RGBA is written as it stands; any other layout from its own samples.
  std::vector<std::uint8_t> samples;
  if (channels != PngChannels::rgba) {
    samples.reserve(count * ((colour ? 3 : 1) + (alpha ? 1 : 0)));
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = &picture.pixels[i * 4];
      if (colour)
        samples.insert(samples.end(), p, p + 3);
      else
        samples.push_back(p[0]);
      if (alpha) samples.push_back(p[3]);
    }
  }
  const std::uint8_t* data = channels == PngChannels::rgba ? picture.pixels.data() : samples.data();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
  // Compressed once into a buffer of half the samples' size; only a picture that compresses
  // worse is compressed again, into the size the first attempt asked for.
  const std::size_t samples_size = count * ((colour ? 3 : 1) + (alpha ? 1 : 0));
  // A 100 × 100 RGBA picture has 40,000 bytes of samples and starts with a buffer of 24,096. The
  // fixed part leaves room for the headers of tiny pictures.
  std::string out(samples_size / 2 + 4096, '\0');
  png_alloc_size_t size = out.size();
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, data, 0, nullptr)) {
    // When the buffer was too small the library reports the size it needed. A size that would have
    // fitted means another failure, which a second attempt would not cure.
    if (size <= out.size()) return std::nullopt;
    out.assign(size, '\0');
    png_image_free(&image);
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = (colour ? PNG_FORMAT_FLAG_COLOR : 0) | (alpha ? PNG_FORMAT_FLAG_ALPHA : 0);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, data, 0, nullptr)) return std::nullopt;
  }
  // Cuts off the unused end of the buffer, since size now holds the bytes written.
  out.resize(size);
  return out;
}

Result<std::uint64_t> check_image_size(double width, double height) {
  // Written as a negated test so that NaN, which fails every comparison, is refused too.
  // Multiplying as doubles cannot wrap, whatever integers the caller converted.
  if (!(width >= 1 && height >= 1 && width <= max_picture_side && height <= max_picture_side) ||
      width * height > static_cast<double>(max_picture_pixels))
    return make_error("imageTooLarge");
  return static_cast<std::uint64_t>(width * height);
}

// The checks run from cheap to costly. The size is read separately before decoding because the
// decoder's empty result would not tell a picture that is too large from one that cannot be read.
std::variant<ReencodedPicture, std::string> reencode_raster_as_png(std::string_view bytes) {
  if (bytes.size() > max_picture_bytes) return std::string("imageTooLarge");
  auto size = raster_pixel_size(bytes);
  if (!size) return std::string("imageUnsupported");
  if (auto pixels = check_image_size(size->width, size->height); !pixels) return std::string(pixels.error());
  auto picture = decode_raster_rgba(bytes);
  if (!picture) return std::string("imageUnsupported");
  auto png = encode_png(*picture);
  if (!png) return std::string("imageUnsupported");
  // The PNG can be larger than its source, as a JPEG re-encoded without loss often is, so the byte
  // limit is applied again.
  if (png->size() > max_picture_bytes) return std::string("imageTooLarge");
  return ReencodedPicture{std::move(*png), std::uint64_t{picture->width} * picture->height * 4};
}

}  // namespace sorvel::domain

namespace sorvel::domain {

// A refusal is final: once the flag is set, later calls with the same budget return at once.
std::optional<std::string> resolve_svg_data_picture(SvgPictureBudget& budget, std::string_view mime_type,
                                                    std::string_view data) {
  if (budget.refused.load()) return std::nullopt;
  static constexpr std::string_view accepted[] = {"image/png", "image/jpeg", "image/jpg", "image/webp",
                                                  "image/gif"};
  // The declared type is only matched against the list; the decoder is chosen by the bytes
  // themselves.
  if (std::find(std::begin(accepted), std::end(accepted), mime_type) == std::end(accepted)) {
    budget.refused = true;
    return std::nullopt;
  }
  auto made = reencode_raster_as_png(data);
  auto* picture = std::get_if<ReencodedPicture>(&made);
  if (picture == nullptr) {
    budget.refused = true;
    return std::nullopt;
  }
  // fetch_add returns the total before the addition, so the picture's own bytes are added again
  // for the comparison. With 30 counted and 20 new, it gives 30 and the test sees 50.
  if (budget.decoded_bytes.fetch_add(picture->decoded_bytes) + picture->decoded_bytes > max_decode_memory) {
    budget.refused = true;
    return std::nullopt;
  }
  return std::move(picture->png);
}

// The link is never followed; its mere presence marks the budget as refused.
void resolve_svg_linked_picture(SvgPictureBudget& budget, std::string_view) { budget.refused = true; }

}  // namespace sorvel::domain
