/*
 * Cuts one face out of a TrueType collection and writes it as a font file that stands alone. The
 * big-endian readers take apart the collection header and the chosen face's table directory, with
 * each range checked against the data before it is read. The tables are then copied, in their old
 * order and with their old checksums, behind a new directory whose offsets count from the start of
 * the output.
 */
#include "src/fonts/faces/font_collections.hpp"

#include <cstdint>
#include <vector>

namespace sorvel::fonts {
namespace {

// Neither reader checks bounds, so the caller must first know that the four or two bytes lie
// inside the data.
std::uint32_t read32(std::string_view data, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}
std::uint16_t read16(std::string_view data, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(data[at]) << 8) | static_cast<unsigned char>(data[at + 1]));
}
void put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}
void put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value >> 8);
  out += static_cast<char>(value & 0xFF);
}

struct TableRecord {
  std::uint32_t tag, checksum, offset, length;
};

}  // namespace

std::optional<std::string> extract_collection_face(std::string_view data, unsigned index) {
  if (data.size() < 12 || data.substr(0, 4) != "ttcf") return std::nullopt;
  const std::uint32_t faces = read32(data, 8);
  if (index >= faces || 12 + (std::uint64_t{index} + 1) * 4 > data.size()) return std::nullopt;
  const std::uint64_t directory = read32(data, 12 + std::size_t{index} * 4);
  if (directory + 12 > data.size()) return std::nullopt;
  const std::uint32_t version = read32(data, directory);
  const std::uint16_t count = read16(data, directory + 4);
  if (count == 0 || count > 512 || directory + 12 + std::uint64_t{count} * 16 > data.size()) return std::nullopt;

  std::vector<TableRecord> tables;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t at = directory + 12 + std::size_t{i} * 16;
    TableRecord table{read32(data, at), read32(data, at + 4), read32(data, at + 8), read32(data, at + 12)};
    // Table offsets count from the start of the collection, not from this face's directory. The
    // sum is taken in 64 bits because two 32-bit values could wrap and pass the test.
    if (std::uint64_t{table.offset} + table.length > data.size()) return std::nullopt;
    tables.push_back(table);
  }

  // The directory as a single face has it: search fields from the largest power of two.
  std::uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  std::string out;
  put32(out, version);
  put16(out, count);
  // With 10 tables, power is 8 and log2 is 3, so the three search fields hold 128, 3 and 32.
  put16(out, static_cast<std::uint16_t>(power * 16));
  put16(out, log2);
  put16(out, static_cast<std::uint16_t>(count * 16 - power * 16));
  std::uint64_t offset = 12 + std::uint64_t{count} * 16;
  for (const TableRecord& table : tables) {
    put32(out, table.tag);
    put32(out, table.checksum);
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, table.length);
    // The record keeps the true length while the offset moves on in steps of four: a 10-byte table
    // takes 12. The padding written after each table must match this, or later offsets miss their
    // tables.
    offset += (std::uint64_t{table.length} + 3) & ~std::uint64_t{3};
  }
  if (offset > 0xFFFFFFFFu) return std::nullopt;
  for (const TableRecord& table : tables) {
    out.append(data.substr(table.offset, table.length));
    // The outer remainder gives a length that is already a multiple of four no padding instead of
    // four bytes.
    out.append((4 - table.length % 4) % 4, '\0');
  }
  return out;
}

}  // namespace sorvel::fonts
