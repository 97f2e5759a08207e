/*
 * Turns a stored measurement into rows of pass or fail, comparing each figure with a fixed limit
 * and writing the measured and required values as display text. acx_checks appends the rows in a
 * fixed order and copies the measurement into the report, while the helpers above it only format.
 * Verdicts come from the raw floats, not from the rounded text, so a peak of -2.96 dB fails
 * although it prints as -3.0 dB.
 */
#include "src/audio/narration/acx_checks.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace sorvel::audio {
namespace {

std::string one_decimal(float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(v));
  return buffer;
}

std::string db_text(float v) { return one_decimal(v) + " dB"; }

// Levels shown to the author write the minus sign as U+2212.
std::string with_minus_signs(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '-')
      out += "\u2212";
    else
      out += c;
  }
  return out;
}

// Rounds down so that a silence just short of its limit does not read as long enough: 0.46 s
// becomes 0.4, where rounding to nearest would print 0.5 beside a failed row.
float floored_tenths(float secs) { return std::floor(secs * 10.0f) / 10.0f; }

std::string seconds_text(float secs) { return one_decimal(floored_tenths(secs)) + " s"; }

std::string duration_text(float secs) {
  if (secs < 60.0f) return seconds_text(secs);
  return one_decimal(secs / 60.0f) + " min";
}

// Both texts go through with_minus_signs, which replaces each hyphen, so a requirement containing
// a hyphenated word would change too.
model::AcxCheck level_row(std::string rule, bool passed, float measured, std::string_view required,
                          bool fixable) {
  return {std::move(rule), passed, with_minus_signs(db_text(measured)), with_minus_signs(required), fixable};
}

}  // namespace

std::string format_khz(std::uint32_t rate_hz) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(static_cast<float>(rate_hz) / 1000.0f));
  std::string text = buffer;
  // Zeros go first and then the bare point: 48000 passes through "48.000" and "48." to "48".
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    while (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text + " kHz";
}

// The noise_after_levelling row is added only when it fails. Its 37 dB is the distance from -60 to
// -23: a take at -30 dB RMS with noise at -62 dB needs 7 dB of gain, which would lift the noise to
// -55 dB.
model::AcxReport acx_checks(const model::AudioMeasurement& m) {
  model::AcxReport report;
  auto& rows = report.checks;
  rows.push_back(level_row("rms", m.rms_db >= -23.0f && m.rms_db <= -18.0f, m.rms_db,
                           "between -23 dB and -18 dB", true));
  rows.push_back(level_row("peak", m.peak_db <= -3.0f, m.peak_db, "-3 dB or lower", true));
  rows.push_back(
      level_row("noise_floor", m.noise_floor_db <= -60.0f, m.noise_floor_db, "-60 dB or quieter", false));
  // A quiet take whose noise would rise with it when levelled up.
  if (m.noise_floor_db <= -60.0f && m.rms_db < -23.0f && m.rms_db - m.noise_floor_db < 37.0f)
    rows.push_back(
        level_row("noise_after_levelling", false, m.rms_db - m.noise_floor_db, "at least 37 dB", false));
  rows.push_back(
      {"sample_rate", m.sample_rate_hz == 44'100, format_khz(m.sample_rate_hz), format_khz(44'100), true});
  rows.push_back({"duration", m.duration_secs <= 7'200.0f, duration_text(m.duration_secs),
                  "120 minutes or less", false});
  rows.push_back({"head_room_tone", m.head_silence_secs >= 0.5f, seconds_text(m.head_silence_secs),
                  "at least 0.5 s", true});
  rows.push_back({"tail_room_tone", m.tail_silence_secs >= 1.0f, seconds_text(m.tail_silence_secs),
                  "at least 1 s", true});
  rows.push_back(
      {"clipping", m.clipped_samples == 0,
       m.clipped_samples > 0 ? std::to_string(m.clipped_samples) + " samples" : std::string("none"),
       "no samples at full scale", false});
  report.measurement = m;
  return report;
}

}  // namespace sorvel::audio
