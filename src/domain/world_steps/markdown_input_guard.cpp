/*
 * Admits import files one at a time into a shared set. Path, set limits and note size are checked
 * in that order, and the set changes only after all three pass.
 */
#include "src/domain/world_steps/markdown_input_guard.hpp"

#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

bool ends_with_md(std::string_view path) {
  if (path.size() < 3) return false;
  const std::string_view tail = path.substr(path.size() - 3);
  return tail[0] == '.' && (tail[1] == 'm' || tail[1] == 'M') && (tail[2] == 'd' || tail[2] == 'D');
}

}  // namespace

bool is_safe_input_path(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // Counting starts at 1 because 31 slashes already make 32 parts; the 32nd slash refuses the
  // path.
  std::size_t parts = 1;
  for (std::size_t i = 0; i < path.size();) {
    const char32_t c = model::utf::next(path, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == ':' || c == '\\') return false;
    if (c == '/' && ++parts > kImportPathPartLimit) return false;
  }
  // With `<=`, "a/" gets a last round at its end, where the empty part is refused.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

Result<void> add_import_input(MarkdownSourceFiles& set, std::string path, std::string bytes) {
  if (!is_safe_input_path(path) || set.files.count(path) != 0)
    return make_error("Duplicate or unsafe input path: " + path);
  // The subtraction cannot wrap while `total_bytes` grows only through this function.
  if (set.files.size() >= kImportFileLimit || bytes.size() > kImportByteLimit - set.total_bytes)
    return make_error("Import exceeds 1,000 files or 128 MiB.");
  if (ends_with_md(path) && bytes.size() > kMarkdownNoteLimit)
    return make_error("Markdown note exceeds 2 MiB: " + path);
  // The size must be added before `bytes` is moved away.
  set.total_bytes += bytes.size();
  set.files.emplace(std::move(path), std::move(bytes));
  return {};
}

}  // namespace sorvel::domain
