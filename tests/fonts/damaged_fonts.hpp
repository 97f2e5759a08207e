// Damaged copies of a sound font file, as a cut download, a failing disk or a crafted file leaves
// them, each with the clause the face check names it by.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sorvel::fonts::test {

struct DamagedFont {
  std::string name;  // a file name for the copy
  std::string bytes;
  std::string reason;  // how the refusal names the damage (the start of it)
};

inline std::string read_font_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace damage {

inline std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline void write_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The directory record of a table (tag, checksum, offset, length), by its tag.
inline std::size_t record_of(const std::string& bytes, const std::string& tag) {
  const std::size_t count =
      (static_cast<unsigned char>(bytes[4]) << 8) | static_cast<unsigned char>(bytes[5]);
  for (std::size_t i = 0; i < count; ++i)
    if (bytes.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
  return std::string::npos;
}

inline std::string with_table_past_end(std::string bytes, const std::string& tag) {
  write_u32(bytes, record_of(bytes, tag) + 8, static_cast<std::uint32_t>(bytes.size() + 16));
  return bytes;
}

inline std::string with_table_cut(std::string bytes, const std::string& tag) {
  const std::size_t record = record_of(bytes, tag);
  write_u32(bytes, record + 12, read_u32(bytes, record + 12) / 10);
  return bytes;
}

// Every seventh byte of the table overwritten: the table still lies in place, its contents are noise.
inline std::string with_table_garbled(std::string bytes, const std::string& tag) {
  const std::size_t record = record_of(bytes, tag);
  const std::size_t offset = read_u32(bytes, record + 8), length = read_u32(bytes, record + 12);
  for (std::size_t i = offset; i < offset + length; i += 7) bytes[i] = '\xff';
  return bytes;
}

}  // namespace damage

// Copies of Noto Sans (Debian's fonts-noto-core), whose tables lie in the recommended order:
// the character map near the start, the glyph outlines in the middle, the layout tables last.
inline std::vector<DamagedFont> damaged_copies(const std::string& sound) {
  using namespace damage;
  return {
      {"Cut-Tenth.ttf", sound.substr(0, sound.size() / 10), "its “glyf” table runs past the end of the file"},
      {"Cut-1kB.ttf", sound.substr(0, 1024), "its “hmtx” table runs past the end of the file"},
      {"Cmap-Past-End.ttf", with_table_past_end(sound, "cmap"),
       "its “cmap” table runs past the end of the file"},
      {"Gsub-Past-End.ttf", with_table_past_end(sound, "GSUB"),
       "its “GSUB” table runs past the end of the file"},
      {"Gpos-Past-End.ttf", with_table_past_end(sound, "GPOS"),
       "its “GPOS” table runs past the end of the file"},
      {"Glyf-Cut.ttf", with_table_cut(sound, "glyf"), "its “glyf” table is cut short"},
      {"Glyf-Garbled.ttf", with_table_garbled(sound, "glyf"), "the glyph of U+"},
      {"Gsub-Garbled.ttf", with_table_garbled(sound, "GSUB"), "its “GSUB” table is damaged"},
  };
}

}  // namespace sorvel::fonts::test
