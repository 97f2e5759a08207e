/*
 * Opens a ZIP package from a file or a buffer, loads its central directory and unpacks single
 * entries under size limits. Both ways in build a `Source` and run `read_directory` before the
 * archive is handed out, so lookups and reads can rely on a filled entry list and name index.
 * Every unpacking call ends in `read_chunks`, which takes sizes, method and checksum from the
 * directory record and uses the local header to find the data. The running total of unpacked bytes
 * is shared by all reads of one archive, so an earlier read leaves less room for a later one.
 */
#include "src/archive/zip_reader.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "json/text.hpp"
#include "json/utf8/utf8.hpp"
#include "src/archive/zip_entry_names.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::archive {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kMaxComment = 0xffff;
constexpr std::size_t kChunk = 64 * 1024;

// ZIP numbers are little-endian: bytes 34 12 give 0x1234. The casts to unsigned char keep bytes
// from 0x80 up from becoming negative. Nothing is bounds-checked here or in the wider forms, so
// the caller must know the bytes are there.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint64_t u64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

std::string in_quotes(std::string_view name) { return "“" + std::string(name) + "”"; }

// The name as it may be shown in a sentence: decoded when possible, else the raw bytes made safe.
std::string shown_name(const ZipEntry& entry) {
  if (entry.name_is_valid) return entry.name;
  std::string shown;
  // Control bytes and bytes from 0x80 up each become a question mark, so the message stays valid
  // UTF-8.
  for (unsigned char c : entry.raw_name) shown += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
  return shown;
}

// Rounds down: a limit of 1.5 MB is shown as "1 MB".
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// Indexed by the byte minus 0x80: byte 0x81 is element 1, U+00FC. Bytes below 0x80 are not in the
// table and pass through as ASCII.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      json::append_utf8(out, kCp437High[c - 0x80]);
  }
  return out;
}

// Works on the raw bytes, so entries whose names cannot be decoded are judged too. The characters
// looked for are all ASCII, which UTF-8 and code page 437 store alike. The first rule broken gives
// the sentence to show; no value means none was.
std::optional<std::string> unsafe_entry_reason(const ZipEntry& entry) {
  const std::string shown = in_quotes(shown_name(entry));
  std::string name = entry.raw_name;
  if (name.find('\0') != std::string::npos)
    return "The package entry " + shown + " has a NUL byte in its name, so Sorvel will not read this package.";
  // Backslashes count as separators, so "a\..\b" is caught like "a/../b".
  std::replace(name.begin(), name.end(), '\\', '/');
  const bool drive = name.size() >= 2 && name[1] == ':' &&
                     ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (name.empty() || name.front() == '/' || drive)
    return "The package entry " + shown + " has an absolute name, so Sorvel will not read this package.";
  std::size_t start = 0;
  // Walks the name part by part; "a/../b" yields "a", "..", "b" and is refused at the second,
  // while "a..b" is one part and passes. Without a further slash `end` is the name's size, and
  // `start` then moves past it and ends the loop.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (std::string_view(name).substr(start, end - start) == "..")
      return "The package entry " + shown + " points outside the package, so Sorvel will not read this package.";
    start = end + 1;
  }
  // Unix hosts keep the file mode in the upper half of the external attributes.
  const unsigned host = entry.made_by >> 8;
  const std::uint32_t mode = entry.external_attributes >> 16;
  // Host 3 is Unix. The mask keeps the file type bits: a mode of 0120777 leaves 0120000, a
  // symbolic link. For other hosts the upper half is not read as a mode.
  if (host == 3 && (mode & 0170000) == 0120000)
    return "The package entry " + shown + " is a symbolic link, so Sorvel will not read this package.";
  return std::nullopt;
}

// Where the archive's bytes come from: an open file read by offset, or a buffer.
struct ZipArchive::Source {
  // A negative value means the archive lives in `bytes`. Otherwise this struct owns the descriptor
  // and closes it when destroyed.
  int fd = -1;
  std::string bytes;
  std::uint64_t size = 0;

  ~Source() {
    if (fd >= 0) ::close(fd);
  }

  Result<std::string> read_at(std::uint64_t offset, std::uint64_t length) const {
    // Compared by subtraction because offset plus length could wrap around. With size 100, offset
    // 90 and length 20, 20 is more than the 10 left and is refused. The first test keeps the
    // subtraction from going below zero, and the check also bounds the allocation that follows.
    if (offset > size || length > size - offset)
      return make_error("The package is damaged: a part of it lies beyond the end of the file.");
    if (fd < 0) return bytes.substr(offset, length);
    std::string out(length, '\0');
    std::uint64_t done = 0;
    while (done < length) {
      // pread may return fewer bytes than asked for, hence the loop. It takes its own offset and
      // leaves the descriptor's file position alone.
      const ssize_t got = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return make_error("The package could not be read: " + std::string(std::strerror(errno)) + ".");
      // The range was inside the size noted at opening, so an early end here means the file holds
      // less than that now.
      if (got == 0) return make_error("The package is damaged: it ends too early.");
      done += static_cast<std::uint64_t>(got);
    }
    return out;
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Source> source, ZipLimits limits)
    : source_(std::move(source)), limits_(limits) {}
// The moves and the destructor are defaulted here because the unique_ptr needs `Source` to be a
// complete type.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive> ZipArchive::open_file(const std::filesystem::path& path, ZipLimits limits) {
  using namespace persistence;
  OpenOutcome opened = open_for_reading(path, Links::Follow, limits.max_archive_size);
  if (opened.problem != OpenProblem::None)
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Asset));
  return from_open_file(std::move(opened.file), limits);
}

Result<ZipArchive> ZipArchive::from_open_file(persistence::OpenFile file, ZipLimits limits) {
  auto source = std::make_unique<Source>();
  // The size is taken before `release` gives up the descriptor. From then on `Source` owns it, so
  // a directory that fails to read still gets it closed.
  source->size = file.size();
  source->fd = file.release();
  ZipArchive archive(std::move(source), limits);
  if (auto read = archive.read_directory(); !read) return std::move(read).take_error();
  return archive;
}

Result<ZipArchive> ZipArchive::from_bytes(std::string bytes, ZipLimits limits) {
  auto source = std::make_unique<Source>();
  // Must come before the move, which may leave `bytes` empty.
  source->size = bytes.size();
  source->bytes = std::move(bytes);
  ZipArchive archive(std::move(source), limits);
  if (auto read = archive.read_directory(); !read) return std::move(read).take_error();
  return archive;
}

// Finds the end record from the back of the file, replaces its numbers with the ZIP64 ones where
// needed, checks them, then walks the directory records. A failure anywhere refuses the whole
// archive.
Result<void> ZipArchive::read_directory() {
  const std::string not_zip = "The file is not a ZIP package, or its directory is damaged.";
  if (source_->size < kEndSize) return make_error(not_zip);
  // The end record is 22 bytes plus a comment of up to 65535, so it must start within the last
  // 65557 bytes.
  const std::uint64_t tail_size = std::min<std::uint64_t>(source_->size, kEndSize + kMaxComment);
  auto tail = source_->read_at(source_->size - tail_size, tail_size);
  if (!tail) return std::move(tail).take_error();
  const std::string_view t = *tail;
  std::size_t end_at = std::string::npos;
  // Starts at the last place a whole end record fits and goes backwards, so the signature nearest
  // the end wins. In a file of exactly 22 bytes only position 0 is tried.
  for (std::size_t i = t.size() - kEndSize + 1; i-- > 0;) {
    if (u32(t, i) == kEndSignature) {
      end_at = i;
      break;
    }
  }
  if (end_at == std::string::npos) return make_error(not_zip);
  std::uint64_t count = u16(t, end_at + 10);
  std::uint64_t directory_size = u32(t, end_at + 12);
  std::uint64_t directory_offset = u32(t, end_at + 16);
  const std::uint64_t end_position = source_->size - tail_size + end_at;

  // A field with all bits set says the real value is in the ZIP64 record, whose 20-byte locator
  // stands right before the end record. The position test keeps the subtraction below from
  // wrapping. If no locator is found the plain values stand, as an archive may really hold 65535
  // entries.
  if ((count == 0xffff || directory_size == 0xffffffff || directory_offset == 0xffffffff) && end_position >= 20) {
    auto locator = source_->read_at(end_position - 20, 20);
    if (locator && u32(*locator, 0) == kEnd64LocatorSignature) {
      auto end64 = source_->read_at(u64(*locator, 8), 56);
      if (!end64 || u32(*end64, 0) != kEnd64Signature) return make_error(not_zip);
      count = u64(*end64, 32);
      directory_size = u64(*end64, 40);
      directory_offset = u64(*end64, 48);
    }
  }
  // The count is checked before memory is reserved for that many entries. The caller's own
  // wording, when set, takes the place of the general message.
  if (count > limits_.max_entries && !limits_.too_many_entries_error.empty())
    return make_error(limits_.too_many_entries_error);
  if (count > limits_.max_entries)
    return make_error("The package holds more than " + std::to_string(limits_.max_entries) +
                      " entries, so Sorvel will not read it.");
  // Each directory record takes at least 46 bytes, so a directory larger than the count
  // allows for (names, extras and comments of 64 KB each at most) is damaged.
  if (directory_size > count * (46 + 3 * 0xffffull) || directory_size > source_->size) return make_error(not_zip);
  auto directory = source_->read_at(directory_offset, directory_size);
  if (!directory) return make_error(not_zip);
  const std::string_view d = *directory;

  entries_.clear();
  entries_.reserve(count);
  std::size_t at = 0;
  for (std::uint64_t n = 0; n < count; ++n) {
    // The fixed 46 bytes must be present before any field is read; the variable part is checked
    // separately once its three lengths are known.
    if (at + 46 > d.size() || u32(d, at) != kCentralSignature) return make_error(not_zip);
    ZipEntry entry;
    entry.made_by = u16(d, at + 4);
    entry.flags = u16(d, at + 8);
    entry.method = u16(d, at + 10);
    entry.crc32 = u32(d, at + 16);
    entry.compressed_size = u32(d, at + 20);
    entry.uncompressed_size = u32(d, at + 24);
    const std::size_t name_length = u16(d, at + 28);
    const std::size_t extra_length = u16(d, at + 30);
    const std::size_t comment_length = u16(d, at + 32);
    entry.external_attributes = u32(d, at + 38);
    entry.local_header_offset = u32(d, at + 42);
    if (at + 46 + name_length + extra_length + comment_length > d.size()) return make_error(not_zip);
    entry.raw_name = std::string(d.substr(at + 46, name_length));

    // ZIP64: the sizes and offset that overflowed 32 bits follow in the extra field, in order.
    std::string_view extra = d.substr(at + 46 + name_length, extra_length);
    while (extra.size() >= 4) {
      const std::uint16_t id = u16(extra, 0);
      // A block that claims more than is left is cut to what is there, so removing it below cannot
      // run past the end: with 20 bytes left and a claim of 100, size is 16.
      const std::size_t size = std::min<std::size_t>(u16(extra, 2), extra.size() - 4);
      if (id == 0x0001) {
        std::string_view field = extra.substr(4, size);
        auto take = [&field](std::uint64_t& value) {
          // Only values that overflowed are stored in the field, so one that fits must not use up
          // eight bytes. If the uncompressed size is 0xffffffff and the compressed size is 500,
          // the first eight bytes go to the former and the next eight are left for the offset.
          if (value != 0xffffffff || field.size() < 8) return;
          value = u64(field, 0);
          field.remove_prefix(8);
        };
        // The uncompressed size comes first here, though the directory record itself stores the
        // compressed size first.
        take(entry.uncompressed_size);
        take(entry.compressed_size);
        take(entry.local_header_offset);
      }
      extra.remove_prefix(4 + size);
    }

    entry.utf8_flag = (entry.flags & 0x0800) != 0;
    // An undecodable name does not refuse the archive: the entry is kept, can be read by its
    // position, and is left out of the index.
    if (auto decoded = decode_zip_entry_name(entry)) {
      entry.name = std::move(*decoded);
    } else {
      entry.name_is_valid = false;
    }
    if (limits_.refuse_unsafe_entries)
      if (auto reason = unsafe_entry_reason(entry)) return make_error(*reason);
    at += 46 + name_length + extra_length + comment_length;
    // Runs before the push, while the list's size is still the position this entry will get, and
    // before the entry is moved from. `emplace` keeps an existing key, so of two entries with one
    // name the first is found.
    if (entry.name_is_valid) index_.emplace(entry.name, entries_.size());
    entries_.push_back(std::move(entry));
  }
  return {};
}

Result<std::size_t> ZipArchive::find(std::string_view name) const { return find_zip_entry(*this, name); }

std::optional<std::size_t> ZipArchive::indexed(std::string_view name) const {
  auto hit = index_.find(std::string(name));
  if (hit == index_.end()) return std::nullopt;
  return hit->second;
}

Result<std::string> ZipArchive::read(std::string_view name) {
  auto index = find(name);
  if (!index) return std::move(index).take_error();
  return read(*index);
}

// Method 0 is stored and 8 is deflate; others are refused here. An encrypted entry or a bad index
// passes this test so that the header check can give its own message.
Result<void> ZipArchive::open_entry(std::size_t index) const {
  if (index < entries_.size() && !(entries_[index].flags & 0x0001) && entries_[index].method != 0 &&
      entries_[index].method != 8) {
    const ZipEntry& entry = entries_[index];
    return make_error("The package entry " + in_quotes(shown_name(entry)) + " uses compression method " +
                      std::to_string(entry.method) + ", which Sorvel cannot read.");
  }
  return open_entry_header(index);
}

// Does not look at the compression method, so it also succeeds for entries that cannot be unpacked
// here.
Result<void> ZipArchive::open_entry_header(std::size_t index) const {
  if (index >= entries_.size()) return make_error("entry not found in ZIP: #" + std::to_string(index));
  const ZipEntry& entry = entries_[index];
  const std::string shown = in_quotes(shown_name(entry));
  if (entry.flags & 0x0001)
    return make_error("The package entry " + shown + " is encrypted, so Sorvel cannot read it.");
  auto header = source_->read_at(entry.local_header_offset, 30);
  if (!header || u32(*header, 0) != kLocalSignature) return make_error("The package entry " + shown + " is damaged.");
  return {};
}

Result<std::string> ZipArchive::read(std::size_t index) {
  std::string out;
  if (index < entries_.size()) {
    // The declared size is only a claim, so at most 64 MB is reserved ahead; a larger entry grows
    // the string as it arrives. A bad index is left for the chunked read to report.
    out.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(entries_[index].uncompressed_size, 64 * 1024 * 1024)));
  }
  auto read = read_in_chunks(index, [&out](std::string_view chunk) -> Result<void> {
    out.append(chunk);
    return {};
  });
  if (!read) return std::move(read).take_error();
  return out;
}

Result<void> ZipArchive::read_in_chunks(std::size_t index, const ChunkSink& sink) {
  return read_chunks(index, sink, limits_.exact_sizes);
}

// Leaves out the exact size checks whatever the limits say; the caps and the checksum still apply.
Result<void> ZipArchive::read_stream_in_chunks(std::size_t index, const ChunkSink& sink) {
  return read_chunks(index, sink, false);
}

Result<void> ZipArchive::read_chunks(std::size_t index, const ChunkSink& sink, bool exact_sizes) {
  if (auto opened = open_entry(index); !opened) return opened;
  const ZipEntry& entry = entries_[index];
  const std::string shown = in_quotes(shown_name(entry));
  const std::string damaged = "The package entry " + shown + " is damaged.";
  const std::string too_large = "The package entry " + shown + " unpacks to more than " +
                                megabytes(limits_.max_entry_size) + ", so Sorvel will not read it.";
  const std::string too_much = "The package unpacks to more than " + megabytes(limits_.max_total_size) +
                               " in all, so Sorvel will not read it.";
  if (entry.uncompressed_size > limits_.max_entry_size) return make_error(too_large);
  // `total_read_` never exceeds the limit, since each delivery is held to what remains, so this
  // cannot wrap. With a limit of 100 and 70 already read, an entry declaring 40 is refused before
  // any unpacking.
  if (entry.uncompressed_size > limits_.max_total_size - total_read_) return make_error(too_much);

  auto header = source_->read_at(entry.local_header_offset, 30);
  if (!header || u32(*header, 0) != kLocalSignature) return make_error(damaged);
  // The local header has its own name and extra lengths, and the extra may differ from the
  // directory's. An offset of 1000 with a name of 8 and an extra of 20 puts the data at 1058.
  const std::uint64_t data_offset = entry.local_header_offset + 30 + u16(*header, 26) + u16(*header, 28);

  std::uint64_t produced = 0;
  uLong crc = crc32_z(0, nullptr, 0);
  // Every chunk is counted, checksummed and handed on; the caller sees an entry's last chunk
  // before its checksum is known, and a wrong checksum still fails the whole read.
  auto deliver = [&](const char* data, std::size_t length) -> Result<void> {
    // Counted and checked before the sink is called, so the sink never gets bytes beyond a limit.
    // An error from the sink ends the read and is returned unchanged.
    produced += length;
    if (exact_sizes && produced > entry.uncompressed_size) return make_error(damaged);
    if (produced > limits_.max_entry_size) return make_error(too_large);
    if (produced > limits_.max_total_size - total_read_) return make_error(too_much);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), length);
    return sink(std::string_view(data, length));
  };
  if (entry.method == 0) {
    // Stored data is not transformed, so both sizes must agree. Without exact sizes the compressed
    // size alone decides how much is copied.
    if (exact_sizes && entry.compressed_size != entry.uncompressed_size) return make_error(damaged);
    for (std::uint64_t done = 0; done < entry.compressed_size;) {
      const std::uint64_t length = std::min<std::uint64_t>(kChunk, entry.compressed_size - done);
      auto data = source_->read_at(data_offset + done, length);
      if (!data || data->size() != length) return make_error(damaged);
      if (auto handed = deliver(data->data(), data->size()); !handed) return handed;
      done += length;
    }
  } else {
    z_stream stream{};
    // Negative window bits select raw deflate, which is what ZIP holds: no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return make_error(damaged);
    // Frees zlib's state on every way out of this branch, including the early error returns.
    struct Closer {
      z_stream* s;
      ~Closer() { inflateEnd(s); }
    } closer{&stream};
    std::uint64_t fed = 0;
    std::string input;
    char buffer[kChunk];
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      // zlib reads straight from `input`, so the string is replaced only when all of it has been
      // used.
      if (stream.avail_in == 0) {
        if (fed >= entry.compressed_size) return make_error(damaged);
        const std::uint64_t length = std::min<std::uint64_t>(kChunk, entry.compressed_size - fed);
        auto chunk = source_->read_at(data_offset + fed, length);
        if (!chunk) return make_error(damaged);
        input = std::move(*chunk);
        fed += length;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
      }
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) return make_error(damaged);
      // The running caps: a bomb stops here, one chunk past the limit at most.
      if (auto handed = deliver(buffer, sizeof buffer - stream.avail_out); !handed) return handed;
      // Bytes zlib has really used, not merely been given: 65536 fed with 60000 still waiting
      // makes 5536.
      const std::uint64_t consumed = fed - stream.avail_in;
      // A `max_ratio` of 0 turns the test off, and output up to `ratio_grace` is exempt. At a
      // ratio of 100, 5536 bytes consumed allow 553600 bytes out. The floor of 1 keeps the
      // allowance above zero.
      if (limits_.max_ratio != 0 && produced > limits_.ratio_grace &&
          produced > limits_.max_ratio * std::max<std::uint64_t>(consumed, 1))
        return make_error("The package entry " + shown + " unpacks to more than " +
                          std::to_string(limits_.max_ratio) +
                          " times its packed size, as a ZIP bomb does, so Sorvel will not read it.");
    }
  }
  // `deliver` already refused an excess, so this catches an entry that came out short.
  if (exact_sizes && produced != entry.uncompressed_size) return make_error(damaged);
  if (crc != entry.crc32) return make_error("The package entry " + shown + " is damaged (its checksum is wrong).");
  // Added only after all checks have passed. Reading the same entry twice counts it twice.
  total_read_ += produced;
  return {};
}

}  // namespace sorvel::archive
