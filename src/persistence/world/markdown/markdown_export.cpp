#include "src/persistence/world/markdown/markdown_export.hpp"

#include <fcntl.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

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
#include "src/persistence/world/markdown/markdown_links.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"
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

bool safe_image_name(std::string_view name) {
  return name.find_first_of("/\\:") == std::string_view::npos && !name.starts_with('.');
}

// An entry's picture in the World's pictures folder, the copy the window shows; when nothing of
// that name stands there, the one beside the World file, where earlier Markdown and portable
// imports put the pictures they brought, whose read says why when it is missing too.
fs::path picture_path(const fs::path& folder, const std::string& name) {
  const fs::path kept = folder / std::string(kWorldImagesFolderName) / name;
  if (auto there = link_metadata(kept); there && there->has_value()) return kept;
  return folder / name;
}

}  // namespace

std::string markdown_entry_stem(const json::Value& name, std::string_view id) {
  const std::string text = name.is_string() ? name.as_string() : "Entry";
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString kept;
  int count = 0;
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
  if (out.empty()) out = "Entry";
  return out + "-" + content_hash_hex(id).substr(0, 12);
}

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
  if (json::ascii_lower(output.extension().string()) != ".zip")
    return make_error("Choose a .zip output file.");
  archive::ZipWriter writer(archive::zip_time_now());
  for (const auto& [name, bytes] : files)
    if (auto added = writer.add_deflated(name, bytes); !added) return std::move(added).take_error();
  const std::string archive = writer.finish();
  const auto folder = parent_of(output);
  if (!folder) return make_error("Missing output folder");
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
  copy.updated_at = (*loaded)->updated_at;
  if (!model::window_world_eq(copy, **loaded)) return make_error("The World changed. Save before exporting.");
  auto bytes = read_file_limited(world_file, kWorldDocumentLimit);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::parse(*bytes);
  if (!value) return std::move(value).take_error();
  json::Array entities;
  if (const json::Value* list = value->find("entities")) {
    if (!list->is_array()) return make_error("Invalid entries");
    entities = list->as_array();
  }
  std::map<std::string, std::string> stems;
  for (const auto& entity : entities) {
    const json::Value* id = entity.find("id");
    if (!id || !id->is_string()) return make_error("Entry is missing its ID");
    stems[id->as_string()] = markdown_entry_stem(entity["name"], id->as_string());
  }
  const json::Value* relations = value->find("relations");
  MarkdownArchive files;
  std::set<std::string> images;
  for (const auto& entity : entities) {
    json::Object front;
    for (const char* key : {"aliases", "bornDay", "diedDay", "fields", "id", "image", "kind", "name",
                            "parentId", "pinned", "summary", "tags"})
      if (const json::Value* member = entity.find(key)) front.insert_or_assign(key, *member);
    json::Array connections;
    if (relations && relations->is_array()) {
      for (const auto& relation : relations->as_array()) {
        if (!relation.is_object() || !domain::relation_from_matches_entry(entity, relation)) continue;
        json::Object copy_relation = relation.as_object();
        copy_relation.erase("from");
        connections.emplace_back(std::move(copy_relation));
      }
    }
    front.insert_or_assign("connections", json::Value(std::move(connections)));
    const json::Value* body_value = entity.find("body");
    const std::string body = body_value && body_value->is_string() ? body_value->as_string() : std::string();
    auto rewritten = rewrite_links_for_export(body, stems);
    if (!rewritten) return std::move(rewritten).take_error();
    auto note = compose_markdown_note(front, *rewritten);
    if (!note) return std::move(note).take_error();
    files[stems[entity["id"].as_string()] + ".md"] = std::move(*note);
    // Every stored picture name travels, so one that is a web address is refused below like any
    // name that is no bare file name; only body pictures on the web are left where they are.
    if (const json::Value* image = entity.find("image");
        image && image->is_string() && !image->as_string().empty())
      images.insert(image->as_string());
    const MarkdownScan scan = scan_markdown(body, false);
    for (const auto* list : {&scan.images, &scan.nested_images})
      for (const auto& picture : *list)
        if (picture.destination.find("://") == std::string::npos) images.insert(picture.destination);
  }
  for (const auto& name : images) {
    if (!safe_image_name(name)) return make_error("An image needs a safe local filename before export.");
    const auto folder = parent_of(world_file);
    if (!folder) return make_error("Missing World folder");
    auto picture = read_file_limited(picture_path(*folder, name), kImageLimit);
    if (!picture) return std::move(picture).take_error();
    files[name] = std::move(*picture);
  }
  std::uint64_t total = 0;
  for (const auto& [name, data] : files) total += data.size();
  if (files.size() > kArchiveFileLimit || total > kArchiveByteLimit)
    return make_error("Editable Markdown export exceeds 1,000 files or 128 MiB.");
  entry_count = entities.size();
  return files;
}

Result<std::size_t> export_world_markdown(const fs::path& world_file, const model::World& expected,
                                          const fs::path& output) {
  auto guard = storage_lock();
  std::size_t count = 0;
  auto files = world_markdown_archive(world_file, expected, count);
  if (!files) return std::move(files).take_error();
  if (auto written = write_markdown_zip(output, *files); !written) return std::move(written).take_error();
  return count;
}

Result<void> world_markdown_templates_write(const fs::path& output, const TemplateFields& fields) {
  const std::set<std::string> kinds(std::begin(kKinds), std::end(kKinds));
  if (fields.size() != 7) return make_error("Choose the seven standard entry templates.");
  for (const auto& [kind, named] : fields)
    if (!kinds.contains(kind)) return make_error("Choose the seven standard entry templates.");
  MarkdownArchive files;
  for (const auto& [kind, named] : fields) {
    if (named.size() > 100) return make_error("Template exceeds supported size.");
    json::Object field_values;
    for (const auto& [name, text] : named) {
      if (name.size() > 256 || text.size() > 4096) return make_error("Template exceeds supported size.");
      field_values.insert_or_assign(name, json::Value(text));
    }
    json::Object front;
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
    files[kind + "/sample.md"] = std::move(*note);
  }
  files["README.txt"] = std::string(kTemplateReadme);
  return write_markdown_zip(output, files);
}

}  // namespace sorvel::persistence
