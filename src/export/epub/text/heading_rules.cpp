/*
 * Merges the profile's heading rules into three complete records and writes those as CSS.
 * heading_records does the cleaning of alignment, family and tracking, so heading_level_rules only
 * asks whether a value is present. heading_level_styles reads the profile directly and picks
 * differently: the first rule of a level counts there, the last one in the records.
 */
#include "src/export/epub/text/heading_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/story/utf.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/run_marks.hpp"
#include "src/fonts/faces/font_names.hpp"

namespace sorvel::exporting {
namespace {

// Keeps trailing zeros, unlike format_decimal_3: 12 / 12 to three decimals is "1.000".
std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
  return text;
}

// A tracking clamped to -0.05 … 1 and taken to the thousandth; none when it comes to 0.
std::optional<float> tracking(const std::optional<float>& value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  // Clamped before rounding: -0.2 becomes -0.05 and 0.0126 becomes 0.013, while 0.0004 rounds to 0
  // and so counts as no tracking.
  const double rounded = std::round(std::clamp(double(*value), -0.05, 1.0) * 1000) / 1000;
  if (rounded == 0) return std::nullopt;
  return float(rounded);
}

model::HeadingStyleRule built_in(std::uint8_t level, float size, float before, float after) {
  model::HeadingStyleRule record;
  record.level = level;
  record.font_size_pt = size;
  record.spacing_before_em = before;
  record.spacing_after_em = after;
  record.font_weight = "bold";
  record.uppercase = false;
  record.small_caps = false;
  return record;
}

}  // namespace

std::vector<std::string> heading_level_styles(const model::StyleProfile& profile) {
  std::vector<std::string> families;
  for (int level = 1; level <= 3; ++level) {
    const auto rule = std::find_if(profile.heading_rules.begin(), profile.heading_rules.end(),
                                   [&](const model::HeadingStyleRule& r) { return r.level == level; });
    // A first rule without a family settles its level; a later rule of that level is not
    // consulted.
    if (rule == profile.heading_rules.end() || !rule->font_family) continue;
    const std::string family(model::utf::trim(*rule->font_family));
    if (!family.empty() && std::find(families.begin(), families.end(), family) == families.end())
      families.push_back(family);
  }
  return families;
}

std::array<model::HeadingStyleRule, 3> heading_records(const model::StyleProfile& profile) {
  std::array<model::HeadingStyleRule, 3> records{built_in(1, 22, 1.5f, 0.75f), built_in(2, 17, 1.2f, 0.5f),
                                                 built_in(3, 14, 1.0f, 0.4f)};
  for (const model::HeadingStyleRule& rule : profile.heading_rules) {
    // Level 0 has no record: the index below would wrap around to a huge number.
    if (rule.level == 0) continue;
    // Level 5 lands in index 2. The record's own level is left alone, so it is still written as
    // h3.
    model::HeadingStyleRule& record = records[std::min<std::size_t>(rule.level, 3) - 1];
    record.font_size_pt = rule.font_size_pt;
    record.font_weight = rule.font_weight;
    record.spacing_before_em = rule.spacing_before_em;
    record.spacing_after_em = rule.spacing_after_em;
    record.uppercase = rule.uppercase.value_or(false);
    record.small_caps = rule.small_caps.value_or(false);
    const bool aligned = rule.text_align == "center" || rule.text_align == "right" || rule.text_align == "left";
    record.text_align = aligned ? rule.text_align : std::nullopt;
    // Cleared first, so that a family from an earlier rule of the same level does not survive a
    // later rule without one.
    record.font_family.reset();
    if (rule.font_family && !model::utf::is_blank(*rule.font_family))
      record.font_family = std::string(model::utf::trim(*rule.font_family));
    record.tracking_em = tracking(rule.tracking_em);
    // A rule's own tracking of 0 has already become none here, so a small-capitals rule with 0
    // also takes the profile's value.
    if (!record.tracking_em && rule.small_caps.value_or(false))
      record.tracking_em = tracking(profile.typography.small_caps_tracking_em);
  }
  return records;
}

std::string heading_level_rules(const model::StyleProfile& profile, const std::string& heading_stack) {
  // Divisor for the em sizes, so it must be above zero: a 22 pt heading over a 12 pt body gives
  // 1.833em.
  const double base = profile.typography.base_font_size_pt > 0 ? profile.typography.base_font_size_pt : 12.0;
  const auto records = heading_records(profile);
  std::string css;
  for (const model::HeadingStyleRule& record : records) {
    const std::string family =
        record.font_family ? fonts::css_font_family_value(*record.font_family, "serif") : heading_stack;
    std::string line;
    if (record.uppercase.value_or(false)) line += "text-transform: uppercase;";
    if (record.small_caps.value_or(false)) line += "font-variant: small-caps;";
    if (record.tracking_em) line += "letter-spacing: " + format_decimal_3(*record.tracking_em) + "em;";
    if (record.text_align) line += "text-align:" + *record.text_align + ";";
    // The margins are in em of the heading's own size: 1.5em before a 22 pt h1 is 33 pt.
    css += "h" + std::to_string(record.level) + " {\n  font-family: " + family +
           ";\n  font-size: " + fixed(record.font_size_pt / base, 3) +
           "em;\n  font-weight: " + record.font_weight +
           ";\n  margin-top: " + shortest_decimal(record.spacing_before_em) +
           "em;\n  margin-bottom: " + shortest_decimal(record.spacing_after_em) +
           "em;\n  text-indent: 0;\n  " + line + "\n}\n";
  }
  // Centring inherited from a wrapper is lost once h1 sets its own alignment, so these titles need
  // a rule that outweighs plain h1.
  if (records[0].text_align == "left" || records[0].text_align == "right")
    css += "h1.part-title, h1.volume-title {\n  text-align: center;\n}\n";
  return css;
}

}  // namespace sorvel::exporting
