// The field table of the reader's label set and its rules.
#include "src/export/world_reader/pages/reader_labels.hpp"

namespace sorvel::exporting::world_reader {
namespace j = sorvel::json;

// Each line pairs a member with its JSON key, so renaming a member leaves the format alone while
// changing a key string alters it. An empty playback or models map can pass check_labels, yet
// render_reader_media and render_reader_models refuse it once playback is on or a model is chosen.
SORVEL_JSON_RECORD_TABLE(
    Labels, "Labels", j::refuse_unknown_keys(), j::field<&Labels::language>("language"),
    j::field<&Labels::contents>("contents"), j::field<&Labels::search>("search"),
    j::field<&Labels::search_hint>("searchHint"), j::field<&Labels::search_results>("searchResults"),
    j::field<&Labels::search_empty>("searchEmpty"), j::field<&Labels::search_more>("searchMore"),
    j::field<&Labels::search_clear>("searchClear"), j::field<&Labels::skip_to_content>("skipToContent"),
    j::field<&Labels::local_reader>("localReader"), j::field<&Labels::horizon>("horizon"),
    j::field<&Labels::everything>("everything"), j::field<&Labels::unavailable>("unavailable"),
    j::field<&Labels::facts>("facts"), j::field<&Labels::related>("related"),
    j::field<&Labels::back_to_contents>("backToContents"), j::field<&Labels::day>("day"),
    j::field<&Labels::no_events>("noEvents"), j::field<&Labels::timeline>("timeline"),
    j::field<&Labels::lineage>("lineage"), j::field<&Labels::lineage_empty>("lineageEmpty"),
    j::field<&Labels::lineage_cycle>("lineageCycle"), j::field<&Labels::map_features>("mapFeatures"),
    j::field<&Labels::map_labels_crowded>("mapLabelsCrowded"), j::field<&Labels::opens_into>("opensInto"),
    j::field<&Labels::canvas_cards>("canvasCards"), j::field<&Labels::canvas_groups>("canvasGroups"),
    j::field<&Labels::canvas_empty>("canvasEmpty"), j::field<&Labels::canvas_image>("canvasImage"),
    j::field<&Labels::canvas_swatch>("canvasSwatch"), j::field<&Labels::media>("media", j::defaulted),
    j::field<&Labels::playback>("playback", j::defaulted), j::field<&Labels::models>("models", j::defaulted),
    j::field<&Labels::prompts>("prompts"), j::field<&Labels::kinds>("kinds"),
    j::field<&Labels::relations>("relations"));

Result<Labels> read_labels(const json::Value& value) { return json::read_record<Labels>(value); }

std::string write_labels_json(const Labels& labels) { return json::write_compact(labels); }

// All failures give the same message, so the caller cannot tell which rule was broken. The tag
// "pt-BR" passes, while "en_US" fails on the underscore. The size test comes last because it has
// to write out the whole set; exactly 64,000 bytes still pass.
Result<void> check_labels(const Labels& labels) {
  const std::string& tag = labels.language;
  if (tag.empty() || tag.size() > 32) return make_error(std::string(kLabelsRefused));
  for (unsigned char c : tag) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return make_error(std::string(kLabelsRefused));
  }
  if (labels.day.find("{day}") == std::string::npos) return make_error(std::string(kLabelsRefused));
  if (write_labels_json(labels).size() > 64'000) return make_error(std::string(kLabelsRefused));
  return {};
}

// The result refers either into the map or to key itself, so both must outlive its use; do not
// keep the reference when key is a temporary. A label stored as empty text is returned empty, not
// replaced by the key.
const std::string& label_or_key(const LabelMap& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? key : found->second;
}

}  // namespace sorvel::exporting::world_reader
