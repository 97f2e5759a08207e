#include "src/persistence/audio/wav_master.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace {

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::int16_t pcm16(float sample) {
  if (std::isnan(sample)) return 0;
  const float clamped = std::fmax(-1.0f, std::fmin(1.0f, sample));
  const float scaled = std::round(clamped * 32767.0f);  // halves away from zero
  return static_cast<std::int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, scaled)));
}

}  // namespace

Result<void> ensure_master_not_symlink(const std::string& path) {
  auto status = link_metadata(path);
  if (status && status->has_value() && S_ISLNK((*status)->st_mode))
    return make_error(path + " is a symbolic link; refusing to write a master through it");
  return {};
}

std::string wav_master_bytes(std::span<const float> samples, std::uint16_t channels) {
  const std::uint64_t data = 2ull * samples.size();
  std::string out;
  out.reserve(44 + data);
  out += "RIFF";
  put32(out, static_cast<std::uint32_t>(36 + data));
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, channels);
  put32(out, 44'100);
  put32(out, 88'200u * channels);
  put16(out, 2u * channels);
  put16(out, 16);
  out += "data";
  put32(out, static_cast<std::uint32_t>(data));
  for (float sample : samples) put16(out, static_cast<std::uint16_t>(pcm16(sample)));
  return out;
}

Result<void> write_wav_master(const std::string& path, std::span<const float> samples,
                              std::uint16_t channels) {
  if (2ull * samples.size() > kWavDataLimit)
    return make_error("could not open " + path +
                      ": the master is longer than a WAV file can hold (4 GB of samples)");
  if (auto guard = ensure_master_not_symlink(path); !guard)
    return make_error("could not open " + path + ": " + guard.error());
  if (auto status = link_metadata(path); status && status->has_value() && S_ISDIR((*status)->st_mode))
    return make_error("could not open " + path + ": " + os_error_text(EISDIR));
  if (auto written = write_file_atomically(path, wav_master_bytes(samples, channels)); !written)
    return make_error("could not finish " + path + ": " + written.error());
  return {};
}

}  // namespace sorvel::persistence
