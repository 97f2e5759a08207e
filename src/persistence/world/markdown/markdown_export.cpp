/*
 * Turns a saved World into a map of file names and bytes, and writes such a map as a new ZIP. The
 * export first checks that the World on disk is the one the caller expects, then works on the
 * file's JSON: it names every entry, writes a note for each with its links pointing to those
 * names, and collects the pictures the notes use. The storage lock is held from that check until
 * the ZIP is written. The entry templates take the same path through note composing and ZIP
 * writing, without reading a World.
 */
#include "src/persistence/world/markdown/markdown_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <map>
#include <set>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "src/archive/zip_writer.hpp"
#include "src/domain/world/operations/entry_labels.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/world/markdown/links/markdown_links.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"
#include "src/persistence/world/markdown/pictures_folder.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kWorldDocumentLimit = 33'554'432;
constexpr std::uint64_t kImageLimit = 67'108'864;
constexpr std::size_t kArchiveFileLimit = 1'000;
constexpr std::uint64_t kArchiveByteLimit = 134'217'728;
constexpr const char* kKinds[] = {"ecology", "event", "faction", "lore", "person", "place", "thing"};
constexpr std::string_view kTemplateReadme =
    "Import entries accepts Markdown files, a folder or ZIP. Names and kinds come from the front matter. Use "
    "fields "
    "for prompt answers, including age or wants. Parent and connection targets may be IDs, unique names or "
    "note "
    "paths. Connections may be names or objects with to, kind and label. Preview before importing; existing "
    "entries default to Skip. Exported Markdown can be edited and reimported. Full World backups remain "
    "separate.\n";

// Allows only a bare name: the separators and the leading dot keep it from leaving the folder it
// is joined to, and the colon refuses web addresses.
bool safe_image_name(std::string_view name) {
  return name.find_first_of("/\\:") == std::string_view::npos && !name.starts_with('.');
}

// A failed lookup and a missing file both answer no, so the caller goes on to the next place.
bool takeable_picture(const fs::path& path) {
  auto there = link_metadata(path);
  return there && there->has_value() && S_ISREG((*there)->st_mode) &&
         static_cast<std::uint64_t>((*there)->st_size) <= kImageLimit;
}

// A failed lookup counts as something there: the read that follows then gives its own error
// instead of a message that the picture is missing.
bool something_at(const fs::path& path) {
  auto there = link_metadata(path);
  return !there || there->has_value();
}

// An entry's picture in the World's pictures folder, the copy the window shows, when it is a file
// the export can take; else the one beside the World file, where earlier Markdown and portable
// imports put the pictures they brought. A link, a folder or an oversized file in the pictures
// folder must not stop an export that a good copy beside can serve. A pictures folder that is
// itself a link is never read through: the archive is shared, and a file from another place
// must not travel in it. A picture in neither place is named with its entry, so that the author
// knows which one to find.
Result<std::string> read_picture(const fs::path& folder, const std::string& name, const std::string& entry) {
  const fs::path pictures = folder / std::string(kWorldImagesFolderName);
  const PicturesFolder pictures_kind = pictures_folder_at(pictures);
  const fs::path kept = pictures / name;
  const fs::path beside = folder / name;
  const bool in_pictures = pictures_kind == PicturesFolder::folder;
  if (in_pictures && takeable_picture(kept)) return read_file_limited(kept, kImageLimit);
  // Read even when it may not be a usable file, so that the outcome of this read, error or not, is
  // what the author gets.
  if (something_at(beside)) return read_file_limited(beside, kImageLimit);
  // Reached when the kept picture is not takeable and nothing lies beside; reading it anyway lets
  // the read say what is wrong.
  if (in_pictures && something_at(kept)) return read_file_limited(kept, kImageLimit);
  const std::string picture = "The picture \u201c" + name + "\u201d of the entry \u201c" + entry + "\u201d";
  if (pictures_kind == PicturesFolder::link)
    return make_error(picture +
                      " is not beside world.json, and the World's pictures folder is a link to another "
                      "place, which Sorvel does not read through, so nothing was exported.");
  return make_error(picture +
                    " is neither in the World's pictures folder nor beside world.json, so nothing was "
                    "exported.");
}

}  // namespace

// Import links and file names both rest on this stem, so the same name and id must give the same
// result. "St. John's" keeps "St Johns", as the dot and the apostrophe are dropped.
std::string markdown_entry_stem(const json::Value& name, std::string_view id) {
  const std::string text = name.is_string() ? name.as_string() : "Entry";
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString kept;
  int count = 0;
  // Steps by whole code points, so a character stored as two UTF-16 units is neither split nor
  // counted twice towards the 48.
  for (int32_t i = 0; i < u.length() && count < 48; i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_isdigit(c) ||
        u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE || c == ' ' || c == '-' || c == '_') {
      kept.append(c);
      ++count;
    }
  }
  std::string out;
  kept.trim().toUTF8String(out);
  // Comes after the trim, so a name of only spaces or punctuation also ends as "Entry".
  if (out.empty()) out = "Entry";
  // The hash of the id keeps entries of the same name apart.
  return out + "-" + content_hash_hex(id).substr(0, 12);
}

// Each value is compact JSON on its key's line; line breaks inside strings are escaped, so none
// can end the front matter early. Keys are written bare and must be plain words.
Result<std::string> compose_markdown_note(const json::Object& front_matter, std::string_view body) {
  std::string out = "---\n";
  for (const auto& [key, value] : front_matter) {
    out += key;
    out += ": ";
    out += json::write_compact(value);
    out += "\n";
  }
  out += "---\n";
  out += body;
  return out;
}

Result<void> write_markdown_zip(const fs::path& output, const MarkdownArchive& files) {
  // The ending is compared without regard to case, so "World.ZIP" is accepted.
  if (json::ascii_lower(output.extension().string()) != ".zip")
    return make_error("Choose a .zip output file.");
  archive::ZipWriter writer(archive::zip_time_now());
  for (const auto& [name, bytes] : files)
    if (auto added = writer.add_deflated(name, bytes); !added) return std::move(added).take_error();
  // The archive is complete in memory before anything is written, so a failed entry leaves no file
  // behind.
  const std::string archive = writer.finish();
  const auto folder = parent_of(output);
  if (!folder) return make_error("Missing output folder");
  // In the output's own folder because a hard link cannot cross file systems; the fresh UUID keeps
  // two exports from sharing a temporary name.
  const fs::path temporary = *folder / (".markdown-export-" + new_uuid_v4());
  // The archive gets its name by a hard link, so an existing file, the book's own among them, is
  // never replaced; any failure of that link asks for another name.
  return publish_new_file_by_link(temporary, output, archive, "Choose a new export filename: ");
}

Result<MarkdownArchive> world_markdown_archive(const fs::path& world_file, const model::World& expected,
                                               std::size_t& entry_count) {
  auto loaded = load_world_file(world_file);
  if (!loaded) return std::move(loaded).take_error();
  if (!loaded->has_value()) return make_error("No saved World");
  model::World copy = model::clone_world(expected);
  // The save time is taken from disk, so a difference in that alone does not count as a change.
  copy.updated_at = (*loaded)->updated_at;
  if (!model::window_world_eq(copy, **loaded)) return make_error("The World changed. Save before exporting.");
  // The notes are made from the file's JSON, not from the model compared above, hence the second
  // read.
  auto bytes = read_file_limited(world_file, kWorldDocumentLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  json::Array entities;
  if (const json::Value* list = value->find("entities")) {
    if (!list->is_array()) return make_error("Invalid entries");
    entities = list->as_array();
  }
  // Filled for all entries before any note is written, since a body may link to an entry that
  // comes later in the list.
  std::map<std::string, std::string> stems;
  for (const auto& entity : entities) {
    // The later loop reads each id as a string without asking again and relies on this check.
    const json::Value* id = entity.find("id");
    if (!id || !id->is_string()) return make_error("Entry is missing its ID");
    stems[id->as_string()] = markdown_entry_stem(entity["name"], id->as_string());
  }
  const json::Value* relations = value->find("relations");
  MarkdownArchive files;
  std::map<std::string, std::string> images;  // name, the first entry that shows it
  // The name shown in picture errors falls back to the id when it is missing, empty or not a
  // string.
  for (const auto& entity : entities) {
    const json::Value* entry_name = entity.find("name");
    const std::string shown = entry_name && entry_name->is_string() && !entry_name->as_string().empty()
                                  ? entry_name->as_string()
                                  : entity["id"].as_string();
    json::Object front;
    // Only these members travel, and one the entry lacks is left out rather than written as null.
    for (const char* key : {"aliases", "bornDay", "diedDay", "fields", "id", "image", "kind", "name",
                            "parentId", "pinned", "summary", "tags"})
      if (const json::Value* member = entity.find(key)) front.insert_or_assign(key, *member);
    json::Array connections;
    if (relations && relations->is_array()) {
      for (const auto& relation : relations->as_array()) {
        if (!relation.is_object() || !domain::relation_from_matches_entry(entity, relation)) continue;
        json::Object copy_relation = relation.as_object();
        // The note's own entry already stands for this end, so a relation from A to B is written
        // in A's note with only its other members.
        copy_relation.erase("from");
        connections.emplace_back(std::move(copy_relation));
      }
    }
    // Written even when empty, so every note has the list.
    front.insert_or_assign("connections", json::Value(std::move(connections)));
    const json::Value* body_value = entity.find("body");
    const std::string body = body_value && body_value->is_string() ? body_value->as_string() : std::string();
    auto rewritten = rewrite_links_for_export(body, stems);
    if (!rewritten) return std::move(rewritten).take_error();
    auto note = compose_markdown_note(front, *rewritten);
    if (!note) return std::move(note).take_error();
    // The same stem the rewritten links use, with ".md" added, so a link names its note's file.
    files[stems[entity["id"].as_string()] + ".md"] = std::move(*note);
    // Every stored picture name travels, so one that is a web address is refused below like any
    // name that is no bare file name; only body pictures on the web are left where they are.
    if (const json::Value* image = entity.find("image");
        image && image->is_string() && !image->as_string().empty())
      images.emplace(image->as_string(), shown);
    // Scans the stored body, not the rewritten one. Pictures from both lists are collected;
    // emplace keeps the first entry that shows a name, and each file is read once however many
    // entries use it.
    const MarkdownScan scan = scan_markdown(body, false);
    for (const auto* list : {&scan.images, &scan.nested_images})
      for (const auto& picture : *list)
        if (picture.destination.find("://") == std::string::npos) images.emplace(picture.destination, shown);
  }
  for (const auto& [name, entry] : images) {
    if (!safe_image_name(name)) return make_error("An image needs a safe local filename before export.");
    const auto folder = parent_of(world_file);
    if (!folder) return make_error("Missing World folder");
    auto picture = read_picture(*folder, name, entry);
    if (!picture) return std::move(picture).take_error();
    files[name] = std::move(*picture);
  }
  // Counts the bytes before compression, notes and pictures together. Exactly 1,000 files or 128
  // MiB still passes.
  std::uint64_t total = 0;
  for (const auto& [name, data] : files) total += data.size();
  if (files.size() > kArchiveFileLimit || total > kArchiveByteLimit)
    return make_error("Editable Markdown export exceeds 1,000 files or 128 MiB.");
  // Set only on success; on an error the caller's count is left as it was.
  entry_count = entities.size();
  return files;
}

Result<std::size_t> export_world_markdown(const fs::path& world_file, const model::World& expected,
                                          const fs::path& output) {
  // Held until return, so the check against disk, the reads and the writing of the ZIP happen
  // under one lock.
  auto guard = storage_lock();
  std::size_t count = 0;
  auto files = world_markdown_archive(world_file, expected, count);
  if (!files) return std::move(files).take_error();
  if (auto written = write_markdown_zip(output, *files); !written) return std::move(written).take_error();
  return count;
}

Result<void> world_markdown_templates_write(const fs::path& output, const TemplateFields& fields) {
  const std::set<std::string> kinds(std::begin(kKinds), std::end(kKinds));
  // Map keys are unique, so seven entries that all belong to the seven known kinds mean each kind
  // is there exactly once.
  if (fields.size() != 7) return make_error("Choose the seven standard entry templates.");
  for (const auto& [kind, named] : fields)
    if (!kinds.contains(kind)) return make_error("Choose the seven standard entry templates.");
  MarkdownArchive files;
  for (const auto& [kind, named] : fields) {
    // At most 100 fields per kind; the limits below are in bytes, not characters, so accented text
    // reaches them sooner.
    if (named.size() > 100) return make_error("Template exceeds supported size.");
    json::Object field_values;
    for (const auto& [name, text] : named) {
      if (name.size() > 256 || text.size() > 4096) return make_error("Template exceeds supported size.");
      field_values.insert_or_assign(name, json::Value(text));
    }
    json::Object front;
    // The empty lists and strings show the author which members can be filled in.
    front.insert_or_assign("aliases", json::Value(json::Array{}));
    front.insert_or_assign("connections", json::Value(json::Array{}));
    front.insert_or_assign("fields", json::Value(std::move(field_values)));
    front.insert_or_assign("kind", json::Value(kind));
    front.insert_or_assign("name", json::Value("New " + kind));
    front.insert_or_assign("parent", json::Value(""));
    front.insert_or_assign("summary", json::Value(""));
    front.insert_or_assign("tags", json::Value(json::Array{}));
    auto note = compose_markdown_note(front, "Write the article here.\n");
    if (!note) return std::move(note).take_error();
    // One folder per kind: "lore" gives "lore/sample.md" with the name "New lore".
    files[kind + "/sample.md"] = std::move(*note);
  }
  // Stands at the top of the archive beside the seven kind folders, which makes eight files in
  // all.
  files["README.txt"] = std::string(kTemplateReadme);
  return write_markdown_zip(output, files);
}

}  // namespace sorvel::persistence
