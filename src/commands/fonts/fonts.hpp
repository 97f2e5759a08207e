// Font commands (glyph coverage, the web-font catalogue and downloads, the curated list).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/style/font_reports.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

// The largest face file sent to the front end as a web font (8 MiB).
inline constexpr std::size_t kMaxSentFontFaceBytes = 8 * 1024 * 1024;

// One face as a data URL the front end loads as a web font (always labelled font/ttf); a face
// past the limit is refused with "FONT_TOO_LARGE: "NAME" is too large to send over a session."
Result<model::FacePreview> font_face_data_url(const std::string& stem, std::string_view bytes);

void register_font_commands(app::AppContext& app);

}  // namespace sorvel::commands
