/*
 * Builds a whole World in memory from a Scrivener project or a Word document. Both functions run
 * their reader, start a new World with an id made from a hash or digest, add the entries as
 * entities and turn the result into text through pretty_world, which enforces the size limit. The
 * Scrivener result has only the World text and a report, while the DOCX result also carries files
 * to stage.
 */
#include "src/persistence/world/markdown/outside/outside_world.hpp"

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/import/import_plan.hpp"
#include "src/persistence/world/markdown/outside/docx_world.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"
#include "src/persistence/world/markdown/outside/scrivener_project.hpp"

namespace sorvel::persistence {
namespace {

// This is the 32 MiB the error messages name, measured in bytes of the finished text; a text of
// exactly this size still passes.
constexpr std::size_t kWorldJsonLimit = 33'554'432;

// The stored form of world.json: pretty, two spaces, the World writer's key order.
Result<std::string> pretty_world(const model::World& world, const char* too_large) {
  std::string text;
  model::world_to_json_writer_2(world, text);
  if (text.size() > kWorldJsonLimit) return make_error(too_large);
  return text;
}

}  // namespace

Result<OutsideWorld> map_scrivener_project(const std::filesystem::path& project) {
  auto mapping = map_scrivener_documents(project);
  if (!mapping) return std::move(mapping).take_error();
  // The same spelling of the path gives the same id again. The path is made valid UTF-8 before it
  // is hashed.
  model::World world = model::new_world("scrivener-" + content_hash_hex(json::lenient_utf8(project.string())),
                                        mapping->title, "");
  for (auto& entry : mapping->entries) {
    model::WorldEntity entity = model::new_world_entity(entry.id, entry.kind, entry.name);
    entity.body = std::move(entry.text);
    entity.summary = entry.synopsis.value_or("");
    entity.tags = std::move(entry.tags);
    world.entities.push_back(std::move(entity));
  }
  auto text = pretty_world(world, "Mapped Scrivener World exceeds 32 MiB.");
  if (!text) return std::move(text).take_error();
  return OutsideWorld{std::move(*text), {}, {"world"}, std::move(mapping->report)};
}

Result<OutsideWorld> map_docx_world(const std::filesystem::path& source) {
  auto mapping = map_docx_document(source);
  if (!mapping) return std::move(mapping).take_error();
  model::World world = model::new_world("docx-" + mapping->digest, mapping->name, "");
  OutsideWorld out;
  // The parent folder is listed before its child, so they can be created in this order.
  out.folders = {"world", "world/docx-source"};
  // The source document is added before the body is looked at, so it is kept even when no entry
  // can be made from it.
  out.files.emplace("world/docx-source/" + mapping->digest + ".docx", std::move(mapping->source));
  if (mapping->body) {
    // The entity takes its id from the report, so both name the same entry.
    model::WorldEntity entity = model::new_world_entity(mapping->report.entry_id, "lore", mapping->name);
    entity.body = std::move(*mapping->body);
    world.entities.push_back(std::move(entity));
    for (auto& [name, bytes] : mapping->pictures) out.files.emplace("world/" + name, std::move(bytes));
  }
  auto text = pretty_world(world, "Mapped DOCX World exceeds 32 MiB.");
  if (!text) return std::move(text).take_error();
  out.world_json = std::move(*text);
  // The report is moved last because its entry id is read above.
  out.report = std::move(mapping->report);
  return out;
}

}  // namespace sorvel::persistence
