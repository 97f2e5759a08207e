// Theme and atmosphere checks.
#include "src/domain/world/theme/theme_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "json/utf8/digit_values.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain {
namespace {

constexpr std::array<std::string_view, 3> kPlainPresets = {"paper", "forest", "midnight"};
constexpr std::array<std::string_view, 3> kFontFamilies = {"sans", "serif", "system"};
constexpr std::array<std::string_view, 3> kSources = {"cover", "image", "bundled"};
constexpr std::array<std::string_view, 3> kModes = {"off", "immersive", "quiet"};
constexpr std::array<std::string_view, 5> kPictureEndings = {".png", ".jpg", ".jpeg", ".webp", ".svg"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view value) {
  return std::find(names.begin(), names.end(), value) != names.end();
}

// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above it.
// Byte 10 is 0.0392 and takes the line to about 0.0030; byte 255 gives 1.
double linear_channel(int byte) {
  const double c = byte / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool is_picture_file_name(std::string_view name) {
  if (name.size() > 255) return false;
  if (model::utf::is_blank(name)) return false;
  // Without separators or a colon the text can only be a bare file name, with no folder, drive or
  // URL scheme.
  if (name.find_first_of("/\\:") != std::string_view::npos) return false;
  for (std::size_t at = 0; at < name.size();) {
    // `next` advances `at`. Whole characters are decoded because the controls from 0x80 to 0x9F
    // take two bytes in UTF-8, and their second byte also occurs in ordinary letters.
    const char32_t c = model::utf::next(name, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  std::string lower(name);
  // ASCII folding is enough because the endings are ASCII; "Map.PNG" passes.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::any_of(kPictureEndings.begin(), kPictureEndings.end(),
                     [&](std::string_view end) { return lower.ends_with(end); });
}

// Both ends count as inside; NaN and the infinities do not.
bool within(double value, double bound) { return std::isfinite(value) && value >= 0.0 && value <= bound; }

}  // namespace

std::optional<double> relative_luminance(std::string_view color) {
  if (color.size() != 7 || color[0] != '#') return std::nullopt;
  int bytes[3];
  for (int channel = 0; channel < 3; ++channel) {
    // Channel 1 reads characters 3 and 4, so "#1a2b3c" gives the bytes 26, 43 and 60.
    const int high = json::hex_digit(color[1 + 2 * channel]);
    const int low = json::hex_digit(color[2 + 2 * channel]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[channel] = high * 16 + low;
  }
  // The weights add up to 1, so white has luminance 1 and black 0.
  return 0.2126 * linear_channel(bytes[0]) + 0.7152 * linear_channel(bytes[1]) +
         0.0722 * linear_channel(bytes[2]);
}

std::optional<double> theme_contrast_ratio(std::string_view background, std::string_view foreground) {
  const auto back = relative_luminance(background);
  if (!back) return std::nullopt;
  const auto fore = relative_luminance(foreground);
  if (!fore) return std::nullopt;
  // Sorting the two makes the ratio independent of the argument order and at least 1. Black and
  // white give 1.05 / 0.05 = 21.
  const double lighter = std::max(*back, *fore);
  const double darker = std::min(*back, *fore);
  return (lighter + 0.05) / (darker + 0.05);
}

bool world_atmosphere_is_valid(const model::WorldAtmosphere& a) {
  if (!one_of(kSources, a.source)) return false;
  if (!one_of(WORLD_SCENERY, a.scene)) return false;
  if (!one_of(kModes, a.mode)) return false;
  // A given image name is checked whatever the source is, but only the source "image" requires
  // one.
  if (a.image && !is_picture_file_name(*a.image)) return false;
  if (a.source == "image" && !a.image) return false;
  return within(a.intensity, 1.0) && within(a.blur, 24.0) && within(a.overlay, 1.0) &&
         within(a.grain, 0.25) && within(a.focal_x, 100.0) && within(a.focal_y, 100.0);
}

Result<void> check_world_theme(model::WorldTheme& theme) {
  const bool preset = one_of(kPlainPresets, theme.preset) || one_of(WORLD_SCENERY, theme.preset);
  if (theme.version != 1 || !preset || !one_of(kFontFamilies, theme.body_font) ||
      !one_of(kFontFamilies, theme.heading_font))
    return make_error(std::string(kUnsupportedTheme));
  // A theme without an atmosphere passes this step.
  if (theme.atmosphere && !world_atmosphere_is_valid(*theme.atmosphere))
    return make_error(std::string(kAtmosphereRejected));
  const model::WorldThemeColors& c = theme.colors;
  const std::string* backgrounds[] = {&c.background, &c.surface};
  const std::string* foregrounds[] = {&c.text, &c.muted, &c.accent};
  // The pair order decides which message is returned: low contrast of the text on the background
  // is reported before a malformed accent or surface is reached.
  for (const std::string* back : backgrounds)
    for (const std::string* fore : foregrounds) {
      const auto ratio = theme_contrast_ratio(*back, *fore);
      if (!ratio) return make_error(std::string(kMalformedColors));
      if (*ratio < 4.5) return make_error(std::string(kLowContrast));
    }
  return {};
}

}  // namespace sorvel::domain
