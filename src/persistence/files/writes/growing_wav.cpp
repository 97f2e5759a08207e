/*
 * Records 16-bit mono sound into a WAV file that grows on disk, then turns it into the finished
 * file. Samples are appended behind a 44-byte header, and a checkpoint rewrites that header with
 * the current count and flushes the data. An exclusive file lock, held while the descriptor is
 * open, marks a recording as live, and the cleanup of leftovers tests that lock. Keeping a
 * recording either renames the working file or builds a new one from it plus the samples still in
 * memory.
 */
#include "src/persistence/files/writes/growing_wav.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/new_files.hpp"

namespace sorvel::persistence {
namespace {

// WAV numbers are stored low byte first: 44100, or 0xac44, becomes the bytes 44 ac 00 00.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}

}  // namespace

std::string wav_header_16_mono(std::uint32_t rate, std::uint64_t samples) {
  // Both size fields have 32 bits, and the RIFF one holds 36 more than the data size. The cap
  // keeps that sum at 0xffffffff or below, so a very long recording states a capped size instead
  // of wrapping round to a small one.
  const std::uint64_t data = std::min<std::uint64_t>(samples * 2, 0xffffffffull - 36);
  std::string h;
  h.reserve(44);
  h += "RIFF";
  put32(h, std::uint32_t(36 + data));
  h += "WAVEfmt ";
  put32(h, 16);
  put16(h, 1);
  put16(h, 1);
  put32(h, rate);
  // Bytes per second at two bytes a sample: a rate of 48000 gives 96000.
  put32(h, rate * 2);
  put16(h, 2);
  put16(h, 16);
  h += "data";
  put32(h, std::uint32_t(data));
  return h;
}

std::int16_t pcm16_sample(float x) {
  const double clamped = std::clamp(double(x), -1.0, 1.0);
  // 0.5 scales to 16383.5 and becomes 16384; -1.0 becomes -32767, so both directions use the same
  // scale.
  const double scaled = std::round(clamped * 32767.0);  // std::round rounds halves away from zero
  return std::int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

void append_pcm16(std::string& out, std::span<const float> samples) {
  out.reserve(out.size() + samples.size() * 2);
  // NaN would pass through the clamp unchanged, and converting it to an integer is undefined, so
  // it is written as silence.
  for (float x : samples) put16(out, std::uint16_t(pcm16_sample(std::isnan(x) ? 0.0f : x)));
}

Result<GrowingWav> GrowingWav::create(const std::filesystem::path& path, std::uint32_t rate) {
  auto fd = create_new_file(path);
  if (!fd) return std::move(fd).take_error();
  // A file made here that cannot become the spill file goes again, so it is not left behind.
  auto give_up = [&](std::string text) -> Result<GrowingWav> {
    ::unlink(path.c_str());
    ::close(*fd);
    return make_error(std::move(text));
  };
  // The lock belongs to this open descriptor and ends when it is closed, also when the process
  // dies.
  if (::flock(*fd, LOCK_EX | LOCK_NB) != 0) return give_up(os_error_text(errno));
  // The empty header reserves the first 44 bytes, so the first append lands where the samples
  // belong.
  if (auto written = write_all(*fd, wav_header_16_mono(rate, 0)); !written) return give_up(written.error());
  GrowingWav wav;
  wav.path_ = path;
  wav.rate_ = rate;
  wav.fd_ = *fd;
  return wav;
}

GrowingWav::GrowingWav(GrowingWav&& other) noexcept
    : path_(std::move(other.path_)),
      rate_(other.rate_),
      samples_(other.samples_),
      fd_(std::exchange(other.fd_, -1)) {}

GrowingWav& GrowingWav::operator=(GrowingWav&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    rate_ = other.rate_;
    samples_ = other.samples_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Closes without a checkpoint: the header keeps the count of the last one, so samples appended
// since are in the file but not in its stated size.
GrowingWav::~GrowingWav() {
  if (fd_ >= 0) ::close(fd_);
}

Result<void> GrowingWav::append(std::span<const float> samples) {
  if (fd_ < 0) return make_error(os_error_text(EBADF));
  std::string bytes;
  append_pcm16(bytes, samples);
  if (auto written = write_all(fd_, bytes); !written) return written;
  samples_ += samples.size();
  return {};
}

Result<void> GrowingWav::checkpoint() {
  if (fd_ < 0) return make_error(os_error_text(EBADF));
  const std::string header = wav_header_16_mono(rate_, samples_);
  // A positioned write leaves the file offset at the end, so the next append continues after the
  // samples.
  if (::pwrite(fd_, header.data(), header.size(), 0) != ssize_t(header.size()))
    return make_error(os_error_text(errno));
  if (::fdatasync(fd_) != 0) return make_error(os_error_text(errno));
  return {};
}

Result<void> GrowingWav::truncate(std::uint64_t samples) {
  if (fd_ < 0) return make_error(os_error_text(EBADF));
  // Never lengthens the file: a count at or past the present one only refreshes the header.
  if (samples >= samples_) return checkpoint();
  if (::ftruncate(fd_, off_t(44 + samples * 2)) != 0) return make_error(os_error_text(errno));
  // Truncation does not move the file offset. Left where it was, the next append would leave a gap
  // of zeros; cutting to 1000 samples must continue at byte 2044.
  if (::lseek(fd_, 0, SEEK_END) < 0) return make_error(os_error_text(errno));
  samples_ = samples;
  return checkpoint();
}

Result<void> GrowingWav::close() {
  if (fd_ < 0) return {};
  auto done = checkpoint();
  // The descriptor is given up even when the checkpoint failed, and set to -1 so that neither the
  // destructor nor a second call closes it again.
  const int closed = ::close(std::exchange(fd_, -1));
  if (!done) return done;
  if (closed != 0) return make_error(os_error_text(errno));
  return {};
}

namespace {

// Copies `bytes` bytes from offset `from` of `source` to the end of `to`.
Result<void> copy_range(int source, off_t from, std::uint64_t bytes, int to) {
  std::vector<char> block(1 << 20);
  while (bytes > 0) {
    const std::size_t want = std::size_t(std::min<std::uint64_t>(bytes, block.size()));
    const ssize_t got = ::pread(source, block.data(), want, from);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(os_error_text(errno));
    }
    if (got == 0) return make_error("the recording's working file is shorter than the recording");
    if (auto written = write_all(to, std::string_view(block.data(), std::size_t(got))); !written) return written;
    from += got;
    bytes -= std::uint64_t(got);
  }
  return {};
}

Result<void> write_recording(int fd, const std::filesystem::path& spill, std::uint64_t spilled,
                             std::uint32_t rate, std::span<const float> tail) {
  // The header can state the final count at once, because the spilled and the in-memory samples
  // are both known before copying starts.
  if (auto written = write_all(fd, wav_header_16_mono(rate, spilled + tail.size())); !written) return written;
  if (spilled > 0) {
    const int source = ::open(spill.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0) return make_error(os_error_text(errno));
    // Starts at 44 to leave out the working file's own header; the new one above replaces it.
    auto copied = copy_range(source, 44, spilled * 2, fd);
    ::close(source);
    if (!copied) return copied;
  }
  // In samples: 524288 of them make 1 MiB, which bounds the memory used for converting a long
  // tail.
  constexpr std::size_t kBlock = 1 << 19;
  for (std::size_t at = 0; at < tail.size(); at += kBlock) {
    std::string bytes;
    append_pcm16(bytes, tail.subspan(at, std::min(kBlock, tail.size() - at)));
    if (auto written = write_all(fd, bytes); !written) return written;
  }
  return {};
}

}  // namespace

Result<void> keep_recording(const std::filesystem::path& spill, std::uint64_t spilled, std::uint32_t rate,
                            std::span<const float> tail, bool whole, const std::filesystem::path& target) {
  const std::filesystem::path folder = parent_of(target).value_or(std::filesystem::path("."));
  // The rename path keeps the working file's header as it stands and uses neither `spilled` nor
  // `rate`, so that header must already state the final count.
  if (whole && tail.empty()) {
    // The spill file was private while it recorded; the chapter's file gets the mode it would
    // have had written in place, as the copy below does.
    if (const int fd = ::open(spill.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
      give_mode_of_replaced_or_new(fd, target);
      ::close(fd);
    }
    if (::rename(spill.c_str(), target.c_str()) == 0) return sync_folder(folder);
    // EXDEV means the two names are on different file systems; the copy below handles that case.
    if (errno != EXDEV) return make_error(os_error_text(errno));
  }
  const std::filesystem::path temporary = write_temporary_in(folder);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return make_error(os_error_text(errno));
  give_mode_of_replaced_or_new(fd, target);
  Result<void> outcome = write_recording(fd, spill, spilled, rate, tail);
  if (outcome && ::fsync(fd) != 0) outcome = make_error(os_error_text(errno));
  if (::close(fd) != 0 && outcome) outcome = make_error(os_error_text(errno));
  // Replaces an existing target in one step; until then a failure leaves the old file as it was.
  if (outcome && ::rename(temporary.c_str(), target.c_str()) != 0) outcome = make_error(os_error_text(errno));
  if (!outcome) {
    ::unlink(temporary.c_str());
    return outcome;
  }
  std::error_code ignored;
  // The working file goes only after the new one has its name, so a failed copy can be tried again
  // from it.
  std::filesystem::remove(spill, ignored);
  // A failure answered here comes after the rename: the recording already stands under its target
  // name.
  return sync_folder(folder);
}

void remove_abandoned_recordings(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // 40 characters are a 36-character identifier plus ".wav", and at that length only the
    // hyphenated form passes.
    if (name.size() != 40 || !name.ends_with(".wav") || !is_uuid(std::string_view(name).substr(0, 36))) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // Getting the lock shows that no open recording holds the file. A live one refuses it at once,
    // even within the same process, and is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
    ::close(fd);
  }
}

}  // namespace sorvel::persistence
