/*
 * Turns the paths an author picked into one in-memory set of files, or stops at the first error.
 * Each path is sorted by what it is on disk, then by its extension, into a folder walk, a ZIP read
 * or a single note read. The three routes meet in domain::add_import_input, which adds to the
 * shared set and its running byte total, so the order of inputs decides which one meets a limit
 * first. The finished set can then be reduced to one hash that stands for its paths and contents.
 */
#include "src/persistence/world/markdown/markdown_sources.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;
namespace {

std::string extension_of(const fs::path& path) {
  const std::string name = last_component(path);
  const std::size_t dot = name.rfind('.');
  // The leading dot of a hidden name counts too, so ".md" gives "md", where fs::path::extension
  // would give nothing. "Notes.MD" gives "md", and "notes." gives an empty string.
  return dot == std::string::npos ? std::string() : json::ascii_lower(name.substr(dot + 1));
}

// Holds the whole archive in memory and adds its members one by one. On failure, members added
// earlier stay in `out`, so the caller must drop the set, as collect_markdown_sources does.
Result<void> read_zip(const fs::path& path, domain::MarkdownSourceFiles& out) {
  auto bytes = read_file_limited(path, domain::kImportByteLimit);
  if (!bytes) return std::move(bytes).take_error();
  // Names, kinds and sizes are checked here, in the import's own words; the member and total
  // caps bound what is read, so no ratio cap is needed.
  archive::ZipLimits limits;
  limits.max_entries = 1'000;
  limits.too_many_entries_error = "ZIP exceeds 1,000 entries.";
  // With this off, the name and link tests in the loop below must come before any member is read.
  limits.refuse_unsafe_entries = false;
  limits.max_ratio = 0;
  limits.max_entry_size = kMarkdownMemberByteLimit + 1;
  auto zip = archive::ZipArchive::from_bytes(std::move(*bytes), limits);
  if (!zip) return std::move(zip).take_error();
  for (std::size_t index = 0; index < zip->entries().size(); ++index) {
    const archive::ZipEntry& entry = zip->entries()[index];
    if (!entry.name_is_valid) return make_error("ZIP entry name is not valid UTF-8");
    std::string name = entry.name;
    while (!name.empty() && name.back() == '/') name.pop_back();
    // The high 16 bits carry the Unix mode. For 0xA1FF0000 the shift gives 0xA1FF and the mask
    // 0xA000, the file type of a symbolic link.
    const bool link = ((entry.external_attributes >> 16) & 0xF000) == 0xA000;
    if (!domain::is_safe_input_path(name) || link)
      return make_error("ZIP contains an unsafe path or symbolic link.");
    // Folder entries are skipped only after their names have passed the path test.
    if (entry.raw_name.ends_with("/")) continue;
    if (entry.uncompressed_size > kMarkdownMemberByteLimit) return make_error("ZIP member exceeds 64 MiB.");
    // At most one byte past the member cap or the room left in the import, whichever is less:
    // a member that runs past the room is then refused by the import guard.
    const std::uint64_t room = domain::kImportByteLimit - std::min(out.total_bytes, domain::kImportByteLimit);
    // With 10 bytes of room the cap is 11, enough to show the overrun without unpacking the rest.
    const std::uint64_t cap = std::min(kMarkdownMemberByteLimit, room) + 1;
    std::string data;
    bool capped = false;
    auto read = zip->read_in_chunks(index, [&](std::string_view chunk) -> Result<void> {
      // `data` never grows past `cap`, so this subtraction cannot wrap.
      data.append(chunk.substr(0, static_cast<std::size_t>(cap - data.size())));
      if (data.size() < cap) return {};
      capped = true;
      return make_error("capped");
    });
    // The "capped" error is only a signal to stop. A real read error is returned here, while a
    // capped member goes on to the size tests below.
    if (!read && !capped) return read;
    // Counts the bytes actually unpacked, since the size tested above is only what the archive
    // declares.
    if (data.size() > kMarkdownMemberByteLimit) return make_error("ZIP member exceeds 64 MiB.");
    if (auto r = domain::add_import_input(out, std::move(name), std::move(data)); !r) return r;
  }
  return {};
}

}  // namespace

bool is_markdown_note_path(std::string_view path) { return json::ascii_lower(path).ends_with(".md"); }

Result<domain::MarkdownSourceFiles> collect_markdown_sources(const std::vector<std::string>& inputs) {
  if (inputs.empty() || inputs.size() > 1'000)
    return make_error("Choose between one and 1,000 Markdown inputs.");
  domain::MarkdownSourceFiles sources;
  for (const auto& input : inputs) {
    const fs::path path(input);
    auto metadata = link_metadata(path);
    if (!metadata) return std::move(metadata).take_error();
    if (!metadata->has_value()) return make_error(os_error_text(ENOENT));
    const mode_t mode = (*metadata)->st_mode;
    if (S_ISLNK(mode)) return make_error("Import sources cannot be symbolic links.");
    if (S_ISDIR(mode)) {
      // This comes before the extension test, so a folder named "notes.zip" is read as a folder.
      if (inputs.size() != 1) return make_error("Choose one folder, one ZIP, or multiple Markdown files.");
      // The folder reader applies the limits and refusals of every outside folder; hidden
      // entries stay out and the folders it lists are not needed here.
      auto listing = read_import_source_folder(path, markdown_folder_source_profile());
      if (!listing) return std::move(listing).take_error();
      for (auto& [relative, bytes] : listing->files)
        if (auto r = domain::add_import_input(sources, relative, std::move(bytes)); !r)
          return std::move(r).take_error();
      continue;
    }
    const std::string extension = extension_of(path);
    if (extension == "zip") {
      if (inputs.size() != 1) return make_error("Choose one ZIP at a time.");
      if (auto r = read_zip(path, sources); !r) return std::move(r).take_error();
      continue;
    }
    if (extension == "md") {
      // Only the last component is kept, so "a/x.md" and "b/x.md" both reach the guard as "x.md".
      const std::string name = last_component(path);
      if (!json::is_valid_utf8(name)) return make_error("Invalid filename");
      auto bytes = read_file_limited(path, domain::kMarkdownNoteLimit);
      if (!bytes) return std::move(bytes).take_error();
      if (auto r = domain::add_import_input(sources, name, std::move(*bytes)); !r)
        return std::move(r).take_error();
      continue;
    }
    return make_error("Choose Markdown files, a folder or a ZIP.");
  }
  bool any_note = false;
  for (const auto& [path, bytes] : sources.files) any_note = any_note || is_markdown_note_path(path);
  // Folders and ZIPs may bring in other kinds of files, so the set can be non-empty and still hold
  // no note.
  if (!any_note) return make_error("No Markdown notes were found.");
  return sources;
}

// Follows the order of `sources.files`. Renaming a file changes the result even when its bytes
// stay the same, because each path is hashed beside its content hash.
std::string markdown_source_revision(const domain::MarkdownSourceFiles& sources) {
  json::Array pairs;
  for (const auto& [path, bytes] : sources.files)
    pairs.push_back(json::Array{json::Value(path), json::Value(content_hash_hex(bytes))});
  return content_hash_hex(json::write_compact(json::Value(std::move(pairs))));
}

}  // namespace sorvel::persistence
