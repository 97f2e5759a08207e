// The check a face passes before anything is set in it or copied from it: an import, the print's
// font loading and an ebook's embedding all load faces through LoadedFace, which asks this first,
// so a damaged file is refused once, in one place, instead of printing or packaging nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct hb_face_t hb_face_t;

namespace sorvel::fonts {

// What is wrong with face `index` of the bytes, as a clause ("its “cmap” table runs past the end
// of the file"); nothing when the face can be used, or when the bytes are no sfnt font at all (the
// caller's own parse says so). Checked: every table the directory lists lies inside the file; the
// character map gives glyphs; the glyph locations stay inside the glyph table; a sample of the
// mapped glyphs loads in FreeType; HarfBuzz reads the substitution and positioning tables the file
// holds. `face` is HarfBuzz's face of the same bytes, whose parsed tables the check leaves cached.
std::optional<std::string> face_damage(std::string_view bytes, unsigned index, hb_face_t* face);
std::optional<std::string> face_damage(std::string_view bytes, unsigned index = 0);

}  // namespace sorvel::fonts
