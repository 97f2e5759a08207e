/*
 * Reads an sfnt table directory and rebuilds a font around one changed table. Lookup, replacement
 * and checksum checking all go through read_directory, which returns either every record, in file
 * order and within bounds, or none. Replacement writes a new file from sorted records, computes
 * each table's checksum, and sets the whole-font adjustment last because it depends on all other
 * bytes.
 */
#include "pdfwriter/fonts/font_tables.hpp"

#include <algorithm>
#include <vector>

namespace sorvel::pdfwriter {

namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t record_size = 16;
constexpr std::uint32_t checksum_magic = 0xB1B0AFBA;

// This and read_u16 do no bounds check; the caller must have made sure the bytes are there.
std::uint32_t read_u32(std::string_view s, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) | static_cast<unsigned char>(s[at + 3]);
}

std::uint16_t read_u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) |
                                    static_cast<unsigned char>(s[at + 1]));
}

void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v >> 24);
  s[at + 1] = static_cast<char>(v >> 16);
  s[at + 2] = static_cast<char>(v >> 8);
  s[at + 3] = static_cast<char>(v);
}

void append_u32(std::string& s, std::uint32_t v) {
  s.append(4, '\0');
  put_u32(s, s.size() - 4, v);
}

void append_u16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

// The sum of big-endian 32-bit words, the last one padded with zeros.
std::uint32_t checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) sum += read_u32(bytes, i);
  // The bytes 01 02 03 04 05 sum to 0x01020304 + 0x05000000 = 0x06020304. Overflow wraps modulo
  // 2^32, as the format defines.
  if (i < bytes.size()) {
    char tail[4] = {0, 0, 0, 0};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), tail);
    sum += read_u32(std::string_view(tail, 4), 0);
  }
  return sum;
}

// head.checkSumAdjustment is left out of the head table's own checksum.
std::uint32_t table_checksum(std::string_view tag, std::string_view table) {
  if (tag != "head" || table.size() < 12) return checksum(table);
  std::string copy(table);
  put_u32(copy, 8, 0);
  return checksum(copy);
}

// bytes borrows from the font or from the replacement table, so a record must not outlive either.
struct TableRecord {
  std::string tag;
  std::string_view bytes;
};

// The table records of a single-face font, each within the bytes; empty when the directory is damaged.
std::vector<TableRecord> read_directory(std::string_view font) {
  std::vector<TableRecord> tables;
  if (font.size() < header_size) return tables;
  std::uint16_t count = read_u16(font, 4);
  if (font.size() < header_size + std::size_t{count} * record_size) return {};
  for (std::uint16_t i = 0; i < count; ++i) {
    std::size_t at = header_size + std::size_t{i} * record_size;
    std::uint32_t offset = read_u32(font, at + 8);
    std::uint32_t length = read_u32(font, at + 12);
    // Subtracting after the first test avoids the 32-bit wrap that offset + length could suffer
    // with large values.
    if (offset > font.size() || length > font.size() - offset) return {};
    tables.push_back(TableRecord{std::string(font.substr(at, 4)), font.substr(offset, length)});
  }
  return tables;
}

}  // namespace

std::string_view font_table(std::string_view font, std::string_view tag) {
  for (const auto& table : read_directory(font)) {
    if (table.tag == tag) return table.bytes;
  }
  return {};
}

PdfResult<std::string> replace_font_table(std::string_view font, std::string_view tag,
                                          std::string_view table) {
  if (tag.size() != 4) return PdfError("A font table tag has four characters.");
  if (font.size() >= 4 && font.substr(0, 4) == "ttcf") {
    return PdfError("A table of a font collection cannot be replaced; take the face out first.");
  }
  // These records still view the caller's font and table, so both must stay alive until out has
  // been assembled.
  std::vector<TableRecord> tables = read_directory(font);
  if (tables.empty()) return PdfError("The font's table directory is damaged.");
  auto it = std::find_if(tables.begin(), tables.end(), [&](const TableRecord& t) { return t.tag == tag; });
  if (it != tables.end()) {
    it->bytes = table;
  } else {
    tables.push_back(TableRecord{std::string(tag), table});
  }
  // Readers may search the directory by bisection, so records go in tag order; an added table
  // finds its place here too.
  std::sort(tables.begin(), tables.end(),
            [](const TableRecord& a, const TableRecord& b) { return a.tag < b.tag; });

  std::uint16_t count = static_cast<std::uint16_t>(tables.size());
  std::uint16_t power = 1, log2 = 0;
  // Finds the largest power of two not above the count, for the header's search fields. Ten tables
  // give power 8 and log2 3, so the fields written are 128, 3 and 32.
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  std::string out(font.substr(0, 4));
  append_u16(out, count);
  append_u16(out, static_cast<std::uint16_t>(power * 16));
  append_u16(out, log2);
  append_u16(out, static_cast<std::uint16_t>(count * 16 - power * 16));
  std::size_t offset = header_size + tables.size() * record_size;
  std::size_t head_at = 0;
  for (const auto& t : tables) {
    out += t.tag;
    append_u32(out, table_checksum(t.tag, t.bytes));
    append_u32(out, static_cast<std::uint32_t>(offset));
    append_u32(out, static_cast<std::uint32_t>(t.bytes.size()));
    // Offsets advance by the length rounded up to four, so 10 bytes take 12, while the recorded
    // length stays 10. The data loop below must pad by the same rule and keep the same order, or
    // the offsets would point to the wrong bytes.
    offset += (t.bytes.size() + 3) & ~std::size_t{3};
  }
  for (const auto& t : tables) {
    if (t.tag == "head") head_at = out.size();
    out += t.bytes;
    out.append((4 - t.bytes.size() % 4) % 4, '\0');
  }
  // 0 can mean "no head table" because table data starts after the 12-byte header.
  if (head_at != 0 && font_table(out, "head").size() >= 12) {
    // The field must be zero while the file is summed, since the copied table may carry an old
    // adjustment. The difference then makes the whole file sum to the magic value; head's own
    // checksum stays right because it was computed with this field as zero.
    put_u32(out, head_at + 8, 0);
    put_u32(out, head_at + 8, checksum_magic - checksum(out));
  }
  return out;
}

bool font_checksums_valid(std::string_view font) {
  std::vector<TableRecord> tables = read_directory(font);
  if (tables.empty()) return false;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // Index i matches the directory position because read_directory drops no single record and
    // keeps file order.
    std::uint32_t recorded = read_u32(font, header_size + i * record_size + 4);
    if (recorded != table_checksum(tables[i].tag, tables[i].bytes)) return false;
  }
  std::string_view head = font_table(font, "head");
  // With no head table, or one too short for the adjustment, the table checksums alone decide.
  return head.size() < 12 || checksum(font) == checksum_magic;
}

}  // namespace sorvel::pdfwriter
