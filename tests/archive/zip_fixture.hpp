// Builds small ZIP packages in memory for tests, including the malformed and hostile kinds a
// real writer would never produce (lying sizes, link entries, names that climb out).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel::archive::testing {

// One file to be packed. The defaults describe an ordinary deflated file, so a test names just the
// fields it wants to differ.
struct FixtureEntry {
  std::string name;
  std::string content;
  bool deflate = true;
  std::uint16_t flags = 0;
  // The high byte is the host system, 3 for Unix, and the low byte the version, 20 for 2.0. The
  // host decides whether unix_mode has a meaning.
  std::uint16_t made_by = 0x0314;  // Unix host
  std::uint32_t unix_mode = 0100644;
  // When set, the directory claims this uncompressed size instead of the real one.
  std::int64_t declared_size = -1;
  // Flips the lowest bit of the checksum in both headers and leaves the data as it is.
  bool corrupt_crc = false;
};

// ZIP numbers are little-endian: 0x04034b50 through put32 becomes the bytes 50 4b 03 04, which
// begin with "PK".
inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

inline std::string raw_deflate(const std::string& data) {
  z_stream s{};
  // Negative window bits give a bare deflate stream without zlib's header and checksum, as ZIP
  // entries store it.
  deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // deflateBound makes room for the worst case, so a single deflate call with Z_FINISH can
  // complete the stream.
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

inline std::string make_zip(const std::vector<FixtureEntry>& entries) {
  std::string body, directory;
  for (const auto& e : entries) {
    const std::string packed = e.deflate ? raw_deflate(e.content) : e.content;
    // The checksum covers the unpacked content, whichever way the entry is stored.
    std::uint32_t crc = crc32_z(0, reinterpret_cast<const Bytef*>(e.content.data()), e.content.size());
    if (e.corrupt_crc) crc ^= 1;
    const std::uint32_t size =
        e.declared_size >= 0 ? static_cast<std::uint32_t>(e.declared_size) : static_cast<std::uint32_t>(e.content.size());
    // Must be taken before the local header is appended, since the directory points at the start
    // of that header.
    const std::uint32_t offset = static_cast<std::uint32_t>(body.size());
    put32(body, 0x04034b50);
    put16(body, 20);
    put16(body, e.flags);
    put16(body, e.deflate ? 8 : 0);
    put32(body, 0);
    put32(body, crc);
    put32(body, static_cast<std::uint32_t>(packed.size()));
    put32(body, size);
    put16(body, static_cast<std::uint32_t>(e.name.size()));
    put16(body, 0);
    body += e.name;
    body += packed;

    put32(directory, 0x02014b50);
    put16(directory, e.made_by);
    put16(directory, 20);
    put16(directory, e.flags);
    put16(directory, e.deflate ? 8 : 0);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(packed.size()));
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(e.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    // The upper half of the external attributes holds the Unix mode, file type included: 0120777
    // marks a symbolic link.
    put32(directory, e.unix_mode << 16);
    put32(directory, offset);
    directory += e.name;
  }
  std::string out = body + directory;
  const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
  if (count > 0xffff) {  // the ZIP64 end records carry the real count
    const std::uint32_t end64_offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x06064b50);
    // The pairs write 64-bit numbers, low half first. 44 is the length of the rest of this record:
    // 56 bytes less the 12 of signature and size.
    put32(out, 44), put32(out, 0);
    put16(out, 45), put16(out, 45);
    put32(out, 0), put32(out, 0);
    put32(out, count), put32(out, 0);
    put32(out, count), put32(out, 0);
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, 0);
    put32(out, static_cast<std::uint32_t>(body.size())), put32(out, 0);
    // The locator tells a reader, coming from the end of the file, where the ZIP64 record starts.
    put32(out, 0x07064b50);
    put32(out, 0);
    put32(out, end64_offset), put32(out, 0);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // 0xffff sends the reader to the ZIP64 record for the real count, as with 100,001 entries.
  put16(out, count > 0xffff ? 0xffff : count);
  put16(out, count > 0xffff ? 0xffff : count);
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, static_cast<std::uint32_t>(body.size()));
  put16(out, 0);
  return out;
}

}  // namespace sorvel::archive::testing
