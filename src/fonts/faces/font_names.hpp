// Family names: the normalised form used to compare them, the sans test, the cache key of
// custom families, CSS font-family values and figure styles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::fonts {

// Lower case, letters and digits only ("Noto Sans" gives "notosans"). Never fails.
std::string normalize_font_family(std::string_view name);

// Whether a family reads as a sans-serif one by its name.
bool is_sans_family(std::string_view family);

// The 64-bit key of the trimmed, lower-cased name, under which custom families are kept.
std::uint64_t font_cache_key(std::string_view family);

// A CSS font-family value with a generic fallback: 'Family', fallback (the family written by
// `css_string_text`).
std::string css_font_family_value(std::string_view family, std::string_view fallback);

// A text as the inside of a single-quoted CSS string: a quote escaped by a backslash, a backslash
// and the control characters as hexadecimal escapes.
std::string css_string_text(std::string_view text);

// The typography's figure style: feature flags for the shaper, the canonical name, and the
// CSS declaration of the name.
unsigned figure_style_feature_flags(const std::optional<std::string>& setting);
std::optional<std::string> figure_style_name(const std::optional<std::string>& setting);
std::string figure_style_css(const std::optional<std::string>& canonical_name);

}  // namespace sorvel::fonts
