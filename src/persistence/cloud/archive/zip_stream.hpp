// A ZIP writer that streams each entry straight into a new file: deflate (level 6) for files,
// stored folder entries, Unix modes in the external attributes, one modification time for all.
// A local header is written first and its checksum and sizes are filled in once the entry's
// data has been written, so no entry is ever held in memory whole. No ZIP64: callers keep
// every size under 4 GiB.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/archive/zip_writer.hpp"
#include "src/persistence/cloud/archive/cloud_entries.hpp"

namespace sorvel::persistence::cloud_archive {

class ZipStream {
 public:
  ZipStream(ArchiveFile file, archive::ZipTime time);
  ~ZipStream();
  ZipStream(const ZipStream&) = delete;
  ZipStream& operator=(const ZipStream&) = delete;

  CloudStatus add_folder(std::string_view path);  // "path/" stored, no data
  CloudStatus begin_file(std::string_view path);
  CloudStatus write(std::string_view bytes);
  CloudStatus end_file();
  // Central directory and end record, then the file is flushed to the device and closed.
  // Answers the archive's length.
  CloudResult<std::uint64_t> finish();

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint32_t mode = 0;
  };
  CloudStatus put(std::string_view bytes);
  CloudStatus local_header(const Entry& entry);
  CloudStatus deflate_out(int flush);

  ArchiveFile file_;
  std::uint16_t dos_time_ = 0;
  std::uint16_t dos_date_ = 0;
  std::uint64_t position_ = 0;
  std::vector<Entry> entries_;
  z_stream zs_{};
  bool zs_ready_ = false;
  bool in_file_ = false;
  std::string out_;
  std::string buffer_;
};

}  // namespace sorvel::persistence::cloud_archive
