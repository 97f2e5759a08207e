// A ZIP writer for archives meant to outlive the program: every entry stored (no compression),
// every entry with the ZIP64 extra field in both its headers whatever its size, UTF-8 names
// flagged exactly when they are not ASCII, and the ZIP64 trailer only when the ordinary one
// cannot hold the archive. Entries are streamed through a writer, so no file is held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::exporting {

// MS-DOS time and date of every entry.
struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01 00:00:00
};

// The stamp of an RFC 3339 text in UTC (seconds at most 58); 1980-01-01 00:00:00 when the text
// does not read or its year is outside 1980 to 2107.
DosStamp dos_stamp_of(std::string_view rfc3339);

class Zip64StreamWriter {
 public:
  using Sink = std::function<Result<void>(std::string_view bytes)>;
  Zip64StreamWriter(Sink sink, DosStamp stamp);

  // The size and CRC-32 are known beforehand (the entries are planned first); `write` must then
  // deliver exactly that many bytes before `end_entry`.
  Result<void> begin_entry(std::string_view name, std::uint64_t size, std::uint32_t crc);
  Result<void> write(std::string_view bytes);
  Result<void> end_entry();
  // The central directory and its trailer; then everything buffered goes to the sink.
  Result<void> finish();

 private:
  struct Entry {
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint64_t offset = 0;
  };
  Result<void> put(std::string_view bytes);
  Result<void> flush();

  Sink sink_;
  DosStamp stamp_;
  std::string buffer_;
  std::uint64_t position_ = 0;
  std::uint64_t entry_written_ = 0;
  std::vector<Entry> entries_;
};

// CRC-32 of ZIP, continued over pieces.
std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes);

}  // namespace sorvel::exporting
