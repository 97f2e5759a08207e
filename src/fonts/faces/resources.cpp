/*
 * Finds and reads fonts from two sources: files below a list of resource folders, and faces held
 * in the program's own data. A resource path is first checked as text, then tried in each folder
 * in order until one serves. A built-in face is looked up by a stem made from family and style,
 * and the outcome is kept in a process-wide cache behind a mutex. The two sources do not fall back
 * on each other.
 */
#include "src/fonts/faces/resources.hpp"

#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "src/fonts/faces/builtin_face_data.hpp"

namespace sorvel::fonts {

namespace {

namespace fs = std::filesystem;

bool stays_inside(std::string_view relative) {
  fs::path path(relative);
  if (relative.empty() || path.is_absolute() || relative.find('\0') != std::string_view::npos) return false;
  // Whole path parts are compared, so "a..b.ttf" passes, while "x/../y.ttf" is refused even though
  // it would end up inside. An embedded NUL is refused above because the system would end the path
  // there.
  for (const fs::path& part : path)
    if (part == "..") return false;
  return true;
}

const char* style_token(FaceStyle style) {
  switch (style) {
    case FaceStyle::Bold:
      return "Bold";
    case FaceStyle::Italic:
      return "Italic";
    case FaceStyle::BoldItalic:
      return "BoldItalic";
    case FaceStyle::Regular:
      break;
  }
  // Regular is returned after the switch, so a value outside the enum gets it as well.
  return "Regular";
}

}  // namespace

namespace {

// The resource folder the resolver names first, then the build tree's.
std::vector<fs::path> resource_folders(const platform::PathResolver& app) {
  std::vector<fs::path> folders;
  // Both the callable and its answer may be absent; the build folder is then the only entry, so
  // the list is never empty.
  if (app.resource_dir)
    if (auto installed = app.resource_dir()) folders.push_back(*installed);
  folders.emplace_back(SORVEL_BUILD_RESOURCE_DIR);
  return folders;
}

std::vector<fs::path> resource_folders() { return resource_folders(platform::desktop_path_resolver()); }

}  // namespace

Result<fs::path> resolve_builtin_font_path(std::string_view relative) {
  if (!stays_inside(relative))
    return make_error("Cannot read the bundled font \"" + std::string(relative) +
                      "\": the path leaves the resource folder");
  std::error_code error;
  std::string cause = "not found";
  for (const fs::path& folder : resource_folders()) {
    fs::path candidate = fs::canonical(folder / fs::path(relative), error);
    // The file is not opened here, so an unreadable copy in an earlier folder still wins, unlike
    // in read_resource_font_file_in.
    if (!error && fs::is_regular_file(candidate, error)) return candidate;
    if (error) cause = error.message();
  }
  return make_error("Cannot read the bundled font \"" + std::string(relative) + "\": " + cause);
}

Result<FontBytes> read_resource_font_file_in(const std::vector<fs::path>& folders,
                                             std::string_view relative) {
  if (!stays_inside(relative))
    return make_error("Cannot read the bundled font \"" + std::string(relative) +
                      "\": the path leaves the resource folder");
  // A copy in the first folder that cannot be read (cut short, unreadable) gives way to the next.
  std::string cause = "not found";
  // Each failure overwrites the cause, so the message tells of the last folder tried; with no
  // folders at all it stays "not found".
  for (const fs::path& folder : folders) {
    std::error_code error;
    fs::path candidate = fs::canonical(folder / fs::path(relative), error);
    if (error) {
      cause = error.message();
      continue;
    }
    if (!fs::is_regular_file(candidate, error)) {
      cause = error ? error.message() : "not a regular file";
      continue;
    }
    // The candidate is already canonical, which leaves read_font_file no link to follow.
    auto bytes = read_font_file(candidate);
    if (bytes) return bytes;
    cause = bytes.error();
  }
  return make_error("Cannot read the bundled font \"" + std::string(relative) + "\": " + cause);
}

Result<FontBytes> read_resource_font_file(const platform::PathResolver& app, std::string_view relative) {
  return read_resource_font_file_in(resource_folders(app), relative);
}

Result<FontBytes> read_resource_font_file(std::string_view relative) {
  return read_resource_font_file_in(resource_folders(), relative);
}

ResourceFontReader resource_font_reader(platform::PathResolver app) {
  // The reader owns its resolver, so it may outlive the caller's. The folders are worked out again
  // on each call, so a changed resource_dir answer takes effect.
  return
      [app = std::move(app)](const std::string& relative) { return read_resource_font_file(app, relative); };
}

ResourceFontReader resource_font_reader() { return resource_font_reader(platform::desktop_path_resolver()); }

namespace {

// The file stem of a built-in face ("Gelasio-Bold", "NotoSans-Regular"); none for a family not
// built in.
std::optional<std::string> builtin_stem(std::string_view family, FaceStyle style) {
  // Families match exactly, case included. The stem is built without checking that such a face
  // exists: "Source Code Pro" in BoldItalic gives "SourceCodePro-BoldItalic", and
  // load_builtin_face finds out whether the program carries it.
  static const std::map<std::string_view, std::string_view> stems = {
      {"Gelasio", "Gelasio"},
      {"Inter", "Inter"},
      {"Caveat", "Caveat"},
      {"Source Code Pro", "SourceCodePro"},
      {"Work Sans", "WorkSans"},
      {"Noto Sans", "NotoSans"},
      {"Noto Naskh Arabic", "NotoNaskhArabic"},
      {"Noto Sans Bengali", "NotoSansBengali"},
      {"Noto Sans Devanagari", "NotoSansDevanagari"},
      {"Noto Sans Symbols", "NotoSansSymbols"},
      {"Noto Sans Symbols 2", "NotoSansSymbols2"}};
  if (auto stem = stems.find(family); stem != stems.end())
    return std::string(stem->second) + "-" + style_token(style);
  return std::nullopt;
}

std::mutex& builtin_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold builtin_mutex for as long as they use the returned reference.
std::map<std::pair<std::string, FaceStyle>, Result<FontBytes>>& builtin_cache() {
  static std::map<std::pair<std::string, FaceStyle>, Result<FontBytes>> cache;
  return cache;
}

Result<FontBytes> load_builtin_face(std::string_view family, FaceStyle style) {
  const auto stem = builtin_stem(family, style);
  if (!stem) return make_error("\"" + std::string(family) + "\" is not a built-in font family");
  for (const BuiltinFaceData& face : builtin_face_data())
    if (face.stem == *stem) return make_font_bytes(std::string(face.bytes()));
  // A face the table lists for the family but the program does not carry (Caveat has no bold).
  return make_error("Cannot read the bundled font \"" + *stem + ".ttf\": not found");
}

}  // namespace

Result<FontBytes> read_builtin_face(std::string_view family, FaceStyle style) {
  // The lock stays held while loading, so two threads asking for the same face cannot both load
  // it.
  std::lock_guard lock(builtin_mutex());
  auto& cache = builtin_cache();
  auto key = std::make_pair(std::string(family), style);
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  // Failures are cached too, so a face that was not found stays so for the whole process. Later
  // callers share the first caller's bytes rather than a new copy.
  return cache.emplace(key, load_builtin_face(family, style)).first->second;
}

FontBytes builtin_face_bytes(std::string_view family, FaceStyle style) {
  auto read = read_builtin_face(family, style);
  // The error text is dropped here; callers must test the pointer for null before using it.
  return read ? *read : FontBytes();
}

}  // namespace sorvel::fonts
