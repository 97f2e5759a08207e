/*
 * Writes a ZIP archive front to back while compressing through one reused zlib stream. Each entry
 * starts with a local header and is remembered in a list, from which finish builds the central
 * directory. A file is begin_file, any number of writes, then end_file; folders go between files,
 * and finish comes last. The running position supplies the offsets the directory needs, and
 * end_file patches the header in place without moving it.
 */
#include "src/persistence/cloud/archive/zip_stream.hpp"

namespace sorvel::persistence::cloud_archive {

namespace {

// Octal Unix modes including the file type: a regular file and a directory, each open to its owner
// alone.
constexpr std::uint32_t kFileMode = 0100600;
constexpr std::uint32_t kFolderMode = 040700;

// ZIP numbers are little-endian, low byte first: 0x0800 is written as 00 08.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

bool plain_ascii(std::string_view name) {
  for (unsigned char c : name)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

ZipStream::ZipStream(ArchiveFile file, archive::ZipTime time) : file_(std::move(file)) {
  // DOS time packs hour, minute and half-seconds into 16 bits: 13:45:30 gives (13 << 11) | (45 <<
  // 5) | 15 = 28079. An odd second is rounded down.
  dos_time_ = static_cast<std::uint16_t>((time.hour << 11) | (time.minute << 5) | (time.second / 2));
  // Years count from 1980 in seven bits, so the year must lie between 1980 and 2107. 5 March 2024
  // gives (44 << 9) | (3 << 5) | 5 = 22629.
  dos_date_ = static_cast<std::uint16_t>(((time.year - 1980) << 9) | (time.month << 5) | time.day);
  buffer_.resize(1 << 16);
}

ZipStream::~ZipStream() {
  if (zs_ready_) deflateEnd(&zs_);
}

CloudStatus ZipStream::put(std::string_view bytes) {
  auto written = file_.write(bytes);
  if (!written) return written;
  // Advances only after a successful write, since later entries take their header offset from it.
  position_ += bytes.size();
  return CloudDone{};
}

CloudStatus ZipStream::local_header(const Entry& entry) {
  std::string header;
  put32(header, 0x04034b50);
  put16(header, 20);
  // Bit 11 declares the name as UTF-8. It is set when a name has a byte outside ASCII, and the
  // central directory repeats the same choice.
  put16(header, plain_ascii(entry.name) ? 0 : 0x0800);
  put16(header, entry.method);
  put16(header, dos_time_);
  put16(header, dos_date_);
  put32(header, entry.crc);
  put32(header, static_cast<std::uint32_t>(entry.compressed));
  put32(header, static_cast<std::uint32_t>(entry.size));
  put16(header, static_cast<std::uint32_t>(entry.name.size()));
  put16(header, 0);
  header += entry.name;
  return put(header);
}

CloudStatus ZipStream::add_folder(std::string_view path) {
  // The offset is captured before the header is written, so it points at the header's first byte.
  Entry entry{std::string(path) + "/", 0, 0, 0, 0, position_, kFolderMode};
  auto written = local_header(entry);
  if (!written) return written;
  entries_.push_back(std::move(entry));
  return CloudDone{};
}

CloudStatus ZipStream::begin_file(std::string_view path) {
  if (!zs_ready_) {
    // Negative window bits select raw deflate without a zlib header or trailer, which is the form
    // ZIP entries hold.
    if (deflateInit2(&zs_, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return make_local_cloud_error("The compressor could not be started.");
    zs_ready_ = true;
  } else {
    deflateReset(&zs_);
  }
  Entry entry{std::string(path), 8,        static_cast<std::uint32_t>(crc32_z(0, nullptr, 0)), 0, 0,
              position_,         kFileMode};
  auto written = local_header(entry);
  if (!written) return written;
  // Recorded after the header is out, so a failed header leaves no directory record. From here
  // write and end_file work on the last entry.
  entries_.push_back(std::move(entry));
  in_file_ = true;
  return CloudDone{};
}

CloudStatus ZipStream::deflate_out(int flush) {
  Entry& entry = entries_.back();
  // A full buffer means more output may be waiting, so the loop goes again; finishing continues
  // until zlib reports the stream's end. With the 64 KiB buffer, 150 KiB of pending output takes
  // passes of 64, 64 and 22. Z_BUF_ERROR is not a failure here: it can follow when the previous
  // pass filled the buffer exactly.
  do {
    zs_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
    zs_.avail_out = static_cast<uInt>(buffer_.size());
    const int status = deflate(&zs_, flush);
    if (status == Z_STREAM_ERROR) return make_local_cloud_error("The compressor failed.");
    const std::size_t produced = buffer_.size() - zs_.avail_out;
    if (produced > 0) {
      auto written = put(std::string_view(buffer_.data(), produced));
      if (!written) return written;
      entry.compressed += produced;
    }
    if (flush == Z_FINISH && status == Z_STREAM_END) break;
  } while (zs_.avail_out == 0 || (flush == Z_FINISH));
  return CloudDone{};
}

CloudStatus ZipStream::write(std::string_view bytes) {
  Entry& entry = entries_.back();
  // The checksum and size cover the uncompressed bytes; deflate_out counts the compressed ones.
  entry.crc = static_cast<std::uint32_t>(
      crc32_z(entry.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  entry.size += bytes.size();
  zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  // The length must fit zlib's uInt. The input is fully consumed before a successful return, so
  // the caller may reuse its buffer.
  zs_.avail_in = static_cast<uInt>(bytes.size());
  return deflate_out(Z_NO_FLUSH);
}

CloudStatus ZipStream::end_file() {
  zs_.next_in = nullptr;
  zs_.avail_in = 0;
  auto done = deflate_out(Z_FINISH);
  if (!done) return done;
  in_file_ = false;
  const Entry& entry = entries_.back();
  std::string fields;
  put32(fields, entry.crc);
  put32(fields, static_cast<std::uint32_t>(entry.compressed));
  put32(fields, static_cast<std::uint32_t>(entry.size));
  // The checksum sits 14 bytes into the local header, after the signature (4) and five 16-bit
  // fields (10), with the two sizes right behind it. Changing the layout in local_header moves
  // this offset.
  return file_.write_at(entry.offset + 14, fields);
}

CloudResult<std::uint64_t> ZipStream::finish() {
  std::string directory;
  for (const auto& e : entries_) {
    put32(directory, 0x02014b50);
    put16(directory, (3 << 8) | 20);  // made on Unix
    put16(directory, 20);
    put16(directory, plain_ascii(e.name) ? 0 : 0x0800);
    put16(directory, e.method);
    put16(directory, dos_time_);
    put16(directory, dos_date_);
    put32(directory, e.crc);
    put32(directory, static_cast<std::uint32_t>(e.compressed));
    put32(directory, static_cast<std::uint32_t>(e.size));
    put16(directory, static_cast<std::uint32_t>(e.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    // The upper half of the external attributes carries the Unix mode: 0100600 becomes 0x81800000.
    put32(directory, e.mode << 16);
    put32(directory, static_cast<std::uint32_t>(e.offset));
    directory += e.name;
  }
  // Offset and size are taken before the end record is appended to the same string, because that
  // record must describe the directory without itself.
  const std::uint64_t directory_offset = position_;
  const std::size_t directory_size = directory.size();
  put32(directory, 0x06054b50);
  put16(directory, 0);
  put16(directory, 0);
  put16(directory, static_cast<std::uint32_t>(entries_.size()));
  put16(directory, static_cast<std::uint32_t>(entries_.size()));
  put32(directory, static_cast<std::uint32_t>(directory_size));
  put32(directory, static_cast<std::uint32_t>(directory_offset));
  put16(directory, 0);
  auto written = put(directory);
  if (!written) return written.error();
  auto closed = file_.flush_and_close();
  if (!closed) return closed.error();
  return position_;
}

}  // namespace sorvel::persistence::cloud_archive
