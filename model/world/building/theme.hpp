// The World's theme: its preset, fonts, five colours, whether the look goes into the reader
// export, and an optional atmosphere of scenery. A theme is never read without its checks
// (supported version, preset and fonts; a local, bounded atmosphere; well-formed colours with
// 4.5:1 contrast). All three records refuse unknown keys; the tables live in theme.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/record.hpp"
#include "model/world/boards/board.hpp"  // WorldAtmosphere, the scenery behind a World or a board

namespace sorvel::model {

struct WorldThemeColors {
  std::string background;
  std::string surface;
  std::string text;
  std::string muted;
  std::string accent;
  bool operator==(const WorldThemeColors&) const = default;
};
SORVEL_JSON_RECORD(WorldThemeColors);

struct WorldTheme {
  std::uint8_t version = 0;
  std::string preset;
  std::string body_font;
  std::string heading_font;
  WorldThemeColors colors;
  bool include_in_reader_export = false;
  std::optional<WorldAtmosphere> atmosphere;
  bool operator==(const WorldTheme&) const = default;
};
SORVEL_JSON_RECORD(WorldTheme);

// The validated read of a theme from JSON text: null gives none; anything else is a `WorldTheme`,
// whose own reader applies the checks.
Result<std::optional<WorldTheme>> read_world_theme(std::string_view text);
inline Result<std::optional<WorldTheme>> read_world_theme(const char* text) {
  return read_world_theme(std::string_view(text));
}

// The World's `theme`, by the same validated read: from JSON text where the reader stands, from a
// parsed value handed over, and borrowed with the skipped keys reported (the borrowed reading is
// in parsed_value_readers.hpp).
Result<std::optional<WorldTheme>> read_world_theme(json::TextCursor& text);
Result<std::optional<WorldTheme>> read_world_theme(json::Value&& value);
Result<std::optional<WorldTheme>> read_world_theme(const json::Value& value,
                                                   json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
