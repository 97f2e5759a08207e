#include "pdfwriter/fonts/cff_charset.hpp"

#include <cstdint>
#include <optional>

#include "pdfwriter/fonts/font_tables.hpp"

namespace sorvel::pdfwriter {

namespace {

// Bounds-checked reads of the CFF table; any read past the end marks the reader damaged.
class CffReader {
 public:
  explicit CffReader(std::string_view bytes) : bytes_(bytes) {}

  bool damaged() const { return damaged_; }
  std::size_t size() const { return bytes_.size(); }

  std::uint32_t unsigned_at(std::size_t at, unsigned width) {
    if (width == 0 || width > 4 || at > bytes_.size() || bytes_.size() - at < width) {
      damaged_ = true;
      return 0;
    }
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return value;
  }

  // An INDEX at the offset: where its first element's data starts, its element count and
  // where the INDEX ends.
  struct Index {
    std::uint32_t count = 0;
    std::size_t first_start = 0, first_end = 0, end = 0;
  };
  Index index_at(std::size_t at) {
    Index index;
    index.count = unsigned_at(at, 2);
    if (index.count == 0) {
      index.end = at + 2;
      return index;
    }
    unsigned off_size = unsigned_at(at + 2, 1);
    std::size_t offsets = at + 3;
    std::size_t data = offsets + (index.count + 1) * std::size_t{off_size} - 1;
    index.first_start = data + unsigned_at(offsets, off_size);
    index.first_end = data + unsigned_at(offsets + off_size, off_size);
    index.end = data + unsigned_at(offsets + index.count * std::size_t{off_size}, off_size);
    if (index.first_end < index.first_start || index.end > bytes_.size()) damaged_ = true;
    return index;
  }

 private:
  std::string_view bytes_;
  bool damaged_ = false;
};

struct TopDict {
  bool cid_keyed = false;
  std::optional<std::size_t> charset, char_strings;
};

// Only the integer operands matter here: ROS (12 30), charset (15) and CharStrings (17).
TopDict read_top_dict(std::string_view dict) {
  TopDict top;
  std::int64_t last = 0;
  for (std::size_t i = 0; i < dict.size();) {
    unsigned b = static_cast<unsigned char>(dict[i]);
    auto byte = [&](std::size_t k) { return k < dict.size() ? static_cast<unsigned char>(dict[k]) : 0u; };
    if (b >= 32 && b <= 246) {
      last = static_cast<std::int64_t>(b) - 139;
      i += 1;
    } else if (b >= 247 && b <= 250) {
      last = (static_cast<std::int64_t>(b) - 247) * 256 + byte(i + 1) + 108;
      i += 2;
    } else if (b >= 251 && b <= 254) {
      last = -(static_cast<std::int64_t>(b) - 251) * 256 - byte(i + 1) - 108;
      i += 2;
    } else if (b == 28) {
      last = static_cast<std::int16_t>((byte(i + 1) << 8) | byte(i + 2));
      i += 3;
    } else if (b == 29) {
      last = static_cast<std::int32_t>((byte(i + 1) << 24) | (byte(i + 2) << 16) | (byte(i + 3) << 8) |
                                       byte(i + 4));
      i += 5;
    } else if (b == 30) {
      // A real number: nibbles up to the end nibble 0xf.
      ++i;
      while (i < dict.size() && (byte(i) & 0x0F) != 0x0F && (byte(i) >> 4) != 0x0F) ++i;
      ++i;
    } else if (b == 12) {
      if (byte(i + 1) == 30) top.cid_keyed = true;
      i += 2;
    } else {
      if (b == 15) top.charset = static_cast<std::size_t>(last);
      if (b == 17) top.char_strings = static_cast<std::size_t>(last);
      i += 1;
    }
  }
  return top;
}

// CIDs of glyphs 1 to count - 1 (glyph 0 is always CID 0) in charset formats 0, 1 and 2.
// Returns whether glyph g has CID g throughout and how many bytes the charset takes.
struct CharsetShape {
  bool identity = true;
  std::size_t size = 0;
};

CharsetShape read_charset(CffReader& cff, std::size_t at, std::uint32_t glyphs) {
  CharsetShape shape;
  unsigned format = cff.unsigned_at(at, 1);
  std::size_t cursor = at + 1;
  std::uint32_t glyph = 1;
  if (format == 0) {
    for (; glyph < glyphs && !cff.damaged(); ++glyph, cursor += 2) {
      shape.identity = shape.identity && cff.unsigned_at(cursor, 2) == glyph;
    }
  } else if (format == 1 || format == 2) {
    unsigned left_width = format == 1 ? 1 : 2;
    while (glyph < glyphs && !cff.damaged()) {
      std::uint32_t first = cff.unsigned_at(cursor, 2);
      std::uint32_t left = cff.unsigned_at(cursor + 2, left_width);
      shape.identity = shape.identity && first == glyph;
      glyph += left + 1;
      cursor += 2 + left_width;
    }
  } else {
    shape.identity = false;
    cursor = cff.size() + 1;  // unknown format: nothing can be rewritten
  }
  shape.size = cursor - at;
  return shape;
}

}  // namespace

PdfResult<std::string> with_identity_cid_charset(std::string font) {
  std::string_view table = font_table(font, "CFF ");
  if (table.empty()) return font;
  CffReader cff(table);
  std::size_t header_size = cff.unsigned_at(2, 1);
  auto names = cff.index_at(header_size);
  auto top_index = cff.index_at(names.end);
  if (cff.damaged() || top_index.count == 0) return PdfError("The font's CFF outlines are damaged.");
  TopDict top =
      read_top_dict(table.substr(top_index.first_start, top_index.first_end - top_index.first_start));
  if (!top.cid_keyed) return font;
  if (!top.charset || !top.char_strings || *top.charset < 3) {
    return PdfError("The font's CID-keyed outlines have no charset.");
  }
  std::uint32_t glyphs = cff.index_at(*top.char_strings).count;
  CharsetShape shape = read_charset(cff, *top.charset, glyphs);
  if (cff.damaged() || *top.charset + shape.size > table.size()) {
    return PdfError("The font's CFF charset is damaged.");
  }
  if (shape.identity || glyphs < 2) return font;

  // Format 2 with one range (5 bytes) fits wherever a charset of another form stood, except
  // a single format 1 range (4 bytes); format 0 is rewritten in its own size.
  std::string rewritten(table);
  std::size_t at = *top.charset;
  unsigned format = static_cast<unsigned char>(rewritten[at]);
  if (format == 0) {
    for (std::uint32_t g = 1; g < glyphs; ++g) {
      rewritten[at + 1 + (g - 1) * 2] = static_cast<char>(g >> 8);
      rewritten[at + 2 + (g - 1) * 2] = static_cast<char>(g & 0xFF);
    }
  } else if (shape.size >= 5 && glyphs - 2 <= 0xFFFF) {
    const char range[5] = {2, 0, 1, static_cast<char>((glyphs - 2) >> 8),
                           static_cast<char>((glyphs - 2) & 0xFF)};
    rewritten.replace(at, 5, range, 5);
  } else {
    return PdfError("The font's CID numbering cannot be embedded by glyph id.");
  }
  return replace_font_table(font, "CFF ", rewritten);
}

}  // namespace sorvel::pdfwriter
