/*
 * Builds a ZIP archive in one growing string: each entry's local header, name and data are
 * appended as it is added, and the central directory is written at the end from the remembered
 * entries. Stored and deflated entries meet in one private step that checks the limits, notes the
 * offset and writes the header. Many entries can be compressed on several threads beforehand,
 * since that touches no writer state; the results are then appended one after another in the given
 * order.
 */
#include "src/archive/zip_writer.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "json/records/thread_runs.hpp"

namespace sorvel::archive {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
// The largest value a 32-bit size or offset field holds, 4294967295. Anything larger is refused
// rather than cut down by the casts in add.
constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();

// Low byte first, as ZIP stores its numbers: 0x0800 becomes 00 08. put32 builds on it, so
// 0x04034b50 comes out as 50 4b 03 04.
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// libdeflate writes the same raw deflate format as zlib, in a fraction of its time; zlib's
// levels map onto its own (zlib's default, -1, is its 6).
struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

Compressor make_compressor(int level) {
  return Compressor(libdeflate_alloc_compressor(level < 0 ? 6 : std::min(level, 12)));
}

// Room for the worst case is allocated first, so data that does not shrink still fits; the string
// is then cut to the bytes written. A null compressor, left by a failed allocation, becomes an
// error here.
Result<std::string> raw_deflate(libdeflate_compressor* compressor, std::string_view bytes) {
  if (!compressor) return make_error("The archive could not start compressing an entry.");
  std::string out(libdeflate_deflate_compress_bound(compressor, bytes.size()), '\0');
  const std::size_t written =
      libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size());
  if (written == 0) return make_error("The archive could not compress an entry.");
  out.resize(written);
  return out;
}

}  // namespace

ZipTime zip_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// Parts out of range are clamped, because a value too wide would spill into the neighbouring bits.
// 2024-03-15 gives 44<<9 | 3<<5 | 15 = 0x586f, and 13:45:30 gives 13<<11 | 45<<5 | 15 = 0x6daf.
ZipWriter::ZipWriter(ZipTime time) {
  const int year = std::clamp(time.year, 1980, 2107);
  dos_date_ = static_cast<std::uint16_t>(((year - 1980) << 9) | (std::clamp(time.month, 1, 12) << 5) |
                                         std::clamp(time.day, 1, 31));
  dos_time_ = static_cast<std::uint16_t>((std::clamp(time.hour, 0, 23) << 11) |
                                         (std::clamp(time.minute, 0, 59) << 5) |
                                         (std::clamp(time.second, 0, 59) / 2));
}

Result<void> ZipWriter::add_stored(std::string_view name, std::string_view bytes) {
  return add(name, bytes, bytes, 0);
}

// Defined here because the header only declares libdeflate_compressor and does not include
// libdeflate.
void ZipWriter::CompressorFree::operator()(libdeflate_compressor* compressor) const {
  libdeflate_free_compressor(compressor);
}

Result<void> ZipWriter::add_deflated(std::string_view name, std::string_view bytes, int level) {
  if (bytes.size() > kLimit) return make_error("An archive entry is too large (over 4 GB).");
  // Worked out before the comparison, so that -1 and 6 share one compressor. A failed allocation
  // leaves compressor_ null, and the next call tries again.
  const int wanted = level < 0 ? 6 : std::min(level, 12);
  if (!compressor_ || compressor_level_ != wanted) {
    compressor_.reset(libdeflate_alloc_compressor(wanted));
    compressor_level_ = wanted;
  }
  auto packed = raw_deflate(compressor_.get(), bytes);
  if (!packed) return std::move(packed).take_error();
  return add(name, bytes, *packed, 8);
}

std::vector<Result<std::string>> ZipWriter::deflate_all(
    const std::vector<std::pair<std::string, std::string_view>>& entries, int level) {
  std::vector<std::optional<Result<std::string>>> packed(entries.size());
  // The largest are taken first, so that none is left to pack alone at the end.
  std::vector<std::size_t> largest_first(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) largest_first[i] = i;
  std::stable_sort(largest_first.begin(), largest_first.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].second.size() > entries[b].second.size();
  });
  // A shared position in largest_first. Each fetch hands a position to one thread only, so no two
  // threads write the same slot of packed and no lock is needed.
  std::atomic<std::size_t> next{0};
  auto work = [&](unsigned) {
    // One compressor per thread, as a libdeflate compressor must not be used by two threads at
    // once.
    const Compressor compressor = make_compressor(level);
    for (std::size_t n = next++; n < entries.size(); n = next++) {
      const std::size_t i = largest_first[n];
      if (entries[i].second.size() > kLimit)
        packed[i].emplace(make_error("An archive entry is too large (over 4 GB)."));
      else
        packed[i].emplace(raw_deflate(compressor.get(), entries[i].second));
    }
  };
  // Up to seven threads beside this one where the processors are there, and none for a few
  // entries. Memory running out on any of them comes out of here once all have stopped.
  const std::size_t processors = std::thread::hardware_concurrency();
  // At least four entries for each helper: 10 entries on 4 processors give min(7, 3, 2) = 2
  // helpers, three threads with this one. hardware_concurrency may return 0, which gives none.
  const std::size_t helpers =
      std::min<std::size_t>({7, processors > 1 ? processors - 1 : 0, entries.size() / 4});
  json::run_on_threads_rethrowing(static_cast<unsigned>(helpers + 1), work);
  std::vector<Result<std::string>> out;
  out.reserve(entries.size());
  // The results go back in the order of entries, whatever order they were packed in. Each slot is
  // filled by now, since an exception in a worker would have left the function above.
  for (auto& result : packed) out.push_back(std::move(*result));
  return out;
}

Result<void> ZipWriter::add_all_packed(const std::vector<std::pair<std::string, std::string_view>>& entries,
                                       std::vector<Result<std::string>>& packed) {
  for (const auto& [name, bytes] : entries)
    if (bytes.size() > kLimit) return make_error("An archive entry is too large (over 4 GB).");
  if (packed.size() != entries.size())
    return make_error("The archive was given entries it did not compress.");
  // An error stops the loop, and the entries added before it stay in the archive.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!packed[i]) return std::move(packed[i]).take_error();
    if (auto added = add(entries[i].first, entries[i].second, *packed[i], 8); !added) return added;
  }
  return {};
}

Result<void> ZipWriter::add_all_deflated(const std::vector<std::pair<std::string, std::string_view>>& entries,
                                         int level) {
  for (const auto& [name, bytes] : entries)
    if (bytes.size() > kLimit) return make_error("An archive entry is too large (over 4 GB).");
  std::vector<Result<std::string>> packed = deflate_all(entries, level);
  return add_all_packed(entries, packed);
}

Result<void> ZipWriter::add(std::string_view name, std::string_view original, std::string_view stored,
                            std::uint16_t method) {
  if (name.empty() || name.size() > 0xffff) return make_error("An archive entry needs a name.");
  if (entries_.size() >= 0xffff) return make_error("The archive holds too many entries.");
  if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }))
    return make_error("The archive already holds an entry named " + std::string(name) + ".");
  // 30 is the fixed part of the local header written below; with name and data it must end within
  // the limit. The checks come before the first write, so a refused entry leaves out_ unchanged.
  if (original.size() > kLimit || stored.size() > kLimit ||
      out_.size() + stored.size() + name.size() + 30 > kLimit)
    return make_error("The archive is too large (over 4 GB).");
  Entry entry;
  entry.name = std::string(name);
  entry.method = method;
  entry.crc = libdeflate_crc32(0, original.data(), original.size());
  entry.compressed_size = static_cast<std::uint32_t>(stored.size());
  entry.size = static_cast<std::uint32_t>(original.size());
  // Taken before the header is appended: the directory points at the header, not at the data.
  entry.offset = static_cast<std::uint32_t>(out_.size());

  put32(out_, kLocalHeader);
  put16(out_, kVersion);
  // A name with bytes from 0x80 up is marked as UTF-8, so callers must pass it in that encoding.
  put16(out_, is_ascii(name) ? 0 : kUtf8NameFlag);
  put16(out_, method);
  put16(out_, dos_time_);
  put16(out_, dos_date_);
  put32(out_, entry.crc);
  put32(out_, entry.compressed_size);
  put32(out_, entry.size);
  put16(out_, static_cast<std::uint16_t>(name.size()));
  put16(out_, 0);
  out_ += name;
  out_ += stored;
  entries_.push_back(std::move(entry));
  return {};
}

std::string ZipWriter::finish() {
  // Must be read before the loop appends anything; the growth from here on is the directory's
  // size.
  const auto directory_start = static_cast<std::uint32_t>(out_.size());
  for (const Entry& entry : entries_) {
    put32(out_, kCentralHeader);
    put16(out_, kVersion);  // made by: MS-DOS attributes, version 2.0
    put16(out_, kVersion);
    // Flag, method, time, date, checksum and sizes repeat the local header's values and must stay
    // equal to them.
    put16(out_, is_ascii(entry.name) ? 0 : kUtf8NameFlag);
    put16(out_, entry.method);
    put16(out_, dos_time_);
    put16(out_, dos_date_);
    put32(out_, entry.crc);
    put32(out_, entry.compressed_size);
    put32(out_, entry.size);
    put16(out_, static_cast<std::uint16_t>(entry.name.size()));
    put16(out_, 0);  // extra field
    put16(out_, 0);  // comment
    put16(out_, 0);  // disk
    put16(out_, 0);  // internal attributes
    put32(out_, 0);  // external attributes
    put32(out_, entry.offset);
    out_ += entry.name;
  }
  const auto directory_size = static_cast<std::uint32_t>(out_.size() - directory_start);
  const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(entries_.size(), 0xffff));
  put32(out_, kEndRecord);
  put16(out_, 0);
  put16(out_, 0);
  put16(out_, count);
  put16(out_, count);
  put32(out_, directory_size);
  put32(out_, directory_start);
  put16(out_, 0);
  entries_.clear();
  return std::move(out_);
}

}  // namespace sorvel::archive

namespace sorvel::archive {

ZipWriter new_zip_writer(ZipTime time) { return ZipWriter(time); }

std::string finish_zip_writer(ZipWriter& writer) { return writer.finish(); }

}  // namespace sorvel::archive
