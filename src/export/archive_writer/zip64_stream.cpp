/*
 * Builds ZIP records as little-endian byte strings and sends them, with the entries' own bytes,
 * through one buffered `put`. `put` counts every byte into `position_`, and that count gives each
 * entry's offset and later the start and size of the central directory. For each entry the order
 * is `begin_entry`, any number of `write` calls, then `end_entry`; `finish` comes once at the end,
 * because it builds the directory from the `entries_` gathered on the way. The count moves before
 * the sink has answered, so the offsets hold only while every call has succeeded.
 */
#include "src/export/archive_writer/zip64_stream.hpp"

#include <zlib.h>

#include <chrono>

#include "src/persistence/shelf/shelf_reads.hpp"

namespace sorvel::exporting {

namespace {

constexpr std::size_t kBufferSize = 8 * 1024;
constexpr std::uint32_t kFull32 = 0xFFFFFFFFu;

void le16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first: 0x04034b50 goes out as the bytes 50 4B 03 04, the "PK" signature of a local
// header.
void le32(std::string& out, std::uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}
void le64(std::string& out, std::uint64_t v) {
  le32(out, static_cast<std::uint32_t>(v & kFull32));
  le32(out, static_cast<std::uint32_t>(v >> 32));
}

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::string_view bytes) {
  while (!bytes.empty()) {
    // zlib takes the length as a `uInt`, which can be narrower than `size_t`, so long input is fed
    // in pieces of at most 1 GiB: 2.5 GiB takes three calls. The first call of a chain starts from
    // a CRC of 0.
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
    crc = static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), piece));
    bytes.remove_prefix(piece);
  }
  return crc;
}

DosStamp dos_stamp_of(std::string_view rfc3339) {
  using namespace std::chrono;
  DosStamp stamp;
  auto instant = persistence::parse_rfc3339(rfc3339);
  if (!instant) return stamp;
  const auto day = floor<days>(*instant);
  const year_month_day ymd(day);
  const hh_mm_ss<nanoseconds> clock(*instant - day);
  const int y = static_cast<int>(ymd.year());
  // The year has seven bits counted from 1980, hence the end at 2107. As an example, 2024-03-15
  // packs to (44 << 9) | (3 << 5) | 15 = 0x586F.
  if (!ymd.ok() || y < 1980 || y > 2107) return stamp;
  const long seconds = std::min<long>(static_cast<long>(clock.seconds().count()), 58);
  stamp.date = static_cast<std::uint16_t>(((y - 1980) << 9) | (static_cast<unsigned>(ymd.month()) << 5) |
                                          static_cast<unsigned>(ymd.day()));
  stamp.time = static_cast<std::uint16_t>((clock.hours().count() << 11) | (clock.minutes().count() << 5) |
                                          (seconds / 2));
  return stamp;
}

Zip64StreamWriter::Zip64StreamWriter(Sink sink, DosStamp stamp) : sink_(std::move(sink)), stamp_(stamp) {}

Result<void> Zip64StreamWriter::flush() {
  if (buffer_.empty()) return {};
  auto written = sink_(buffer_);
  // Cleared even when the sink failed, so the same bytes are never sent twice.
  buffer_.clear();
  return written;
}

Result<void> Zip64StreamWriter::put(std::string_view bytes) {
  position_ += bytes.size();
  // A piece that does not fit pushes out the buffered bytes first, which keeps the order. With
  // 5000 bytes held and 4000 arriving, the 5000 are flushed and the 4000 start a new buffer; had
  // 8192 or more arrived, they would go straight to the sink without being copied.
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (auto flushed = flush(); !flushed) return flushed;
    if (bytes.size() >= kBufferSize) return sink_(bytes);
  }
  buffer_.append(bytes);
  return {};
}

Result<void> Zip64StreamWriter::begin_entry(std::string_view name, std::uint64_t size, std::uint32_t crc) {
  // Recorded before the header is put, so the offset points at the header's first byte.
  entries_.push_back(Entry{std::string(name), size, crc, position_});
  entry_written_ = 0;
  std::string header;
  le32(header, 0x04034b50);
  le16(header, 45);  // ZIP64 needs version 4.5
  le16(header, is_ascii(name) ? 0 : (1u << 11));
  le16(header, 0);  // stored
  le16(header, stamp_.time);
  le16(header, stamp_.date);
  le32(header, crc);
  // Both 32-bit sizes are set to all ones, which sends a reader to the ZIP64 field after the name.
  // That field takes 20 bytes: id (2), length (2) and two sizes of 8, equal because the data is
  // stored.
  le32(header, kFull32);
  le32(header, kFull32);
  le16(header, static_cast<std::uint32_t>(name.size()));
  le16(header, 20);
  header.append(name);
  le16(header, 0x0001);
  le16(header, 16);
  le64(header, size);
  le64(header, size);
  return put(header);
}

Result<void> Zip64StreamWriter::write(std::string_view bytes) {
  entry_written_ += bytes.size();
  return put(bytes);
}

Result<void> Zip64StreamWriter::end_entry() {
  // The header with the planned size has already gone out, so a different count could not be
  // corrected any more. The CRC is taken as given.
  if (entries_.empty() || entry_written_ != entries_.back().size)
    return make_error("the entry's length differs from its plan");
  return {};
}

Result<void> Zip64StreamWriter::finish() {
  const std::uint64_t directory_start = position_;
  for (const Entry& e : entries_) {
    // 0xFFFFFFFF is itself the marker for "see the extra field", so an offset of exactly that
    // value counts as far too. The field then grows by 8 bytes, from 20 to 28.
    const bool far = e.offset >= kFull32;
    std::string record;
    le32(record, 0x02014b50);
    le16(record, 45);  // made by: MS-DOS attributes (none given), version 4.5
    le16(record, 45);
    le16(record, is_ascii(e.name) ? 0 : (1u << 11));
    le16(record, 0);
    le16(record, stamp_.time);
    le16(record, stamp_.date);
    le32(record, e.crc);
    le32(record, kFull32);
    le32(record, kFull32);
    le16(record, static_cast<std::uint32_t>(e.name.size()));
    le16(record, far ? 28 : 20);
    le16(record, 0);  // comment
    le16(record, 0);  // disk
    le16(record, 0);  // internal attributes
    le32(record, 0);  // external attributes
    le32(record, far ? kFull32 : static_cast<std::uint32_t>(e.offset));
    record.append(e.name);
    le16(record, 0x0001);
    le16(record, far ? 24 : 16);
    le64(record, e.size);
    le64(record, e.size);
    if (far) le64(record, e.offset);
    if (auto put_record = put(record); !put_record) return put_record;
  }
  const std::uint64_t directory_size = position_ - directory_start;
  const bool needs_zip64 =
      entries_.size() > 0xFFFF || directory_size >= kFull32 || directory_start >= kFull32;
  std::string tail;
  if (needs_zip64) {
    const std::uint64_t record_at = position_;
    le32(tail, 0x06064b50);
    // Counts the bytes of this record after the length field itself: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    le64(tail, 44);
    le16(tail, 45);
    le16(tail, 45);
    le32(tail, 0);
    le32(tail, 0);
    le64(tail, entries_.size());
    le64(tail, entries_.size());
    le64(tail, directory_size);
    le64(tail, directory_start);
    le32(tail, 0x07064b50);
    le32(tail, 0);
    // The locator lets a reader that starts from the end of the archive find the ZIP64 record,
    // whose position was noted before `tail` was put.
    le64(tail, record_at);
    le32(tail, 1);
  }
  const std::uint32_t count = needs_zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries_.size());
  le32(tail, 0x06054b50);
  le16(tail, 0);
  le16(tail, 0);
  le16(tail, count);
  le16(tail, count);
  le32(tail, needs_zip64 ? kFull32 : static_cast<std::uint32_t>(directory_size));
  le32(tail, needs_zip64 ? kFull32 : static_cast<std::uint32_t>(directory_start));
  le16(tail, 0);
  if (auto put_tail = put(tail); !put_tail) return put_tail;
  return flush();
}

}  // namespace sorvel::exporting
