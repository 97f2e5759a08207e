// The font loader of an export: the writer's slot table filled from the style profile, each
// family resolved to the project's faces, else the system's, else a built-in family, and the
// export's fallback faces. Each face is loaded once per export and shared; faces reach the
// PDF document only when text is set in them (DocumentFonts).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/style_profile.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::fonts {

// The families the book's text names of its own: runs, named parts of blocks and the book's
// paragraph styles, each once, in the order first met.
std::vector<std::string> book_font_families(const model::Book& book);

// The format of a face read from a file: its extension without the dot, in lower case, so an
// OpenType file "Face.OTF" is listed like "face.otf"; empty for a file without one.
std::string font_file_format(const std::filesystem::path& path);

// The faces of the project's "fonts" folder for the families the profile uses (and `more_families`),
// with family, weight and style from their names.
std::vector<ExportFontFace> collect_project_font_faces(const std::filesystem::path& project,
                                                       const model::StyleProfile& style,
                                                       const std::vector<std::string>& more_families = {});

// The project's faces (above), then the profile's custom fonts in list order: each a font file
// among the book's assets, inside the project's "assets" folder, offered under its own name for
// the same families. A face of the same name, weight and style already gathered wins.
std::vector<ExportFontFace> collect_book_font_faces(const std::filesystem::path& project,
                                                    const std::vector<model::ImageAsset>& assets,
                                                    const model::StyleProfile& style,
                                                    const std::vector<std::string>& more_families = {});

// The faces an export needs for the profile's families: project faces first, then the shipped
// faces or else the installed system faces of the families the project does not carry.
std::vector<ExportFontFace> resolve_export_font_faces(const std::vector<ExportFontFace>& project_faces,
                                                      const model::StyleProfile& style);

// A family's set: its faces among `faces` (matched by normalised family), else the shipped
// faces of that name, else the system's faces; nothing when none has a regular face.
FontSetPtr load_family_set(const std::string& family, const std::vector<ExportFontFace>& faces);
// The built-in family ("Gelasio", "Inter", "Caveat", "Source Code Pro", "Work Sans") as a set.
FontSetPtr builtin_family_set(const std::string& family);

FontTable load_export_fonts(const model::Book& book, const model::StyleProfile& style,
                            const std::optional<std::filesystem::path>& project);

// The fonts of the cover wrap: those of the book's active style, else of its first style; a
// book without styles gets an empty table (every slot falls back).
FontTable cover_wrap_fonts(const model::Book& book, const std::optional<std::filesystem::path>& project);

// Whether the chosen face of the slot offers native small capitals ("smcp").
bool face_has_small_caps(const FontTable& table, const FontSlot& slot, FaceStyle style);

// The face-file records the table's sets keep, set by set in table order.
std::vector<ExportFontFace> face_files_of_sets(const FontTable& table);

}  // namespace sorvel::fonts
