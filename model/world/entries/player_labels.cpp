// The field table of the media player's labels.
#include "model/world/entries/player_labels.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(PlayerLabels, "PlayerLabels", j::refuse_unknown_keys(),
                         j::field<&PlayerLabels::open_source>("openSource"),
                         j::field<&PlayerLabels::fallback>("fallback"));

Result<std::optional<PlayerLabels>> player_labels_argument(const j::Value& args) {
  const j::Value* labels = args.find("labels");
  // An empty optional is a success here, so callers must tell it apart from the error returned
  // below.
  if (!labels || labels->is_null()) return std::optional<PlayerLabels>();
  // The labels are read whole: one that is missing or misread fails the call instead of leaving
  // the other in use.
  auto read = j::read_value<PlayerLabels>(*labels);
  if (!read) return std::move(read).take_error();
  return std::optional<PlayerLabels>(std::move(read).value());
}

}  // namespace sorvel::model
