/*
 * Answers questions about installed fonts by building fontconfig patterns and copying the results
 * into plain structs and strings. Each public lookup takes one mutex, fetches the shared
 * configuration and gives an empty answer if there is none. The patterns, sets and lists a lookup
 * creates are destroyed before it returns, which is why nothing handed out may point into them.
 * Bitmap-only faces are filtered out in each query.
 */
#include "src/fonts/faces/system_fonts.hpp"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace sorvel::fonts {

namespace {

// fontconfig's configuration is process-wide; calls into it are serialised here.
std::mutex& fontconfig_mutex() {
  static std::mutex mutex;
  return mutex;
}

FcConfig* config() {
  // Loaded on the first call and kept for the process. A null result is kept too and not tried
  // again, so callers have to test for it. They also hold fontconfig_mutex.
  static FcConfig* loaded = FcInitLoadConfigAndFonts();
  return loaded;
}

std::string pattern_text(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  // Reads the first value only. The string belongs to the pattern, so it is copied before the
  // pattern can be destroyed.
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

std::optional<SystemFaceFile> face_of(FcPattern* pattern) {
  SystemFaceFile face;
  std::string file = pattern_text(pattern, FC_FILE);
  // Without a file there is nothing to load, so the pattern is dropped; a missing or negative
  // index merely leaves 0.
  if (file.empty()) return std::nullopt;
  face.path = file;
  int index = 0;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch && index >= 0)
    face.index = static_cast<unsigned>(index);
  face.family = pattern_text(pattern, FC_FAMILY);
  face.style = pattern_text(pattern, FC_STYLE);
  return face;
}

bool has_family(FcPattern* pattern, std::string_view family) {
  FcChar8* value = nullptr;
  // A face may carry several family names, so each is tried until fontconfig has no more.
  // Comparing sizes first keeps "Noto Sans" from matching the start of "Noto Sans Symbols".
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    std::string_view name(reinterpret_cast<const char*>(value));
    if (name.size() == family.size() && strncasecmp(name.data(), family.data(), family.size()) == 0)
      return true;
  }
  return false;
}

// Faces with outlines only: bitmap fonts cannot be embedded in print.
void require_outlines(FcPattern* pattern) { FcPatternAddBool(pattern, FC_OUTLINE, FcTrue); }

}  // namespace

std::optional<SystemFaceFile> find_system_face(std::string_view family, bool bold, bool italic) {
  if (family.empty()) return std::nullopt;
  std::lock_guard lock(fontconfig_mutex());
  FcConfig* cfg = config();
  if (cfg == nullptr) return std::nullopt;
  std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  require_outlines(pattern);
  // FcFontMatch expects both substitutions to have been applied to the pattern, the
  // configuration's first and then the defaults.
  FcConfigSubstitute(cfg, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(cfg, pattern, &result);
  // The match is a pattern of its own, so the query can go now. Weight and slant are not checked
  // afterwards: asking for bold in a family that has only a regular face yields that face.
  FcPatternDestroy(pattern);
  std::optional<SystemFaceFile> found;
  // fontconfig always answers with something; only the family asked for counts.
  if (match != nullptr && has_family(match, family)) found = face_of(match);
  if (match != nullptr) FcPatternDestroy(match);
  return found;
}

std::vector<SystemFaceFile> system_faces_covering(std::u32string_view characters, std::size_t limit) {
  std::vector<SystemFaceFile> faces;
  std::lock_guard lock(fontconfig_mutex());
  FcConfig* cfg = config();
  if (cfg == nullptr || limit == 0) return faces;
  FcCharSet* charset = FcCharSetCreate();
  // The characters go into one set, so a listed face has to cover all of them together.
  for (char32_t c : characters) FcCharSetAddChar(charset, c);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  require_outlines(pattern);
  // Only the properties named here are present in the listed patterns. They are the four that
  // face_of reads; without FC_FILE it would drop every face.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* list = FcFontList(cfg, pattern, objects);
  std::set<std::string> families;
  if (list != nullptr) {
    std::vector<SystemFaceFile> all;
    for (int i = 0; i < list->nfont; ++i)
      if (auto face = face_of(list->fonts[i])) all.push_back(std::move(*face));
    // Regular faces first, then by family, so each family is offered by its plainest face.
    std::sort(all.begin(), all.end(), [](const SystemFaceFile& a, const SystemFaceFile& b) {
      bool ra = a.style == "Regular" || a.style == "Book", rb = b.style == "Regular" || b.style == "Book";
      if (ra != rb) return ra;
      return std::tie(a.family, a.path) < std::tie(b.family, b.path);
    });
    // The first face seen of a family is the one kept. From A Bold, B Regular and A Regular the
    // sort gives A Regular, B Regular, A Bold; a limit of 3 then returns two faces, as A is
    // already taken.
    for (SystemFaceFile& face : all) {
      if (faces.size() >= limit) break;
      if (families.insert(face.family).second) faces.push_back(std::move(face));
    }
    FcFontSetDestroy(list);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(charset);
  return faces;
}

std::vector<std::string> system_font_families() {
  std::set<std::string> names;
  std::lock_guard lock(fontconfig_mutex());
  FcConfig* cfg = config();
  if (cfg == nullptr) return {};
  FcPattern* pattern = FcPatternCreate();
  require_outlines(pattern);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* list = FcFontList(cfg, pattern, objects);
  if (list != nullptr) {
    for (int i = 0; i < list->nfont; ++i) {
      std::string family = pattern_text(list->fonts[i], FC_FAMILY);
      // The set drops repeated names and sorts by byte value, so capitals come before small
      // letters.
      if (!family.empty()) names.insert(family);
    }
    FcFontSetDestroy(list);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return {names.begin(), names.end()};
}

// The result is ignored: if loading fails, later lookups simply come back empty.
void load_system_font_configuration() {
  std::lock_guard lock(fontconfig_mutex());
  (void)config();
}

}  // namespace sorvel::fonts
