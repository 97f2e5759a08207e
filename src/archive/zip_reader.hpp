// Reading ZIP packages (DOCX, ODT, EPUB, book archives) that come from outside.
//
// The reader trusts nothing in the archive. Opening it reads the central directory only and
// refuses, with one sentence naming the entry, a package that:
//   - holds more entries than `ZipLimits::max_entries`;
//   - has an entry whose name climbs out of the package ("../x", "a/../../x"), is absolute
//     ("/etc/x", "\\x", "C:x"), or holds a NUL byte;
//   - has an entry that is a symbolic link (Unix mode in the external attributes);
//   - has a damaged or truncated directory.
// Reading an entry inflates it with zlib under a running cap: the entry's own size, the total
// decompressed so far from this archive, and the ratio of decompressed to compressed bytes.
// A ZIP bomb is therefore refused after at most one cap's worth of output, never after
// filling memory. Checksums are verified.
//
// Entry names are kept as stored (`raw_name`) and decoded (`name`): UTF-8 when the entry's
// general-purpose flag bit 11 is set or the bytes are plain ASCII, code page 437 otherwise.
// An entry that claims UTF-8 but is not valid UTF-8 keeps `name_is_valid` false; `find`
// then refuses every lookup that has to scan names ("ZIP entry name is not valid UTF-8").
//
// Typical use:
//   auto archive = archive::ZipArchive::open_file(path);
//   if (!archive) return archive.error();
//   auto xml = archive->read("word/document.xml");
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::archive {

struct ZipLimits {
  std::uint64_t max_entries = 100'000;
  // A caller that names an over-full directory in its own words sets this; empty keeps the
  // reader's sentence.
  std::string too_many_entries_error;
  // Largest decompressed entry, and largest total decompressed from one archive.
  std::uint64_t max_entry_size = 512ull * 1024 * 1024;
  std::uint64_t max_total_size = 2048ull * 1024 * 1024;
  // Largest ratio of decompressed to compressed bytes, checked once an entry has produced
  // more than `ratio_grace` bytes (small, very repetitive XML parts compress far better).
  // Zero turns the ratio cap off, for a caller whose entries are bounded by their sizes alone.
  std::uint64_t max_ratio = 200;
  std::uint64_t ratio_grace = 1024 * 1024;
  // The largest archive file `open_file` reads.
  std::uint64_t max_archive_size = 4096ull * 1024 * 1024;
  // A caller that checks every entry's name and kind itself, with sentences of its own, turns
  // this off; the entries are then listed as they are, unsafe ones included.
  bool refuse_unsafe_entries = true;
  // A caller that counts an entry's bytes against its declared size itself turns this off: the
  // data is then handed out as it comes (still under the caps) and only its checksum is checked.
  bool exact_sizes = true;
};

struct ZipEntry {
  std::string raw_name;  // the stored bytes of the name
  std::string name;      // decoded to UTF-8 (see above); empty when `name_is_valid` is false
  bool utf8_flag = false;
  bool name_is_valid = true;
  std::uint16_t method = 0;  // 0 stored, 8 deflated; others are refused when read
  std::uint16_t flags = 0;
  std::uint16_t made_by = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;

  bool is_directory() const { return !raw_name.empty() && raw_name.back() == '/'; }
};

// The sentence for an entry the reader refuses to hand out, or nothing for a safe entry.
// Shared with callers that list entries themselves (a preflight that reports every problem).
std::optional<std::string> unsafe_entry_reason(const ZipEntry& entry);

// Code page 437 bytes to UTF-8 (the ZIP format's default for names without the UTF-8 flag).
std::string cp437_to_utf8(std::string_view bytes);

class ZipArchive {
 public:
  // Opens a file the author picked (links followed, regular files only).
  static Result<ZipArchive> open_file(const std::filesystem::path& path, ZipLimits limits = {});
  // Reads the package of a file already opened (for callers that tell a file they cannot open
  // from one that is no package).
  static Result<ZipArchive> from_open_file(persistence::OpenFile file, ZipLimits limits = {});
  // Reads an archive held in memory.
  static Result<ZipArchive> from_bytes(std::string bytes, ZipLimits limits = {});

  ZipArchive(ZipArchive&&) noexcept;
  ZipArchive& operator=(ZipArchive&&) noexcept;
  ~ZipArchive();

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // The index of the entry with this decoded name, compared byte for byte. Looks the name up
  // in the index first; a non-ASCII name not found there (or an indexed entry whose name does
  // not match) is searched entry by entry. Errors: "entry not found in ZIP: NAME", or
  // "ZIP entry name is not valid UTF-8" when the scan meets such a name.
  // (`find_zip_entry`, src/archive/zip_entry_names.hpp.)
  Result<std::size_t> find(std::string_view name) const;

  // The entry the reader's own name index holds under this decoded name, if any.
  std::optional<std::size_t> indexed(std::string_view name) const;

  // Whether the entry can be opened at all: not encrypted, stored or deflated, and its local
  // header where the directory says it is. Reading it may still fail on damaged data.
  Result<void> open_entry(std::size_t index) const;
  // The same without the method test, for a caller that names an unreadable method itself.
  Result<void> open_entry_header(std::size_t index) const;

  // The whole decompressed content of an entry, within the limits.
  Result<std::string> read(std::size_t index);
  // The same content handed to `sink` in pieces of at most 64 KiB, in order, under the same
  // limits and checks; a failure of the sink ends the read with its error. The last pieces
  // arrive before the checksum is compared: a caller that writes them out must drop what it
  // wrote when the read fails.
  using ChunkSink = std::function<Result<void>(std::string_view chunk)>;
  Result<void> read_in_chunks(std::size_t index, const ChunkSink& sink);
  // The same for a caller that counts the pieces against a size of its own, whatever this
  // archive's `exact_sizes`: the data is handed out as it comes (still under the caps) and only
  // its checksum is checked, once the stream has ended.
  Result<void> read_stream_in_chunks(std::size_t index, const ChunkSink& sink);
  Result<std::string> read(std::string_view name);

  // Decompressed bytes handed out so far (counts against `max_total_size`).
  std::uint64_t total_read() const { return total_read_; }

 private:
  struct Source;
  ZipArchive(std::unique_ptr<Source> source, ZipLimits limits);
  Result<void> read_directory();
  Result<void> read_chunks(std::size_t index, const ChunkSink& sink, bool exact_sizes);

  std::unique_ptr<Source> source_;
  ZipLimits limits_;
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
  std::uint64_t total_read_ = 0;
};

}  // namespace sorvel::archive
