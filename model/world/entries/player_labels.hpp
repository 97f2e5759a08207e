// The labels of the window that plays a World's media links, in the author's language: the
// button that opens the source and the text shown when a link cannot be played. Both required;
// unknown keys refused.
#pragma once

#include <optional>
#include <string>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::model {

struct PlayerLabels {
  std::string open_source;
  std::string fallback;
  bool operator==(const PlayerLabels&) const = default;
};
SORVEL_JSON_RECORD(PlayerLabels);

// The `labels` argument of the media player's command: absent or null is none (the window's own
// labels), an object or an array the labels; anything else, or labels that do not read, is
// refused with the reader's message.
Result<std::optional<PlayerLabels>> player_labels_argument(const json::Value& args);

}  // namespace sorvel::model
