#include "src/domain/layout/headings/heading_height.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/fonts/pdf/text_fitting.hpp"

namespace sorvel::domain {

namespace {

const model::HeadingStyleRule* rule_for(const model::StyleProfile& profile, std::uint8_t level) {
  for (const auto& rule : profile.heading_rules)
    if (rule.level == level) return &rule;
  return nullptr;
}

std::string ascii_lower_trimmed(std::string_view text) {
  std::string out(model::utf::trim(text));
  // A to Z only: the user's locale must not change how a weight name reads.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Tracking as the typesetter applies it; nothing when it comes to 0.
std::optional<float> usable_tracking(std::optional<float> tracking) {
  if (!tracking || !std::isfinite(*tracking)) return std::nullopt;
  const float t = clamp_tracking_em(*tracking);
  if (t == 0) return std::nullopt;
  return t;
}

// The words of a heading split at Unicode white space (a no-break or ideographic space too), as
// the paragraph spans split them.
std::vector<std::string> words_at_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (model::utf::is_white_space(model::utf::next(text, i))) {
      if (start != std::string_view::npos) words.emplace_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
  }
  if (start != std::string_view::npos) words.emplace_back(text.substr(start));
  return words;
}

}  // namespace

float heading_text_height(const fonts::FontTable& table, const model::StyleProfile& profile,
                          std::uint8_t level, std::string_view text, float measure, float line_spacing) {
  const model::HeadingStyleRule* rule = rule_for(profile, level);
  const float base = profile.typography.base_font_size_pt;
  const float size = rule ? rule->font_size_pt : base * (level == 1 ? 2.0f : level == 2 ? 1.5f : 1.2f);
  const bool uppercase = rule && rule->uppercase.value_or(false);
  const bool small_caps = rule && !uppercase && rule->small_caps.value_or(false);
  std::uint8_t face = face_bold;
  if (rule) {
    const std::string weight = ascii_lower_trimmed(rule->font_weight);
    if (weight == "400" || weight == "regular" || weight == "normal") face = face_regular;
  }
  const bool own_family = rule && rule->font_family && !model::utf::trim(*rule->font_family).empty();
  const TextSlot slot = own_family ? TextSlot{TextSlot::Kind::heading_level, level, {}}
                                   : TextSlot{TextSlot::Kind::heading, 0, {}};
  std::optional<float> tracking = usable_tracking(rule ? rule->tracking_em : std::nullopt);
  if (!tracking && small_caps) tracking = usable_tracking(profile.typography.small_caps_tracking_em);

  std::size_t lines = 0;
  if (small_caps) {
    FontTableMeasurer measurer(table);
    auto width = [&](std::string_view piece) {
      return small_caps_text_width(measurer, piece, size, face, slot, tracking.has_value(),
                                   tracking.value_or(0));
    };
    if (measure <= 0) {
      lines = text.empty() ? 0 : 1;
    } else {
      std::string line;
      for (const std::string& word : words_at_white_space(text)) {
        if (line.empty() || width(line) + width(" ") + width(word) <= measure) {
          line = line.empty() ? word : line + " " + word;
        } else {
          ++lines;
          line = word;
        }
      }
      if (!line.empty()) ++lines;
    }
  } else {
    const std::string shown = uppercase ? full_uppercase(text) : std::string(text);
    lines =
        fonts::wrap_text_to_width(table, shown, size, static_cast<fonts::FaceStyle>(face),
                                  font_slot_for(slot), measure, tracking.has_value(), tracking.value_or(0))
            .size();
  }
  return static_cast<float>(std::max<std::size_t>(lines, 1)) * line_spacing * size * mm_per_point *
         profile.typography.line_height_multiplier;
}

}  // namespace sorvel::domain
