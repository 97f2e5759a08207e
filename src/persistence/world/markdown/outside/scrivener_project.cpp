/*
 * Maps the text documents of a Scrivener project to entries with an id, a kind, tags and a note
 * path. map_scrivener_documents refuses a project with no documents or too many, then takes the
 * documents in the reader's order and remembers the ids and paths already used. The folder names
 * decide the kind, and together with the title they form the path. The report is filled in the
 * same loop, before the document's fields are moved into the entry.
 */
#include "src/persistence/world/markdown/outside/scrivener_project.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <set>

#include "json/text.hpp"
#include "src/domain/citations/reference_text.hpp"
#include "src/domain/routines/routines.hpp"
#include "src/import/scrivener/scrivener_reader.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDocumentLimit = 5'000;

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Trims Unicode white space, so a no-break space goes too. The ends move by whole code points,
// which keeps a surrogate pair from being split.
std::string trimmed(std::string_view text) {
  const icu::UnicodeString u = unicode(text);
  int32_t start = 0, end = u.length();
  while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  std::string out;
  u.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

// The project's name as the author sees it: the ".scriv" folder's name, also when its binder
// file was chosen.
std::string project_name(const fs::path& project) {
  const auto usable = [](const fs::path& path) -> std::optional<std::string> {
    const std::string name = path.filename().string();
    if (name.empty() || !json::is_valid_utf8(name)) return std::nullopt;
    return name;
  };
  if (auto name = usable(project)) {
    std::string folded = *name;
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A chosen "Novel.scriv/Novel.scrivx" is passed over here and gives "Novel.scriv" from its
    // parent below. The test ignores ASCII letter case, but the name is returned as written.
    if (!folded.ends_with(".scrivx")) return *name;
  }
  // A path ending in a separator has an empty file name, and its parent path is then the project
  // folder itself. If neither name is usable, the result is empty.
  if (project.has_parent_path())
    if (auto name = usable(project.parent_path())) return *name;
  return {};
}

// A note path that reads like the binder (folders, then the title), or a numbered one when a
// title cannot stand as a file name.
std::string note_path(const importers::ScrivenerDocument& document, std::size_t index,
                      const std::set<std::string>& taken) {
  std::string path;
  for (const auto& folder : document.folders) path += trimmed(folder) + "/";
  path += trimmed(document.title) + ".md";
  // A separator in the title would add a folder to the path: "Act 1/2" would become "2.md" inside
  // "Act 1". Numbers count from 1, so the document at index 4 falls back to "documents/5.md".
  if (document.title.find_first_of("/\\:") != std::string::npos || !domain::is_safe_input_path(path) ||
      taken.contains(path))
    path = "documents/" + std::to_string(index + 1) + ".md";
  return path;
}

}  // namespace

std::string scrivener_entry_kind(const std::vector<std::string>& folders) {
  static const std::set<std::string> kPeople = {"cast", "people", "character", "characters",
                                                "character sketches"};
  static const std::set<std::string> kPlaces = {"place",    "places",    "setting",       "settings",
                                                "location", "locations", "worldbuilding", "world building"};
  // The search runs from the innermost folder outwards and the first known name decides: a
  // document in "Characters", then "Places", is a place. Unknown folders are passed over.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    // Lower-cased the same in every locale (a Turkish one would lower "I" to a dotless i).
    std::string key = domain::references::lowercase(trimmed(*folder));
    // Hyphens and underscores count as spaces, so "World_Building" matches "world building".
    for (char& c : key)
      if (c == '-' || c == '_') c = ' ';
    if (kPeople.contains(key)) return "person";
    if (kPlaces.contains(key)) return "place";
  }
  return "lore";
}

Result<ScrivenerMapping> map_scrivener_documents(const fs::path& project) {
  auto read = importers::read_scrivener_world_sources(project);
  if (!read) return std::move(read).take_error();
  if (read->documents.empty()) return make_error("WORLD_SCRIVENER_NOTHING_OUTSIDE_DRAFT");
  if (read->documents.size() > kDocumentLimit) return make_error("WORLD_SCRIVENER_TOO_MANY_DOCUMENTS");

  ScrivenerMapping mapping;
  mapping.report.project = project_name(project);
  // Without a title in the project, the folder's name serves as one.
  mapping.title = read->title.value_or(mapping.report.project);
  mapping.report.not_text = read->not_text;
  mapping.report.pictures = read->pictures_dropped;
  std::set<std::string> ids, paths;
  for (std::size_t i = 0; i < read->documents.size(); ++i) {
    auto& document = read->documents[i];
    ScrivenerEntry entry;
    // The id comes from the document's own id, so renaming or moving the document does not change
    // it.
    entry.id = "scrivener-" + content_hash_hex(document.id);
    // Documents that share an id are told apart by a number: the second is hashed with "#2" added
    // and the third with "#3". Which one keeps the plain id depends on the reader's order.
    for (int n = 2; ids.contains(entry.id); ++n)
      entry.id = "scrivener-" + content_hash_hex(document.id + "#" + std::to_string(n));
    ids.insert(entry.id);
    entry.kind = scrivener_entry_kind(document.folders);
    // Folders as tags, outermost first, each once whatever its letter case.
    entry.tags = domain::routines::unique_trimmed_texts(document.folders);
    entry.path = note_path(document, i, paths);
    paths.insert(entry.path);
    // An unreadable document is named in the report but still gets an entry.
    if (document.unreadable) mapping.report.unreadable.push_back(document.title);
    mapping.report.documents.push_back(
        {document.title, document.folders, entry.kind, entry.id, document.synopsis.has_value()});
    // The moves come last, because the report lines above still read the title and the synopsis.
    entry.name = std::move(document.title);
    entry.text = std::move(document.text);
    entry.synopsis = std::move(document.synopsis);
    mapping.entries.push_back(std::move(entry));
  }
  return mapping;
}

}  // namespace sorvel::persistence
