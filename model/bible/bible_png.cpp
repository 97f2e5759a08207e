/*
 * Decodes a PNG held in memory with libpng and sorts the outcome into one of four results. The
 * stages run in a fixed order on one read struct: header, comparison with the stated size, row
 * set-up, then the rows themselves. An error inside libpng jumps back to the latest setjmp, whose
 * function must not have returned yet, so each stage sets its own jump point and turns the jump
 * into a plain return value.
 */
#include "model/bible/bible_png.hpp"

#include <png.h>

#include <cstring>
#include <vector>

namespace sorvel::model {
namespace {

// Used twice, as libpng's cap on chunk memory and as the cap on the row buffer, which is allocated
// here and not by libpng.
constexpr png_alloc_size_t kAllocationLimit = 536'870'912;
constexpr png_uint_32 kNoSizeLimit = 0x7fffffff;

struct MemorySource {
  const png_byte* data;
  std::size_t size;
  std::size_t at;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // The subtraction cannot wrap, as `at` never passes `size`. With size 10 and at 8, a request for
  // 3 bytes fails because 3 > 2; png_error does not return, so the copy is not reached.
  if (count > source->size - source->at) png_error(png, "unexpected end of data");
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
}

// libpng reports through these; a failure leaves by the read's jump buffer.
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// One read struct, freed on every way out.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (png) info = png_create_info_struct(png);
  }
  // If the info struct could not be made, null is passed in its place; a null read struct makes
  // the call do nothing.
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
};

// Rows are read one at a time into one buffer: the pixels are only checked, never kept.
bool decode_rows(PngReader& reader, std::vector<png_byte>& row, png_uint_32 height, int passes) {
  // The row buffer belongs to the caller, so a jump back to here skips no destructor.
  if (setjmp(png_jmpbuf(reader.png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(reader.png, row.data(), nullptr);
  }
  png_read_end(reader.png, nullptr);
  return true;
}

bool read_header(PngReader& reader, MemorySource& source) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &source, read_from_memory);
  png_set_user_limits(reader.png, kNoSizeLimit, kNoSizeLimit);
  png_set_chunk_malloc_max(reader.png, kAllocationLimit);
  png_read_info(reader.png, reader.info);
  return true;
}

int prepare_rows(PngReader& reader) {
  // Zero is free to mean failure, since libpng answers 1 pass for a plain picture and 7 for an
  // interlaced one.
  if (setjmp(png_jmpbuf(reader.png))) return 0;
  const int passes = png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);
  return passes;
}

}  // namespace

BiblePngCheck check_bible_png(std::string_view bytes, std::uint32_t width, std::uint32_t height) {
  PngReader reader;
  if (!reader.png || !reader.info) return BiblePngCheck::header_damaged;
  // Declared here and not in read_header, because libpng keeps the pointer and reads through it
  // until the last row.
  MemorySource source{reinterpret_cast<const png_byte*>(bytes.data()), bytes.size(), 0};
  if (!read_header(reader, source)) return BiblePngCheck::header_damaged;
  if (png_get_image_width(reader.png, reader.info) != width ||
      png_get_image_height(reader.png, reader.info) != height) {
    return BiblePngCheck::other_dimensions;
  }
  const int passes = prepare_rows(reader);
  if (passes == 0) return BiblePngCheck::undecodable;
  const png_size_t row_bytes = png_get_rowbytes(reader.png, reader.info);
  if (row_bytes == 0 || row_bytes > kAllocationLimit) return BiblePngCheck::undecodable;
  std::vector<png_byte> row(row_bytes);
  return decode_rows(reader, row, height, passes) ? BiblePngCheck::ok : BiblePngCheck::undecodable;
}

}  // namespace sorvel::model
