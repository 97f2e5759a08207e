// The ambient player's volume, mute switch and repeat mode, kept for the author across restarts
// in "ambient-playback.json" with a revision that every save must name.
#pragma once

#include <cstdint>

#include "json/record.hpp"

namespace sorvel::model {

enum class AmbientRepeatMode : std::uint8_t { off, all, one };
SORVEL_JSON_ENUM(AmbientRepeatMode);

struct AmbientPreferences {
  std::uint32_t version = 1;
  std::uint64_t revision = 0;
  double volume = 0.15;
  bool muted = false;
  AmbientRepeatMode repeat_mode = AmbientRepeatMode::off;
  bool operator==(const AmbientPreferences&) const = default;
};
SORVEL_JSON_RECORD(AmbientPreferences);

}  // namespace sorvel::model
