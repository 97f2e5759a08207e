// The rules a World theme is read under: a supported version, preset and fonts; an atmosphere of
// local scenery and bounded numbers; five six-digit colours whose text, muted and accent
// colours reach 4.5:1 contrast on both the background and the surface.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "json/result.hpp"
#include "model/world/building/theme.hpp"

namespace sorvel::domain {

// The scenery names shared by the atmosphere's scene and the theme's scenery presets.
inline constexpr std::array<std::string_view, 28> WORLD_SCENERY = {
    "starfall-observatory", "neon-afterlight", "enchanted-mist",  "arcane-study",
    "wayfarer-inn",         "lantern-garden",  "highland-air",    "velvet-chateau",
    "mythic-citadel",       "ruins-at-dusk",   "heroic-horizons", "sunspire-desert",
    "sakura-bloom",         "rosewood-estate", "tidal-sanctuary", "noir-rain",
    "abyssal-blue",         "jade-canopy",     "aurora-reach",    "lavender-fields",
    "amber-woodland",       "glacial-light",   "coral-evening",   "obsidian-forge",
    "paris-after-dark",     "kyoto-rain",      "venetian-velvet", "riviera-morning"};

inline constexpr std::string_view kUnsupportedTheme =
    "The World theme uses an unsupported version, preset or font.";
inline constexpr std::string_view kAtmosphereRejected =
    "World atmosphere settings must use local scenery and bounded values.";
inline constexpr std::string_view kMalformedColors =
    "World theme colors must be six-digit hexadecimal colors.";
inline constexpr std::string_view kLowContrast =
    "World theme text and links need at least 4.5:1 contrast on both backgrounds.";

// The sRGB relative luminance of "#rrggbb" (either case), from 0 to 1; none for any other text.
std::optional<double> relative_luminance(std::string_view color);

// (L1 + 0.05) / (L2 + 0.05) of the lighter and darker colour; none when either is malformed.
std::optional<double> theme_contrast_ratio(std::string_view background, std::string_view foreground);

bool world_atmosphere_is_valid(const model::WorldAtmosphere& atmosphere);

// The first failing rule's message, in the order version and fonts, atmosphere, then the six
// colour pairs one after another.
Result<void> check_world_theme(model::WorldTheme& theme);

}  // namespace sorvel::domain
