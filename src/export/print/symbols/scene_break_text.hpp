// A scene break printed as a line of text: marks such as asterisms and fleurons are often missing
// from the body font, so each character is set in the body font where it has the glyph and
// otherwise in the first of the program's own symbol faces that has it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The index of the first built-in face with a glyph for the character, in the order they are
// tried (0 Noto Sans Symbols 2, 1 Noto Sans Symbols, 2 Inter); none when no face has it.
std::optional<std::size_t> builtin_face_for_char(char32_t c);

// One line of the text at the size, centred in the column (from the left margin when wider),
// on a new page when it does not fit; the cursor moves down one line, even for an empty text.
void draw_scene_break_text(PdfWriterContext& context, std::string_view text, float size_pt);

}  // namespace sorvel::print
