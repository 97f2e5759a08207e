// libFuzzer target for the Obsidian vault readers: the input is a vault's notes and pictures (see
// world_notes.hpp). The notes are written into a vault folder and read by the import that replaces
// a World; the same files are mapped in memory step by step (each note's properties, pictures and
// links, then the new World) and planned as plain Markdown notes against a small World. What the
// readers hand on must be safe relative paths under the import's limits, and a World they build
// must read.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/world/world_notes.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world_steps/markdown_input_guard.hpp"
#include "src/persistence/world/markdown/import/import_plan.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"
#include "src/persistence/world/markdown/vault/note_properties.hpp"
#include "src/persistence/world/markdown/vault/vault_import.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"

using namespace sorvel;

namespace {

bool is_note(const std::string& path) {
  if (path.size() < 3) return false;
  std::string ending = path.substr(path.size() - 3);
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ending == ".md";
}

// The in-memory half of reading a vault folder, over files a folder reader could have listed.
void map_vault(const std::map<std::string, std::string>& input) {
  std::map<std::string, std::string> files;
  for (const auto& [path, bytes] : input)
    if (domain::is_safe_input_path(path) && json::is_valid_utf8(path)) files.emplace(path, bytes);
  std::vector<std::string> note_paths;
  for (const auto& [path, bytes] : files)
    if (is_note(path)) note_paths.push_back(path);
  const auto index = persistence::build_note_link_index(note_paths, persistence::NoteSourceKind::Vault);

  model::World world = model::new_world("obsidian-fuzz", "Vault", "");
  persistence::VaultImportReport report;
  std::map<std::string, std::string> assets;
  for (const auto& [path, bytes] : files) {
    if (!is_note(path) || !json::is_valid_utf8(bytes)) continue;
    auto properties = persistence::read_note_properties(path, bytes);
    if (!properties) continue;
    for (const auto& row : properties->rows)
      if (row.note != path) fuzzing::fail_with("a property row names another note", row.note);
    const std::string pictured = persistence::convert_note_images(path, bytes, files, assets, report,
                                                                  persistence::NoteSourceKind::Vault);
    auto linked = persistence::convert_note_links(path, pictured, index, report);
    if (!linked) return;
    if (!json::is_valid_utf8(*linked)) fuzzing::fail_with("a rewritten note is not UTF-8", path);
    model::WorldEntity entry = model::new_world_entity(persistence::obsidian_entry_id(path), "lore",
                                                       path.substr(0, path.size() - 3));
    entry.aliases = std::move(properties->aliases);
    entry.tags = std::move(properties->tags);
    entry.body = std::move(*linked);
    world.entities.push_back(std::move(entry));
  }
  for (const auto& [path, bytes] : assets) {
    if (!path.starts_with("world/") || !domain::is_safe_input_path(path))
      fuzzing::fail_with("a vault picture becomes an unsafe asset path", path);
  }
  (void)json::write_compact(json::to_value(report));
  std::string written;
  model::world_to_json_writer_2(world, written);
  auto value = json::parse(written);
  if (!value) fuzzing::fail_with("a mapped vault World is not JSON", value.error());
  if (auto read = model::deserialize_world_value_ref(*value); !read)
    fuzzing::fail_with("a mapped vault World does not read", read.error());
}

// The vault as a folder, read the way the import reads it.
void read_vault_folder(const std::map<std::string, std::string>& input) {
  namespace fs = std::filesystem;
  static const fs::path vault =
      fs::temp_directory_path() / ("sorvel-vault-fuzz-" + std::to_string(::getpid())) / "Lore";
  std::error_code ignored;
  fs::remove_all(vault, ignored);
  fs::create_directories(vault);
  std::size_t written = 0;
  for (const auto& [path, bytes] : input) {
    if (!domain::is_safe_input_path(path) || !json::is_valid_utf8(path) || ++written > 16) continue;
    const fs::path file = vault / path;
    fs::create_directories(file.parent_path(), ignored);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto mapping = persistence::read_obsidian_vault(vault);
  if (!mapping) return;
  for (const auto& [path, bytes] : mapping->assets) {
    if (!path.starts_with("world/") || !domain::is_safe_input_path(path))
      fuzzing::fail_with("a vault file becomes an unsafe asset path", path);
  }
  auto value = json::parse(mapping->world_json);
  if (!value) fuzzing::fail_with("a vault World is not JSON", value.error());
  if (auto read = model::deserialize_world_value_ref(*value); !read)
    fuzzing::fail_with("a vault World does not read", read.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const json::Value world = *json::parse(fuzzing::kFuzzWorld);
  const auto files = fuzzing::input_files(data, size);
  map_vault(files);
  read_vault_folder(files);
  // The same notes brought in as plain Markdown notes.
  domain::MarkdownSourceFiles sources;
  for (const auto& [path, bytes] : files)
    if (!domain::add_import_input(sources, path, bytes)) return 0;
  auto plan = persistence::plan_markdown_import(world, sources, {}, "vault");
  if (plan && plan->can_import) {
    auto read = model::deserialize_world_value_ref(plan->planned_world);
    if (!read) fuzzing::fail_with("an importable vault leaves a World that does not read", read.error());
  }
  return 0;
}
