/*
 * Writes float samples as a 16-bit WAV in one forward pass. The header goes out first with a data
 * size of zero, the samples follow in chunks, and the two size fields are then overwritten at
 * their fixed offsets before the staged file is finished and committed. Every failure returns
 * early with the step it belongs to, and nothing takes the master's name until the commit.
 */
#include "src/persistence/audio/wav_master.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::size_t kWriteBuffer = 8 * 1024;

// Shifts and masks give the low byte first on any host: 0x1234 goes out as 0x34, 0x12.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
std::string size32(std::uint64_t v) {
  std::string out;
  put32(out, static_cast<std::uint32_t>(v));
  return out;
}

std::int16_t pcm16(float sample) {
  // NaN has to be caught before the clamp, because fmin returns its other operand for NaN and the
  // sample would come out at full scale, 32767.
  if (std::isnan(sample)) return 0;
  const float clamped = std::fmax(-1.0f, std::fmin(1.0f, sample));
  const float scaled = std::round(clamped * 32767.0f);  // halves away from zero
  return static_cast<std::int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, scaled)));
}

// The header with both sizes given (the writer fills them in once the samples are written).
std::string wav_header(std::uint16_t channels, std::uint64_t data) {
  std::string out;
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, so it is the 44-byte header less 8, plus the
  // data.
  put32(out, static_cast<std::uint32_t>(36 + data));
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, channels);
  put32(out, 44'100);
  // Two bytes per sample and channel: stereo gives 176,400 bytes a second and 4 bytes a frame.
  put32(out, 88'200u * channels);
  put16(out, 2u * channels);
  put16(out, 16);
  out += "data";
  put32(out, static_cast<std::uint32_t>(data));
  return out;
}

}  // namespace

Result<void> ensure_master_not_symlink(const std::string& path) {
  auto status = link_metadata(path);
  if (status && status->has_value() && S_ISLNK((*status)->st_mode))
    return make_error(path + " is a symbolic link; refusing to write a master through it");
  return {};
}

Result<void> write_wav_master(const std::filesystem::path& path, std::span<const float> samples,
                              std::uint16_t channels) {
  const std::string shown = path_display_text(path);
  auto failed = [&](std::string_view step, const std::string& cause) {
    return make_error("could not " + std::string(step) + " " + shown + ": " + cause);
  };
  // At the limit, 36 + data is exactly 4,294,967,295, so neither size wraps when it is narrowed to
  // 32 bits.
  if (2ull * samples.size() > kWavDataLimit)
    return failed("open", "the master is longer than a WAV file can hold (4 GB of samples)");
  if (auto guard = ensure_master_not_symlink(shown); !guard) return failed("open", guard.error());
  if (auto status = link_metadata(path); status && status->has_value() && S_ISDIR((*status)->st_mode))
    return failed("open", os_error_text(EISDIR));
  // Written beside the master and renamed over it, so a failure leaves the last good master whole.
  auto staged = StagedReplace::begin(path);
  if (!staged) return failed("open", staged.error());
  if (auto opened = staged->open(); !opened) return failed("open", opened.error());
  if (auto header = staged->append(wav_header(channels, 0)); !header) return failed("open", header.error());

  std::string buffer;
  buffer.reserve(kWriteBuffer);
  for (float sample : samples) {
    put16(buffer, static_cast<std::uint16_t>(pcm16(sample)));
    // Each sample adds two bytes, so the buffer reaches exactly 8,192 after 4,096 samples and
    // never outgrows its reserve.
    if (buffer.size() < kWriteBuffer) continue;
    if (auto written = staged->append(buffer); !written) return failed("write", written.error());
    buffer.clear();
  }
  // What is left in the buffer goes out as the file is finished.
  if (!buffer.empty())
    if (auto written = staged->append(buffer); !written) return failed("finish", written.error());

  const std::uint64_t data = 2ull * samples.size();
  // Offsets 4 and 40 depend on the field order in wav_header. Three mono samples give 6 bytes of
  // data, so 42 is written at 4 and 6 at 40.
  if (auto sized = staged->write_at(4, size32(36 + data)); !sized) return failed("finish", sized.error());
  if (auto sized = staged->write_at(40, size32(data)); !sized) return failed("finish", sized.error());
  if (auto flushed = staged->finish(); !flushed) return failed("finish", flushed.error());
  if (auto renamed = staged->commit(); !renamed) return failed("finish", renamed.error());
  return {};
}

}  // namespace sorvel::persistence
