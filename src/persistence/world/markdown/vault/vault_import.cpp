/*
 * Turns a listed vault folder into one World held in memory. The paths of all notes are indexed
 * first, since a note may link to one that comes later in the listing. Each note then passes
 * through properties, pictures and links in that order, with one shared report and one shared
 * asset map collecting the results. Files that are not notes go straight to the assets. The size
 * limits on the whole are tested once everything is mapped.
 */
#include "src/persistence/world/markdown/vault/vault_import.hpp"

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"

namespace sorvel::persistence {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(VaultMapping, "VaultMapping", j::RecordOptions{},
                         j::field<&VaultMapping::world_json>("worldJson"),
                         j::field<&VaultMapping::folders>("folders", j::defaulted),
                         j::field<&VaultMapping::report>("report"),
                         j::field<&VaultMapping::assets>("assets", j::defaulted));

namespace {

// The vault folder's own name: its last component ("Lore" of "/books/Lore" and "/books/Lore/").
std::optional<std::string> vault_name(const std::filesystem::path& vault) {
  // A path ending in a slash has no file name, so its parent supplies the folder.
  const std::filesystem::path named = vault.has_filename() ? vault : vault.parent_path();
  const std::string name = named.filename().string();
  if (name.empty() || name == "." || name == ".." || !json::is_valid_utf8(name)) return std::nullopt;
  return name;
}

}  // namespace

Result<VaultMapping> read_obsidian_vault(const std::filesystem::path& vault) {
  auto listing = read_import_source_folder(vault, obsidian_source_profile());
  if (!listing) return std::move(listing).take_error();
  const auto name = vault_name(vault);
  if (!name) return make_error("Choose a named Obsidian vault folder.");

  // The World's id comes from the path text as given, so the same folder reached by another
  // spelling gets another id.
  model::World world =
      model::new_world("obsidian-" + content_hash_hex(json::lenient_utf8(vault.string())), *name, "");
  std::vector<std::string> note_paths;
  for (const auto& [path, bytes] : listing->files)
    if (is_markdown_note_path(path)) note_paths.push_back(path);
  const NoteLinkIndex index = build_note_link_index(note_paths, NoteSourceKind::Vault);

  VaultMapping mapping;
  VaultImportReport& report = mapping.report;
  const std::string source = "world/obsidian-source/";
  for (const auto& [path, bytes] : listing->files) {
    if (!is_markdown_note_path(path)) {
      mapping.assets.emplace(source + path, bytes);
      continue;
    }
    if (!json::is_valid_utf8(bytes)) return make_error("Obsidian note is not UTF-8: " + path);
    // The last three characters are the ".md" ending: "People/Ann.md" becomes the entry
    // "People/Ann".
    model::WorldEntity entry =
        model::new_world_entity(obsidian_entry_id(path), "lore", path.substr(0, path.size() - 3));
    auto properties = read_note_properties(path, bytes);
    if (!properties) return std::move(properties).take_error();
    for (auto& row : properties->rows) report.properties.push_back(std::move(row));
    // Tested after each note, so that the rows of a large vault stop growing soon after the limit
    // is crossed.
    if (report.properties.size() > kVaultPropertyRowLimit)
      return make_error("Obsidian vault exceeds 10,000 property review rows.");
    entry.aliases = std::move(properties->aliases);
    entry.tags = std::move(properties->tags);
    // Links are converted from the text this step returns, not from `bytes`: the positions found
    // by the link scan must belong to the text being rewritten.
    const std::string pictured =
        convert_note_images(path, bytes, listing->files, mapping.assets, report, NoteSourceKind::Vault);
    auto linked = convert_note_links(path, pictured, index, report);
    if (!linked) return std::move(linked).take_error();
    entry.body = std::move(*linked);
    world.entities.push_back(std::move(entry));
    report.notes.push_back(path);
    // The note as it was read, before any rewriting, is kept next to the converted entry.
    mapping.assets.emplace(source + path, bytes);
  }
  if (report.notes.empty())
    return make_error("That folder contains no supported UTF-8 Markdown notes (.md).");

  model::world_to_json_writer_2(world, mapping.world_json);
  if (mapping.world_json.size() > kVaultWorldLimit)
    return make_error("Mapped Obsidian World exceeds 32 MiB. Import a smaller vault copy.");
  std::uint64_t asset_bytes = 0;
  // A picture shown in a note counts twice, once under its World name and once as a source file.
  for (const auto& [path, bytes] : mapping.assets) asset_bytes += bytes.size();
  if (asset_bytes > kVaultAssetLimit) return make_error("Mapped Obsidian assets exceed 256 MiB.");
  mapping.folders = std::move(listing->folders);
  report.excluded = std::move(listing->excluded);
  return mapping;
}

}  // namespace sorvel::persistence
