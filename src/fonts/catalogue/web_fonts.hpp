// The web-font catalogue the program carries, and downloading the TrueType faces of one
// family through the service's style-sheet interface ("/css2?family=").
#pragma once

#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::fonts {

extern const std::string_view web_font_catalogue_text;

// Parsed again on every call: "Invalid Google Fonts catalogue: " and the reader's message.
Result<std::vector<model::GoogleFontEntry>> load_web_font_catalogue();

// One requested style; styles are ordered by `italic` first, then `weight`.
struct WebFontStyle {
  std::uint8_t italic = 0;  // 0 or 1
  std::uint16_t weight = 400;
  auto operator<=>(const WebFontStyle&) const = default;
};

struct DownloadedFace {
  std::string name;  // the family's letters and digits, "-", and Regular, Italic, Bold or BoldItalic
  std::string data;  // the TrueType file as served
};

struct WebFontService {
  std::string host = "https://fonts.googleapis.com";  // the commands take the stored setting
  std::string ca_file;                                // trusted certificates; empty: the system's
  std::size_t style_sheet_limit = 1u << 20;
  std::size_t face_limit = 16u << 20;  // each face file at most this many bytes
  // How long each answer may take to begin, and again to be read whole.
  std::chrono::milliseconds response_limit{45'000};
  std::chrono::milliseconds body_limit{45'000};
};

// The faces of the family in the variants asked for ("regular", "700", "italic", ...), in the
// order the style sheet lists them, or one sentence for the author. Writes nothing to disk.
Result<std::vector<DownloadedFace>> download_web_font_faces(std::string_view family,
                                                            const std::vector<std::string>& variants,
                                                            const WebFontService& service = {});

// The value of one declaration ("font-weight:") in a style block, trimmed; nothing when absent.
std::optional<std::string> css_property_value(std::string_view block, std::string_view property);

// The style-sheet address: the family percent-encoded (blanks as "+") and the axis text.
Result<std::string> web_font_request_path(std::string_view family, const std::vector<std::string>& variants);

}  // namespace sorvel::fonts
