/*
 * Fills a `FontTable` for one export by turning the family names of the style profile and of the
 * book's own JSON into loaded sets. `load_export_fonts` drives the work: the names are gathered,
 * `collect_book_font_faces` reads the project's files, `resolve_export_font_faces` adds shipped or
 * system faces for families still absent, and `load_family_set` groups the records into sets. Two
 * keys are in play: the normalised family matches faces and caches sets, while `font_cache_key`
 * indexes the table's custom map. A set exists only with a regular face, and a null set is what
 * sends a lookup on to its next source.
 */
#include "src/fonts/faces/font_loader.hpp"

#include <algorithm>
#include <future>
#include <map>
#include <string_view>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "model/story/utf.hpp"
#include "src/domain/style/custom_fonts.hpp"
#include "src/fonts/coverage/glyph_coverage.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/faces/system_fonts.hpp"
#include "src/platform/beside_this_thread.hpp"

namespace sorvel::fonts {

namespace fs = std::filesystem;

namespace {

// Regular stands first on purpose: `system_family_faces` keeps a file for the first style that
// finds it, so a file answering several styles is recorded as the regular face.
constexpr FaceStyle kStyles[] = {FaceStyle::Regular, FaceStyle::Bold, FaceStyle::Italic,
                                 FaceStyle::BoldItalic};

// Only the exact words "bold" and "italic" count; any other weight or style text, "700" for
// instance, lands in the regular slot. `face_record` writes the same words, so a style survives
// the trip through a record.
FaceStyle style_of(const ExportFontFace& face) {
  bool bold = face.weight == "bold", italic = face.style == "italic";
  return bold && italic ? FaceStyle::BoldItalic
         : bold         ? FaceStyle::Bold
         : italic       ? FaceStyle::Italic
                        : FaceStyle::Regular;
}

FacePtr& slot_of(FontSet& set, FaceStyle style) {
  switch (style) {
    case FaceStyle::Bold:
      return set.bold;
    case FaceStyle::Italic:
      return set.italic;
    case FaceStyle::BoldItalic:
      return set.bold_italic;
    case FaceStyle::Regular:
      break;
  }
  return set.regular;
}

// Groups face records into one set. The first record that loads for a style wins, and one without
// data or with unreadable bytes leaves its slot open for a later record.
FontSetPtr set_from_files(const std::string& family, const std::vector<ExportFontFace>& files) {
  auto set = std::make_shared<FontSet>();
  set->family = family;
  for (const ExportFontFace& file : files) {
    FacePtr& slot = slot_of(*set, style_of(file));
    if (slot || !file.data) continue;
    auto face = LoadedFace::from_bytes(file.data);
    if (!face) continue;
    slot = face.value();
    // Only files that filled a slot are recorded, so `face_files` matches the faces in the set.
    set->face_files.push_back(file);
  }
  // `FontSet::face_for` falls back to the regular face without testing it, so a set lacking one
  // must not leave here. A family with only a bold file gives null, and the caller tries its next
  // source.
  if (!set->regular) return nullptr;
  return set;
}

// Lists each family the profile names, body and heading first. Repeats stay in, so callers remove
// duplicates by their own key, and the drop capital's family is listed whether or not the drop
// capital is enabled.
std::vector<std::string> profile_families(const model::StyleProfile& style) {
  std::vector<std::string> families = {style.typography.body_font_family,
                                       style.typography.heading_font_family};
  for (const auto* family : {&style.chapter_title_font_family, &style.chapter_number_font_family})
    if (*family) families.push_back(**family);
  if (style.page_furniture && style.page_furniture->page_number_font_family)
    families.push_back(*style.page_furniture->page_number_font_family);
  for (const model::HeadingStyleRule& rule : style.heading_rules)
    if (rule.font_family) families.push_back(*rule.font_family);
  if (style.drop_cap && style.drop_cap->font_family) families.push_back(*style.drop_cap->font_family);
  families.erase(
      std::remove_if(families.begin(), families.end(), [](const std::string& f) { return f.empty(); }),
      families.end());
  return families;
}

ExportFontFace face_record(const std::string& family, FaceStyle style, FontBytes bytes, std::string format) {
  ExportFontFace face;
  face.family = family;
  face.weight = style == FaceStyle::Bold || style == FaceStyle::BoldItalic ? "bold" : "normal";
  face.style = style == FaceStyle::Italic || style == FaceStyle::BoldItalic ? "italic" : "normal";
  face.format = std::move(format);
  face.data = std::move(bytes);
  return face;
}

std::vector<ExportFontFace> system_family_faces(const std::string& family) {
  std::vector<ExportFontFace> faces;
  std::vector<fs::path> seen;
  for (FaceStyle style : kStyles) {
    bool bold = style == FaceStyle::Bold || style == FaceStyle::BoldItalic;
    bool italic = style == FaceStyle::Italic || style == FaceStyle::BoldItalic;
    auto found = find_system_face(family, bold, italic);
    // The record keeps a file's bytes but no face index, so only the face at index 0 can be used.
    // A path already seen is skipped too, or one file would be listed under several styles.
    if (!found || found->index != 0 || std::find(seen.begin(), seen.end(), found->path) != seen.end())
      continue;
    seen.push_back(found->path);
    if (auto bytes = read_font_file(found->path))
      faces.push_back(face_record(family, style, *bytes, font_file_format(found->path)));
  }
  return faces;
}

// The index of the quote that closes the JSON string opened at `open`; npos when none does.
std::size_t string_end(std::string_view text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    // The character after a backslash is stepped over, so an escaped quote does not end the
    // string: in "a\"b" with `open` at 0, the quote at 3 is passed and 5 is returned.
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i;
  }
  return std::string_view::npos;
}

// Every "fontFamily" member whose value is a text, from compact JSON text, in the order met: a
// string followed by a colon is a key (values never are), and a member whose value is not a text
// is read into like any other. Reading the text is several times quicker than a tree of it.
void collect_font_families(std::string_view text, std::vector<std::string>& families) {
  constexpr std::string_view key = "\"fontFamily\":\"";
  // Strings are stepped over whole, so prose that quotes a "fontFamily" member is never taken for
  // a key: its quotes are escaped and lie inside one string. Text that breaks off in a string ends
  // the scan, keeping the families found so far.
  for (std::size_t open = text.find('"'); open != std::string_view::npos;) {
    const std::size_t close = string_end(text, open);
    if (close == std::string_view::npos) return;
    std::size_t after = close + 1;
    // The key pattern ends with the value's opening quote, so null, number and object values fail
    // here. It also relies on compact text, with no space around the colon.
    if (after < text.size() && text[after] == ':' && text.compare(open, key.size(), key) == 0) {
      // For "fontFamily":"Lato" with `open` at 0, `close` is 11, the colon is at 12, `value_open`
      // is 13 and `value_close` 18, which leaves the four characters from 14.
      const std::size_t value_open = after + 1;
      const std::size_t value_close = string_end(text, value_open);
      if (value_close == std::string_view::npos) return;
      std::string_view inside = text.substr(value_open + 1, value_close - value_open - 1);
      std::string value(inside);
      // Only a value with an escape needs the JSON parser; the rest are already their own text.
      if (inside.find('\\') != std::string_view::npos) {
        auto parsed = json::parse(text.substr(value_open, value_close - value_open + 1));
        if (!parsed || !parsed->is_string()) return;
        value = parsed->as_string();
      }
      // Duplicates are dropped by exact spelling, so "Lato" and "lato" both stay; they meet later
      // under one normalised key.
      if (!model::utf::is_blank(value) && std::find(families.begin(), families.end(), value) == families.end())
        families.push_back(std::move(value));
      after = value_close + 1;
    }
    open = text.find('"', after);
  }
}

}  // namespace

std::string font_file_format(const fs::path& path) {
  const std::string extension = path.extension().string();
  // `extension()` includes the dot, which is cut off here; a name ending in a bare dot gives an
  // empty format as well.
  return extension.empty() ? std::string() : json::ascii_lower(extension.substr(1));
}

std::vector<std::string> book_font_families(const model::Book& book) {
  std::vector<std::string> families;
  // The sections are joined into one JSON array by hand, so a single scan covers them all. They go
  // before the paragraph styles, which sets the order of the families returned.
  std::string sections = "[";
  for (std::size_t i = 0; i < book.sections.size(); ++i) {
    if (i > 0) sections += ',';
    model::write_section(book.sections[i], sections);
  }
  sections += ']';
  collect_font_families(sections, families);
  collect_font_families(json::write_compact(book.pro_styles), families);
  return families;
}

std::vector<ExportFontFace> collect_project_font_faces(const fs::path& project,
                                                       const model::StyleProfile& style,
                                                       const std::vector<std::string>& more_families) {
  std::vector<ExportFontFace> faces;
  auto files = list_project_font_files(project);
  // A folder that cannot be listed gives no faces rather than an error, and a single unreadable
  // file is likewise passed over below.
  if (!files) return faces;
  std::vector<std::string> wanted;
  for (const std::string& family : profile_families(style)) wanted.push_back(normalize_font_family(family));
  for (const std::string& family : more_families) wanted.push_back(normalize_font_family(family));
  for (const ProjectFontFile& file : *files) {
    if (std::find(wanted.begin(), wanted.end(), normalize_font_family(file.family)) == wanted.end()) continue;
    auto bytes = read_project_font_file(file.path);
    if (!bytes) continue;
    ExportFontFace face;
    face.family = file.family;
    face.format = font_file_format(file.path);
    face.data = *bytes;
    face.path = file.path.string();
    // Weight and style are searched for in the normalised subfamily: "Bold Oblique" becomes
    // "boldoblique" and gives bold and italic, and "SemiBold" counts as bold too. If the file
    // cannot be inspected, both keep the record's defaults.
    if (auto info = inspect_font_file(**bytes, file.family)) {
      std::string sub = normalize_font_family(info->subfamily);
      face.weight = sub.find("bold") != std::string::npos ? "bold" : "normal";
      face.style = sub.find("italic") != std::string::npos || sub.find("oblique") != std::string::npos
                       ? "italic"
                       : "normal";
    }
    faces.push_back(std::move(face));
  }
  return faces;
}

namespace {

// A format that names a file: lower-case letters and digits only, else "ttf" (the text goes into
// package file names and style sheets).
std::string plain_format(std::string format) {
  // The test for empty is needed because `all_of` is true for an empty range. "woff2" passes
  // unchanged, while a format with a dot or a slash becomes "ttf".
  const bool plain = !format.empty() && std::all_of(format.begin(), format.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  return plain ? format : "ttf";
}

}  // namespace

std::vector<ExportFontFace> collect_book_font_faces(const fs::path& project,
                                                    const std::vector<model::ImageAsset>& assets,
                                                    const model::StyleProfile& style,
                                                    const std::vector<std::string>& more_families) {
  std::vector<ExportFontFace> faces = collect_project_font_faces(project, style, more_families);
  // Every custom font is offered, asked for or not: the single-file page embeds them all.
  if (!style.custom_fonts || style.custom_fonts->empty()) return faces;

  // What is already gathered, by name, weight and style (the bytes are not compared).
  std::vector<domain::FontFace> gathered;
  for (const ExportFontFace& face : faces) gathered.push_back({face.family, face.weight, face.style, face.format, {}});
  // The faces already known were entered without bytes, only to block duplicates. Entries from
  // this index on are the new ones, and only those are turned into records below.
  const std::size_t known = gathered.size();
  std::vector<domain::AssetFileRef> refs;
  for (const model::ImageAsset& asset : assets) refs.push_back({asset.id, asset.filename});
  const domain::FontFileReader read = [](const fs::path& path) -> std::optional<std::string> {
    auto bytes = read_project_font_file(path);
    if (!bytes || !*bytes) return std::nullopt;
    return std::string(**bytes);
  };
  domain::gather_custom_fonts(*style.custom_fonts, refs, project / "assets", read, gathered);
  for (std::size_t i = known; i < gathered.size(); ++i) {
    domain::FontFace& found = gathered[i];
    ExportFontFace face;
    face.family = found.name;
    face.weight = found.bold() ? "bold" : "normal";
    face.style = found.italic() ? "italic" : "normal";
    face.format = plain_format(std::move(found.format));
    face.data = make_font_bytes(std::move(found.bytes));
    faces.push_back(std::move(face));
  }
  return faces;
}

// A family with even one project face gets no shipped or system faces here, so its styles are not
// mixed from several sources in this list. The key is added to `done` before the search, so a
// family named for both body and heading is resolved once.
std::vector<ExportFontFace> resolve_export_font_faces(const std::vector<ExportFontFace>& project_faces,
                                                      const model::StyleProfile& style) {
  std::vector<ExportFontFace> faces = project_faces;
  std::vector<std::string> done;
  for (const ExportFontFace& face : project_faces) done.push_back(normalize_font_family(face.family));
  for (const std::string& family : profile_families(style)) {
    std::string key = normalize_font_family(family);
    if (std::find(done.begin(), done.end(), key) != done.end()) continue;
    done.push_back(key);
    std::vector<ExportFontFace> shipped;
    for (FaceStyle style : kStyles)
      if (auto face = builtin_export_face(family, style)) shipped.push_back(std::move(*face));
    // The system is asked only when no style of the family is shipped.
    for (ExportFontFace& face : shipped.empty() ? system_family_faces(family) : shipped)
      faces.push_back(std::move(face));
  }
  return faces;
}

// Tries three sources in turn and takes the first that yields a regular face. If the project has
// only a bold file of a family, its set is null and the shipped faces, then the system's, are
// tried under the same name.
FontSetPtr load_family_set(const std::string& family, const std::vector<ExportFontFace>& faces) {
  std::string key = normalize_font_family(family);
  if (key.empty()) return nullptr;
  std::vector<ExportFontFace> own;
  for (const ExportFontFace& face : faces)
    if (normalize_font_family(face.family) == key) own.push_back(face);
  if (auto set = set_from_files(family, own)) return set;
  // A face the program ships is found by its name before the system's fonts are asked, so a
  // design that names one prints the same everywhere.
  if (auto set = builtin_family_set(family)) return set;
  return set_from_files(family, system_family_faces(family));
}

FontSetPtr builtin_family_set(const std::string& family) {
  std::vector<ExportFontFace> files;
  for (FaceStyle style : kStyles)
    if (auto face = builtin_export_face(family, style)) files.push_back(std::move(*face));
  return set_from_files(family, files);
}

FontTable load_export_fonts(const model::Book& book, const model::StyleProfile& style,
                            const std::optional<fs::path>& project) {
  FontTable table;
  // The book's whole text, which says whether it holds handwritten notes and which scripts its
  // faces must cover, is written beside the reading of its families and the loading of its sets.
  std::future<std::string> book_text =
      platform::beside_this_thread([&book] {
        std::string text;
        model::write_book(book, text);
        return text;
      });
  std::vector<ExportFontFace> project_faces;
  const std::vector<std::string> run_families = book_font_families(book);
  if (project) project_faces = collect_book_font_faces(*project, book.assets, style, run_families);
  std::vector<ExportFontFace> faces = resolve_export_font_faces(project_faces, style);
  std::map<std::string, FontSetPtr> loaded;  // by normalised family: each family once per export
  auto set_for = [&](const std::string& family) -> FontSetPtr {
    std::string key = normalize_font_family(family);
    if (key.empty()) return nullptr;
    auto found = loaded.find(key);
    // A null set is cached as well, so a family found nowhere is searched for only once.
    if (found != loaded.end()) return found->second;
    return loaded[key] = load_family_set(family, faces);
  };
  auto builtin = [&](const std::string& family) {
    // Normalised keys hold no colon, so the prefix keeps a built-in set apart from a project's or
    // system's set of the same name.
    std::string key = "builtin:" + family;
    auto found = loaded.find(key);
    if (found != loaded.end()) return found->second;
    return loaded[key] = builtin_family_set(family);
  };
  const std::string& body = style.typography.body_font_family;
  table.body = set_for(body);
  // The body gets a built-in substitute chosen by its name: "Arial Narrow" normalises to
  // "arialnarrow", begins with a sans prefix and gets Inter, while an empty name gets Gelasio.
  if (!table.body) table.body = builtin(is_sans_family(body) ? "Inter" : "Gelasio");
  const std::string& heading = style.typography.heading_font_family;
  // Names that normalise alike share the body's set, including any substitute it received. A
  // heading family left empty beside a named body stays null.
  table.heading =
      normalize_font_family(heading) == normalize_font_family(body) ? table.body : set_for(heading);
  if (!table.heading && !heading.empty())
    table.heading = builtin(is_sans_family(heading) ? "Inter" : "Gelasio");
  if (style.chapter_title_font_family) table.chapter_title = set_for(*style.chapter_title_font_family);
  if (style.chapter_number_font_family) table.chapter_number = set_for(*style.chapter_number_font_family);
  if (style.page_furniture && style.page_furniture->page_number_font_family)
    table.page_furniture = set_for(*style.page_furniture->page_number_font_family);
  for (const model::HeadingStyleRule& rule : style.heading_rules) {
    // Level 0 counts as 1, so rules for 0 and 1 compete for index 0 and the first whose family
    // loads keeps it. Levels above 3 have no slot.
    unsigned level = rule.level == 0 ? 1 : rule.level;
    if (level <= 3 && rule.font_family && !table.heading_levels[level - 1])
      table.heading_levels[level - 1] = set_for(*rule.font_family);
  }
  if (style.drop_cap && style.drop_cap->enabled && style.drop_cap->font_family)
    table.drop_cap = set_for(*style.drop_cap->font_family);
  table.built_in_serif = builtin("Gelasio");
  table.built_in_sans = builtin("Inter");
  table.monospace = builtin("Source Code Pro");
  // A future gives its value once, so the text is kept for both the note search and the fallback
  // choice. The quotes belong to the search: a note's name quoted within longer prose has escaped
  // quotes and does not match.
  const std::string text = book_text.get();
  if (text.find("\"WrittenNote\"") != std::string::npos) table.handwriting = builtin("Caveat");
  for (const std::string& family : profile_families(style))
    if (auto set = set_for(family)) table.custom[font_cache_key(family)] = set;
  // The families the author gave runs and named parts of blocks (a letter's salutation, a chat's
  // messages), each from the project's faces or the system's; a family found nowhere stays
  // out of the map, so its text falls back to the body face.
  for (const std::string& family : run_families)
    if (!table.custom.count(font_cache_key(family)))
      if (auto set = set_for(family)) table.custom[font_cache_key(family)] = set;
  table.figure_flags = figure_style_feature_flags(style.typography.figure_style);
  table.fallback_files = collect_export_font_faces(project_faces, style, builtin_export_needs_of_text(text));
  // Files that fail to load are left out, so `fallback_faces` can be shorter than `fallback_files`
  // and their indices need not agree.
  for (const ExportFontFace& file : table.fallback_files)
    if (auto face = LoadedFace::from_bytes(file.data)) table.fallback_faces.push_back(face.value());
  return table;
}

FontTable cover_wrap_fonts(const model::Book& book, const std::optional<fs::path>& project) {
  if (book.style_profiles.empty()) return FontTable{};
  // Starting from the first profile gives a valid style even when no id matches the active one.
  const model::StyleProfile* style = &book.style_profiles.front();
  for (const model::StyleProfile& profile : book.style_profiles) {
    if (profile.id == book.active_style_profile_id) {
      style = &profile;
      break;
    }
  }
  return load_export_fonts(book, *style, project);
}

bool face_has_small_caps(const FontTable& table, const FontSlot& slot, FaceStyle style) {
  const FontSet* set = font_set_for_slot(table, slot);
  // `face_for` may substitute another face, so the answer concerns the face actually used: bold
  // italic in a set with only regular and bold tests the bold one.
  return set != nullptr && resolve_face_metrics(set->face_for(style)).has_feature("smcp");
}

// Records are not made unique: when the heading shares the body's set, its files appear twice.
std::vector<ExportFontFace> face_files_of_sets(const FontTable& table) {
  std::vector<ExportFontFace> files;
  for (const FontSetPtr* set :
       {&table.body, &table.heading, &table.chapter_title, &table.chapter_number, &table.page_furniture,
        &table.heading_levels[0], &table.heading_levels[1], &table.heading_levels[2], &table.drop_cap,
        &table.built_in_serif, &table.built_in_sans, &table.handwriting, &table.monospace})
    if (*set) files.insert(files.end(), (*set)->face_files.begin(), (*set)->face_files.end());
  return files;
}

}  // namespace sorvel::fonts
