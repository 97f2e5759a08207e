#include "src/persistence/files/writes/growing_wav.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/writes/new_files.hpp"

namespace sorvel::persistence {
namespace {

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(char(v & 0xff));
  out.push_back(char(v >> 8));
}

}  // namespace

std::string wav_header_16_mono(std::uint32_t rate, std::uint64_t samples) {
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
  put32(h, rate * 2);
  put16(h, 2);
  put16(h, 16);
  h += "data";
  put32(h, std::uint32_t(data));
  return h;
}

std::int16_t pcm16_sample(float x) {
  const double clamped = std::clamp(double(x), -1.0, 1.0);
  const double scaled = std::round(clamped * 32767.0);  // std::round rounds halves away from zero
  return std::int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

void append_pcm16(std::string& out, std::span<const float> samples) {
  out.reserve(out.size() + samples.size() * 2);
  for (float x : samples) put16(out, std::uint16_t(pcm16_sample(std::isnan(x) ? 0.0f : x)));
}

Result<GrowingWav> GrowingWav::create(const std::filesystem::path& path, std::uint32_t rate) {
  auto fd = create_new_file(path);
  if (!fd) return std::move(fd).take_error();
  GrowingWav wav;
  wav.path_ = path;
  wav.rate_ = rate;
  wav.fd_ = *fd;
  if (auto written = write_all(wav.fd_, wav_header_16_mono(rate, 0)); !written)
    return std::move(written).take_error();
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
  if (::pwrite(fd_, header.data(), header.size(), 0) != ssize_t(header.size()))
    return make_error(os_error_text(errno));
  if (::fdatasync(fd_) != 0) return make_error(os_error_text(errno));
  return {};
}

Result<void> GrowingWav::truncate(std::uint64_t samples) {
  if (fd_ < 0) return make_error(os_error_text(EBADF));
  if (samples >= samples_) return checkpoint();
  if (::ftruncate(fd_, off_t(44 + samples * 2)) != 0) return make_error(os_error_text(errno));
  if (::lseek(fd_, 0, SEEK_END) < 0) return make_error(os_error_text(errno));
  samples_ = samples;
  return checkpoint();
}

Result<void> GrowingWav::close() {
  if (fd_ < 0) return {};
  auto done = checkpoint();
  const int closed = ::close(std::exchange(fd_, -1));
  if (!done) return done;
  if (closed != 0) return make_error(os_error_text(errno));
  return {};
}

Result<void> move_recording_into_place(const std::filesystem::path& source,
                                       const std::filesystem::path& target) {
  if (::rename(source.c_str(), target.c_str()) == 0) {
    if (auto parent = parent_of(target)) (void)sync_folder(*parent);
    return {};
  }
  if (errno != EXDEV) return make_error(os_error_text(errno));
  std::error_code error;
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return make_error(error.message());
  std::filesystem::remove(source, error);
  return {};
}

}  // namespace sorvel::persistence
