// Whether one face, on its own and without any fallback face, has a glyph for a character.
#pragma once

#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

// True when the face's character map has a glyph for the character.
bool face_has_glyph(const LoadedFace& face, char32_t c);

}  // namespace sorvel::fonts
