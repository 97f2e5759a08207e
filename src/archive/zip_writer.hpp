// The ZIP writer of the e-book and word-processor packages: entries stored or deflated, in the
// order they are added, into one buffer in memory. The output is byte-exact for given inputs and
// time, so a package can be compared and checked entry by entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"

struct libdeflate_compressor;

namespace sorvel::archive {

// A modification time as ZIP stores it (MS-DOS form: two-second steps, years 1980 to 2107).
struct ZipTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The present moment in UTC.
ZipTime zip_time_now();

class ZipWriter {
 public:
  explicit ZipWriter(ZipTime time = {});

  // Adds an entry whose bytes are kept as they are (the EPUB "mimetype" entry).
  Result<void> add_stored(std::string_view name, std::string_view bytes);
  // Adds an entry compressed with raw deflate at the given level, as zlib counts them (-1: its
  // default, 6).
  Result<void> add_deflated(std::string_view name, std::string_view bytes, int level = -1);
  // Adds the entries in their order, each as add_deflated does; they are compressed side by
  // side first, which changes no byte of the archive.
  Result<void> add_all_deflated(const std::vector<std::pair<std::string, std::string_view>>& entries,
                                int level = -1);
  // The two halves of add_all_deflated, for a caller with other work to do meanwhile: the
  // entries compressed side by side (on any thread; each as add_deflated would), then added in
  // their order with what deflate_all gave for them.
  static std::vector<Result<std::string>> deflate_all(
      const std::vector<std::pair<std::string, std::string_view>>& entries, int level = -1);
  Result<void> add_all_packed(const std::vector<std::pair<std::string, std::string_view>>& entries,
                              std::vector<Result<std::string>>& packed);

  // Appends the central directory and its end record and hands the archive over; the writer is
  // empty afterwards.
  std::string finish();

  std::size_t entry_count() const { return entries_.size(); }

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };
  Result<void> add(std::string_view name, std::string_view original, std::string_view stored,
                   std::uint16_t method);

  // One compressor for every entry of a level: making one per entry costs more than compressing
  // a small entry.
  struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const;
  };
  std::unique_ptr<libdeflate_compressor, CompressorFree> compressor_;
  int compressor_level_ = -1;

  std::uint16_t dos_time_ = 0;
  std::uint16_t dos_date_ = 0;
  std::string out_;
  std::vector<Entry> entries_;
};

// A writer of a new archive in memory, its entries dated `time`.
ZipWriter new_zip_writer(ZipTime time = {});
// The archive's bytes, the central directory written.
std::string finish_zip_writer(ZipWriter& writer);

}  // namespace sorvel::archive
