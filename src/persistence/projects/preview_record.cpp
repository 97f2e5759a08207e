#include "src/persistence/projects/preview_record.hpp"

#include "json/text.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"

namespace sorvel::persistence {

std::optional<PreviewSource> take_preview_fingerprint(const std::filesystem::path& project) {
  auto lock = storage_lock();
  auto manifest = resolve_project_files_locked(project);
  if (!manifest) return std::nullopt;
  auto styles = read_whole_file_if_present(project / manifest->styles_file, FileKind::Record);
  if (!styles) return std::nullopt;
  auto book = read_book_bytes(project / manifest->book_file);
  if (!book) return std::nullopt;
  return PreviewSource{content_hash_hex(*book), content_hash_hex(styles->value_or(std::string()))};
}

void write_preview_source(std::string& out, const PreviewSource& source) {
  out += "{\n    \"bookHash\": ";
  json::append_quoted(out, source.book_hash);
  out += ",\n    \"stylesHash\": ";
  json::append_quoted(out, source.styles_hash);
  out += "\n  }";
}

void refresh_preview_record(const std::filesystem::path& project,
                            const std::optional<PreviewSource>& before, std::uint32_t page_count) {
  if (!before) return;
  auto lock = storage_lock();
  auto now = take_preview_fingerprint(project);
  if (!now || *now != *before) return;
  std::string text = "{\n  \"version\": 1,\n  \"source\": ";
  write_preview_source(text, *before);
  text += ",\n  \"pageCount\": " + std::to_string(page_count) + "\n}";
  (void)write_file_atomically(project / ".sorvel-preview.json", text);
}

}  // namespace sorvel::persistence
