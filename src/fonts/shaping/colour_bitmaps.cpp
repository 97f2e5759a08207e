/*
 * Finds the bitmap a font face holds for one glyph, in `sbix` if the face has that table and
 * otherwise in the `CBLC` and `CBDT` pair. Either way it chooses the strike with the most pixels
 * per em, works out the glyph's byte range and fills a ColourBitmap from it. Reads go through
 * Table, whose empty optional says that the bytes are not there, so a truncated table leads to no
 * bitmap.
 */
#include "src/fonts/shaping/colour_bitmaps.hpp"

#include <hb.h>

#include <algorithm>
#include <string>

#include "src/fonts/shaping/emoji.hpp"

namespace sorvel::fonts {

namespace {

// A table of the face, read with bounds checked at every step: an offset past the end reads
// as nothing rather than beyond the table.
class Table {
 public:
  // The blob reference taken here is held until the destructor, because bytes_ only views the
  // blob's data. A face without the table gives an empty view, which present() reports.
  Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
    unsigned size = 0;
    const char* data = hb_blob_get_data(blob_, &size);
    bytes_ = std::string_view(data ? data : "", data ? size : 0);
  }
  ~Table() { hb_blob_destroy(blob_); }
  // A copy would release the same blob reference a second time.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  bool present() const { return !bytes_.empty(); }
  // Subtracting after the first test avoids a sum that could wrap. In a 10 byte table, 4 bytes at
  // 8 fail because only 2 are left.
  bool holds(std::uint64_t at, std::uint64_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
  std::optional<std::uint32_t> u8(std::uint64_t at) const { return read(at, 1); }
  std::optional<std::uint32_t> u16(std::uint64_t at) const { return read(at, 2); }
  std::optional<std::uint32_t> u32(std::uint64_t at) const { return read(at, 4); }
  std::optional<std::string_view> span(std::uint64_t at, std::uint64_t length) const {
    if (!holds(at, length)) return std::nullopt;
    return bytes_.substr(at, length);
  }

 private:
  std::optional<std::uint32_t> read(std::uint64_t at, unsigned length) const {
    if (!holds(at, length)) return std::nullopt;
    std::uint32_t value = 0;
    // Font tables are big-endian: the bytes 01 02 read as 258.
    for (unsigned i = 0; i < length; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
    return value;
  }

  hb_blob_t* blob_;
  std::string_view bytes_;
};

// Reads come back unsigned, so offsets get their sign here: 0xFFFE becomes -2, as does 0xFE in the
// 8-bit form below.
std::int16_t signed16(std::uint32_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }
std::int16_t signed8(std::uint32_t value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value)); }

// Width and height from a PNG's header, which `sbix` does not repeat.
void png_size(std::string_view png, ColourBitmap& bitmap) {
  // The 8 byte signature and 4 byte chunk length put "IHDR" at 12, the width at 16 and the height
  // at 20. Image data of another kind leaves the bitmap's size untouched.
  if (png.size() < 24 || png.substr(12, 4) != "IHDR") return;
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  bitmap.width = static_cast<std::uint16_t>(std::min<std::uint32_t>(be32(16), 0xFFFF));
  bitmap.height = static_cast<std::uint16_t>(std::min<std::uint32_t>(be32(20), 0xFFFF));
}

std::optional<ColourBitmap> from_sbix(const Table& sbix, std::uint16_t glyph, unsigned glyph_count) {
  // The strike's offset array is sized by the glyph count, so a larger id would read image data as
  // offsets.
  if (glyph >= glyph_count) return std::nullopt;
  const auto strikes = sbix.u32(4);
  if (!strikes) return std::nullopt;
  // The best strike for 65,535 pixels per em is the largest; the first of equals.
  std::optional<std::uint32_t> best;
  std::uint32_t best_ppem = 0;
  for (std::uint32_t i = 0; i < *strikes; ++i) {
    // An offset missing from the list itself ends the search, while a strike whose header cannot
    // be read is merely passed over.
    const auto offset = sbix.u32(8 + std::uint64_t{i} * 4);
    if (!offset) return std::nullopt;
    const auto ppem = sbix.u16(*offset);
    if (!ppem) continue;
    if (!best || *ppem > best_ppem) best = *offset, best_ppem = *ppem;
  }
  if (!best) return std::nullopt;
  // Offsets follow the strike's 4 byte header, one more than there are glyphs, so each image ends
  // where the next begins. Glyph 5 uses the entries at 24 and 28.
  const auto start = sbix.u32(*best + 4 + std::uint64_t{glyph} * 4);
  const auto end = sbix.u32(*best + 4 + (std::uint64_t{glyph} + 1) * 4);
  // The 8 bytes are the x and y offsets and the type that precede the image. A glyph without an
  // image has two equal offsets; smaller strikes are not tried for it.
  if (!start || !end || *end < *start + 8) return std::nullopt;  // no image for the glyph here
  const std::uint64_t at = std::uint64_t{*best} + *start;
  const auto x = sbix.u16(at), y = sbix.u16(at + 2), type = sbix.u32(at + 4);
  const auto image = sbix.span(at + 8, *end - *start - 8);
  if (!x || !y || !type || !image) return std::nullopt;
  ColourBitmap bitmap;
  bitmap.image = *image;
  bitmap.x_offset = signed16(*x);
  bitmap.y_offset = signed16(*y);
  bitmap.pixels_per_em = static_cast<std::uint16_t>(best_ppem);
  bitmap.format = *type;
  png_size(*image, bitmap);
  return bitmap;
}

// Where a glyph's data lies, as worked out from the index: locate() fills it and from_cbdt() reads
// the metrics and image by it.
struct Located {
  std::uint32_t image_format = 0;
  std::uint64_t offset = 0, length = 0;  // in CBDT; length 0 when the image gives its own
  bool has_big_metrics = false;
  std::uint64_t big_metrics_at = 0;  // in CBLC, for format 19
};

// The glyph in one strike's index subtables.
std::optional<Located> locate(const Table& cblc, std::uint64_t size_record, std::uint16_t glyph) {
  const auto array = cblc.u32(size_record), count = cblc.u32(size_record + 8);
  if (!array || !count) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Index entries take 8 bytes, and the subtable offset in each counts from the start of this
    // array, not from the table.
    const std::uint64_t entry = std::uint64_t{*array} + std::uint64_t{i} * 8;
    const auto first = cblc.u16(entry), last = cblc.u16(entry + 2), extra = cblc.u32(entry + 4);
    if (!first || !last || !extra) return std::nullopt;
    if (glyph < *first || glyph > *last) continue;
    const std::uint64_t sub = std::uint64_t{*array} + *extra;
    const auto index_format = cblc.u16(sub), image_format = cblc.u16(sub + 2), data = cblc.u32(sub + 4);
    if (!index_format || !image_format || !data) return std::nullopt;
    Located found;
    found.image_format = *image_format;
    // Position within the subtable's range; formats 1, 2 and 3 are indexed by it and not by the
    // glyph id.
    const std::uint32_t k = glyph - *first;
    std::optional<std::uint32_t> from, to;
    switch (*index_format) {
      case 1:
        from = cblc.u32(sub + 8 + std::uint64_t{k} * 4), to = cblc.u32(sub + 8 + (std::uint64_t{k} + 1) * 4);
        break;
      case 3:
        from = cblc.u16(sub + 8 + std::uint64_t{k} * 2), to = cblc.u16(sub + 8 + (std::uint64_t{k} + 1) * 2);
        break;
      case 2: {
        const auto size = cblc.u32(sub + 8);
        if (!size) return std::nullopt;
        // All images have one size and need no offsets: with size 100, the glyph at position 3
        // takes bytes 300 to 400.
        from = *size * k, to = *size * (k + 1);
        found.has_big_metrics = true;
        found.big_metrics_at = sub + 12;
        break;
      }
      case 4: {
        const auto glyphs = cblc.u32(sub + 8);
        if (!glyphs) return std::nullopt;
        // Sparse glyphs as pairs of id and offset. The image ends at the offset of the following
        // pair, which is why pair + 6 is read even for the last glyph.
        for (std::uint32_t g = 0; g < *glyphs && !from; ++g) {
          const std::uint64_t pair = sub + 12 + std::uint64_t{g} * 4;
          if (cblc.u16(pair) != glyph) continue;
          from = cblc.u16(pair + 2), to = cblc.u16(pair + 6);
        }
        break;
      }
      case 5: {
        // One image size again, but for a list of ids from byte 24. The place in the list gives
        // the offset, so the second id listed with size 100 takes bytes 100 to 200.
        const auto size = cblc.u32(sub + 8), glyphs = cblc.u32(sub + 20);
        if (!size || !glyphs) return std::nullopt;
        for (std::uint32_t g = 0; g < *glyphs && !from; ++g)
          if (cblc.u16(sub + 24 + std::uint64_t{g} * 2) == glyph) from = *size * g, to = *size * (g + 1);
        found.has_big_metrics = true;
        found.big_metrics_at = sub + 12;
        break;
      }
      default:
        return std::nullopt;
    }
    // Covers a glyph absent from a sparse list as well as an empty or reversed range, and keeps
    // the length below from wrapping.
    if (!from || !to || *to <= *from) return std::nullopt;
    found.offset = std::uint64_t{*data} + *from;
    found.length = *to - *from;
    return found;
  }
  return std::nullopt;
}

std::optional<ColourBitmap> from_cbdt(const Table& cblc, const Table& cbdt, std::uint16_t glyph) {
  const auto sizes = cblc.u32(4);
  if (!sizes) return std::nullopt;
  std::optional<std::uint64_t> best;
  std::uint32_t best_ppem = 0;
  for (std::uint32_t i = 0; i < *sizes; ++i) {
    const std::uint64_t record = 8 + std::uint64_t{i} * 48;
    const auto start = cblc.u16(record + 40), end = cblc.u16(record + 42), ppem = cblc.u8(record + 45);
    if (!start || !end || !ppem) return std::nullopt;
    // Only strikes whose glyph range takes in this glyph compete, so a smaller strike can win when
    // the largest leaves the glyph out.
    if (glyph < *start || glyph > *end) continue;
    if (!best || *ppem > best_ppem) best = record, best_ppem = *ppem;
  }
  if (!best) return std::nullopt;
  const auto found = locate(cblc, *best, glyph);
  if (!found) return std::nullopt;
  ColourBitmap bitmap;
  bitmap.pixels_per_em = static_cast<std::uint16_t>(best_ppem);
  bitmap.format = found->image_format;
  std::uint64_t at = found->offset;
  // Small and big metrics both begin with height, width, x and y bearing, one byte each, so one
  // reader serves both. The rest, the advances among it, is skipped by the steps of 5 and 8 bytes
  // below.
  const auto metrics = [&](const Table& table, std::uint64_t from) {
    const auto h = table.u8(from), w = table.u8(from + 1), x = table.u8(from + 2), y = table.u8(from + 3);
    if (!h || !w || !x || !y) return false;
    bitmap.height = static_cast<std::uint16_t>(*h);
    bitmap.width = static_cast<std::uint16_t>(*w);
    bitmap.x_offset = signed8(*x);
    bitmap.y_offset = signed8(*y);
    return true;
  };
  switch (found->image_format) {
    case 17:  // small metrics, then the data's length
      if (!metrics(cbdt, at)) return std::nullopt;
      at += 5;
      break;
    case 18:  // big metrics
      if (!metrics(cbdt, at)) return std::nullopt;
      at += 8;
      break;
    case 19:  // metrics in the index subtable
      if (!found->has_big_metrics || !metrics(cblc, found->big_metrics_at)) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  // The image's own length, within the room the index gives the glyph.
  const auto length = cbdt.u32(at);
  // Without this limit a wrong length could take in the next glyph's data. In a 100 byte range
  // with small metrics, 5 bytes of metrics and 4 of length leave at most 91 for the image.
  if (!length || at + 4 + *length > found->offset + found->length) return std::nullopt;
  const auto image = cbdt.span(at + 4, *length);
  if (!image || image->empty()) return std::nullopt;
  bitmap.image = *image;
  return bitmap;
}

}  // namespace

std::optional<ColourBitmap> colour_bitmap_of(hb_face_t* face, std::uint16_t glyph) {
  if (!face) return std::nullopt;
  // A face with `sbix` is answered from it alone: a glyph it lacks gives nothing, even if `CBDT`
  // is there too.
  if (const Table sbix(face, HB_TAG('s', 'b', 'i', 'x')); sbix.present())
    return from_sbix(sbix, glyph, hb_face_get_glyph_count(face));
  // The index and the image data are separate tables, and neither is of use without the other.
  const Table cblc(face, HB_TAG('C', 'B', 'L', 'C')), cbdt(face, HB_TAG('C', 'B', 'D', 'T'));
  if (!cblc.present() || !cbdt.present()) return std::nullopt;
  return from_cbdt(cblc, cbdt, glyph);
}

std::optional<ColourBitmap> pinned_emoji_raster(std::uint16_t glyph) {
  const FacePtr& face = pinned_emoji_font().face;
  if (!face) return std::nullopt;
  return colour_bitmap_of(face->hb_face(), glyph);
}

}  // namespace sorvel::fonts
