/*
 * Builds a complete new World, as JSON text with its files, folders and report, from a Notion
 * export, a Scrivener project or a DOCX file. A folder of notes goes through the merge plan
 * against an empty World, while the Scrivener and DOCX routes fill a World with entities directly.
 * Each route measures the finished JSON text against one size limit and returns an error in place
 * of a partly filled result.
 */
#include "src/persistence/world_markdown/outside/outside_world.hpp"

#include "json/lenient_utf8.hpp"
#include "json/text.hpp"
#include "model/world/entity.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/content_hash.hpp"
#include "src/persistence/world_markdown/import_plan.hpp"
#include "src/persistence/world_markdown/outside/docx_world.hpp"
#include "src/persistence/world_markdown/outside/import_source_folder.hpp"
#include "src/persistence/world_markdown/outside/notion_export.hpp"
#include "src/persistence/world_markdown/outside/obsidian_vault.hpp"
#include "src/persistence/world_markdown/outside/scrivener_project.hpp"

namespace sorvel::persistence {
namespace {

// 32 x 1,048,576 bytes, measured on the indented text, so the added white space counts. Text of
// exactly this size is still accepted.
constexpr std::size_t kWorldJsonLimit = 33'554'432;

// Writes the World compactly, parses that text and prints the parsed value with indentation.
// `too_large` is the whole message for the size error, so each caller can name its own source.
Result<std::string> pretty_world(const model::World& world, const char* too_large) {
  std::string compact;
  model::world_to_json_writer(world, compact);
  auto value = json::parse(compact);
  if (!value) return std::move(value).take_error();
  std::string text = json::write_pretty(*value);
  if (text.size() > kWorldJsonLimit) return make_error(too_large);
  return text;
}

constexpr std::uint64_t kAssetLimit = 268'435'456;

using NotesFromFiles = Result<VaultNotes> (*)(const std::map<std::string, std::string>&,
                                              std::vector<std::string>);

// Holds what differs between kinds of notes folder, so that one function can serve them: the
// reading profile, the step that turns files into notes, and the error messages.
struct FolderSourceKind {
  const char* format;  // also the World id's prefix
  const ImportSourceProfile& (*profile)();
  NotesFromFiles notes;
  const char* unnamed;
  const char* world_too_large;
  const char* assets_too_large;
};

// A folder of notes (a vault, a Notion export) as a whole new World. The notes go through the same
// plan as the reviewed merge import, against an empty World, so both flows give the same entries,
// ids and links; every file of the folder is also kept byte for byte beside the World.
Result<OutsideWorld> read_notes_folder_world(const std::filesystem::path& root,
                                             const FolderSourceKind& kind) {
  auto listing = read_import_source_folder(root, kind.profile());
  if (!listing) return std::move(listing).take_error();
  // `filename` is empty for a path that ends in a separator, so the parent supplies the folder's
  // name in that case.
  const std::filesystem::path named = root.has_filename() ? root : root.parent_path();
  const std::string name = named.filename().string();
  // A name that the lenient conversion changes was not valid UTF-8, and is refused here instead of
  // being altered silently in the World.
  if (name.empty() || json::lenient_utf8(name) != name) return make_error(kind.unnamed);
  // The files are only lent to this step, because their bytes are still needed below for the
  // copies kept beside the World.
  auto notes = kind.notes(listing->files, listing->excluded);
  if (!notes) return std::move(notes).take_error();

  const std::string source = json::lenient_utf8(root.string());
  // The inner brackets are needed: `kind.format` and "-" are both plain C strings, which cannot be
  // added unless one side is a `std::string`. For Notion the id reads "notion-" and the hash of
  // the path.
  const model::World empty = model::new_world(kind.format + ("-" + content_hash_hex(source)), name, "");
  std::string compact;
  model::world_to_json_writer(empty, compact);
  auto start = json::parse(compact);
  if (!start) return std::move(start).take_error();
  auto plan = plan_markdown_import(*start, notes->sources, {}, kind.format + (":" + source));
  if (!plan) return std::move(plan).take_error();

  std::string text = json::write_pretty(plan->planned_world);
  if (text.size() > kWorldJsonLimit) return make_error(kind.world_too_large);
  OutsideWorld out;
  out.world_json = std::move(text);
  out.folders = std::move(listing->folders);
  std::uint64_t bytes = 0;
  const std::string prefix = kind.profile().folder_prefix + "/";
  // The size is added before the move, since a moved-from string no longer has a dependable
  // length.
  for (auto& [path, content] : listing->files) {
    bytes += content.size();
    out.files.emplace(prefix + path, std::move(content));
  }
  // Media from the plan share the byte count with the originals, so a picture kept in both places
  // counts twice towards the limit.
  for (auto& [media, content] : plan->new_media) {
    bytes += content.size();
    out.files.emplace("world/" + media, std::move(content));
  }
  if (bytes > kAssetLimit) return make_error(kind.assets_too_large);
  out.report = vault_notes_report_json(notes->report);
  return out;
}

}  // namespace

Result<OutsideWorld> read_notion_world(const std::filesystem::path& export_folder) {
  static const FolderSourceKind kind{"notion",
                                     &notion_source_profile,
                                     &notion_notes_from_files,
                                     "Choose a named Notion export folder.",
                                     "Mapped Notion World exceeds 32 MiB.",
                                     "Mapped Notion assets exceed 256 MiB."};
  return read_notes_folder_world(export_folder, kind);
}

// The World id hashes the project's path, so the same project opened from another path gets
// another id. No source files are returned with this World, only the "world" folder.
Result<OutsideWorld> read_scrivener_world(const std::filesystem::path& project) {
  auto mapping = map_scrivener_documents(project);
  if (!mapping) return std::move(mapping).take_error();
  model::World world = model::new_world("scrivener-" + content_hash_hex(json::lenient_utf8(project.string())),
                                        mapping->title, "");
  for (auto& entry : mapping->entries) {
    model::WorldEntity entity = model::new_world_entity(entry.id, entry.kind, entry.name);
    entity.body = std::move(entry.text);
    // An entry without a synopsis gets an empty summary, the same as one whose synopsis is empty.
    entity.summary = entry.synopsis.value_or("");
    entity.tags = std::move(entry.tags);
    world.entities.push_back(std::move(entity));
  }
  auto text = pretty_world(world, "Mapped Scrivener World exceeds 32 MiB.");
  if (!text) return std::move(text).take_error();
  return OutsideWorld{std::move(*text), {}, {"world"}, scrivener_import_report_json(mapping->report)};
}

Result<OutsideWorld> read_docx_world(const std::filesystem::path& source) {
  auto mapping = map_docx_document(source);
  if (!mapping) return std::move(mapping).take_error();
  model::World world = model::new_world("docx-" + mapping->digest, mapping->name, "");
  OutsideWorld out;
  out.folders = {"world", "world/docx-source"};
  // The source document is kept whether or not it has a body, under a name built from the same
  // digest as the World id.
  out.files.emplace("world/docx-source/" + mapping->digest + ".docx", std::move(mapping->source));
  // Without a body the World stays free of entities and the pictures are left out, since there is
  // no entry to show them.
  if (mapping->body) {
    model::WorldEntity entity = model::new_world_entity(mapping->report.entry_id, "lore", mapping->name);
    entity.body = std::move(*mapping->body);
    world.entities.push_back(std::move(entity));
    for (auto& [name, bytes] : mapping->pictures) out.files.emplace("world/" + name, std::move(bytes));
  }
  auto text = pretty_world(world, "Mapped DOCX World exceeds 32 MiB.");
  if (!text) return std::move(text).take_error();
  out.world_json = std::move(*text);
  out.report = docx_import_report_json(mapping->report);
  return out;
}

}  // namespace sorvel::persistence
