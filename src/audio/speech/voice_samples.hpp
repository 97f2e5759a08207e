// A stored voice note decoded for the speech engine: one channel at 16,000 samples a second,
// each within -1 to 1. The decoding stops at the next buffer once the job is cancelled.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::audio {

Result<std::vector<float>> read_voice_samples(std::string_view bytes, std::string_view extension,
                                              const std::function<bool()>& cancelled);

}  // namespace sorvel::audio
