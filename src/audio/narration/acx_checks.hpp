// The audiobook retailer's audio requirements judged against a stored measurement: one row per
// rule, in the author's words, each saying whether mastering can repair it.
#pragma once

#include <cstdint>
#include <string>

#include "model/narration/narration_record.hpp"

namespace sorvel::audio {

model::AcxReport acx_checks(const model::AudioMeasurement& measurement);

// 44100 gives "44.1 kHz", 48000 "48 kHz", 22050 "22.05 kHz".
std::string format_khz(std::uint32_t rate_hz);

}  // namespace sorvel::audio
