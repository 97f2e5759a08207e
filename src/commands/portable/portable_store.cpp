/*
 * Keeps the settings file of each connected book and guards the reads, writes and deletes of its
 * manuscript files. The project's canonical path leads to the settings, whose map ties a draft and
 * section key to a relative path and a recorded hash. That hash is the expectation on which a
 * later write or delete depends: the file on disk is read and hashed again first, and a mismatch
 * leaves it as it is. A delete joins the relative path itself, while a write takes a path already
 * joined. No function here takes a lock, so keeping operations apart is up to the callers.
 */
#include "src/commands/portable/portable_store.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "json/text.hpp"
#include "json/utf8/utf8.hpp"
#include "model/hash/sha256.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::commands::portable {

namespace j = sorvel::json;
namespace p = sorvel::persistence;

SORVEL_JSON_ENUM_WORDS(PortableFormat, "markdown", "rtf");

SORVEL_JSON_RECORD_TABLE(PortableEntry, "Entry", j::RecordOptions{},
                         j::field<&PortableEntry::relative>("relative"),
                         j::field<&PortableEntry::hash>("hash"));

SORVEL_JSON_RECORD_TABLE(PortableSettings, "Settings", j::RecordOptions{},
                         j::field<&PortableSettings::tree>("tree", j::optional, j::null_when_absent),
                         j::field<&PortableSettings::folder>("folder"),
                         j::field<&PortableSettings::format>("format"),
                         j::field<&PortableSettings::files>("files"));

namespace {

constexpr const char* kChangedDuringSave =
    "The chapter file changed during saving. Review it in Book settings.";
constexpr const char* kReconnect = "Reconnect your manuscript folder in Book settings.";

// Components of a "/"-separated relative path, or none when one is not a plain name.
std::optional<std::vector<std::string>> plain_components(const std::string& relative) {
  std::vector<std::string> parts;
  // A backslash is refused outright, not read as a separator, so a part can't hide a second path
  // inside it.
  if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos)
    return std::nullopt;
  std::size_t start = 0;
  // The `<=` gives a trailing slash its own turn: for "a/" the second turn starts at 2, finds an
  // empty part and refuses the path. For "a/b" start goes 0, 2, 4, and 4 is past the size of 3, so
  // the loop ends with two parts.
  while (start <= relative.size()) {
    auto end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    auto part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
      return std::nullopt;
    parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// A settings file is read whole, whatever its size: it holds one entry per written file, and a
// book of many drafts and sections must not lose its records to a cap.
Result<std::optional<std::string>> read_settings_bytes(const fs::path& path) {
  return p::read_whole_file_if_present(path, p::FileKind::Settings, p::Links::Follow);
}

}  // namespace

const char* format_extension(PortableFormat format) { return format == PortableFormat::rtf ? "rtf" : "md"; }

// Both ids are quoted as JSON strings, so a comma or bracket inside an id can't make two different
// pairs share a key. Stored entries are looked up by this exact text, so a change of spacing or
// order would orphan them.
std::string portable_file_key(const std::string& draft_id, const std::string& section_id) {
  std::string key = "[";
  j::append_quoted(key, draft_id);
  key += ',';
  j::append_quoted(key, section_id);
  return key + "]";
}

Result<fs::path> portable_settings_folder() {
  auto data = platform::application_data_folder();
  if (!data) return std::move(data).take_error();
  return *data / "portable-manuscripts";
}

Result<fs::path> portable_settings_path(const fs::path& project) {
  auto canonical = p::canonical_path(project);
  if (!canonical) return std::move(canonical).take_error();
  auto folder = portable_settings_folder();
  if (!folder) return std::move(folder).take_error();
  return *folder / (model::sha256_hex(canonical->string()) + ".json");
}

Result<std::optional<PortableSettings>> read_portable_settings(const fs::path& settings_path) {
  auto bytes = read_settings_bytes(settings_path);
  if (!bytes) return std::move(bytes).take_error();
  // A missing file is a success that holds none. A file that can't be read or parsed is an error,
  // so damaged settings don't pass for a book that was never connected.
  if (!*bytes) return std::optional<PortableSettings>();
  auto settings = j::read_text<PortableSettings>(**bytes);
  if (!settings)
    return make_error("Portable folder settings could not be read. Reconnect the folder in Book settings.");
  return std::optional<PortableSettings>(std::move(*settings));
}

Result<void> write_portable_settings(const fs::path& settings_path, const PortableSettings& settings) {
  if (auto made = p::make_folders(settings_path.parent_path()); !made) return made;
  return p::write_file_atomically(settings_path, j::write_compact(settings));
}

// The bytes go over unparsed, and the old file is removed only once the new one is written, so a
// failed write leaves the settings under the old key. When only the removal fails, an error is
// returned although the new file exists.
Result<void> move_portable_settings(const fs::path& old_settings_path, const fs::path& new_project) {
  auto new_path = portable_settings_path(new_project);
  if (!new_path) return std::move(new_path).take_error();
  // With an unchanged key there is nothing to move, and going on would reach the removal of the
  // book's only settings file.
  if (*new_path == old_settings_path) return {};
  auto bytes = read_settings_bytes(old_settings_path);
  if (!bytes) return std::move(bytes).take_error();
  if (!*bytes) return make_error(p::os_error_text(ENOENT));
  if (!write_new_file(*new_path, **bytes))
    return make_error("Reconnect the portable folder after this book moved.");
  std::error_code ec;
  // `fs::remove` returns false with no error code when the file was already gone, which is
  // reported here as ENOENT.
  if (!fs::remove(old_settings_path, ec) || ec) return make_error(p::os_error_text(ec ? ec.value() : ENOENT));
  return {};
}

Result<std::optional<std::string>> read_outside_file(const fs::path& path) {
  return p::read_file_if_present(path, p::FileKind::Asset, p::Links::Refuse);
}

Result<std::optional<std::string>> portable_file_digest(const fs::path& path) {
  auto bytes = read_outside_file(path);
  if (!bytes) return std::move(bytes).take_error();
  if (!*bytes) return std::optional<std::string>();
  // An empty file still has a digest; only a missing one gives none, so the two stay distinct for
  // the callers that compare.
  return std::optional<std::string>(model::sha256_hex(**bytes));
}

Result<void> write_new_file(const fs::path& path, const std::string& bytes) {
  return p::write_new_file_atomically(path, bytes);
}

Result<void> check_portable_destination(const fs::path& folder) {
  auto canonical = p::canonical_path(folder);
  if (!canonical) return make_error(kReconnect);
  // A link or ".." on the way makes the canonical path differ. Trailing separators are dropped
  // first, since "/a/b/" would otherwise fail against "/a/b".
  if (*canonical != p::without_trailing_separators(folder)) return make_error(kReconnect);
  auto metadata = p::link_metadata(folder);
  if (!metadata || !*metadata || !S_ISDIR((*metadata)->st_mode)) return make_error(kReconnect);
  return {};
}

Result<fs::path> resolve_portable_file(const fs::path& book_folder, const std::string& relative) {
  auto parts = plain_components(relative);
  if (!parts) return make_error("Reconnect your manuscript folder.");
  fs::path path = book_folder;
  // Each prefix is checked in turn: for "x/y.md", first the folder x, then the file. A part that
  // doesn't exist yet passes, so paths for new files resolve too. The book folder itself is not
  // checked here.
  for (const auto& part : *parts) {
    path /= part;
    auto metadata = p::link_metadata(path);
    if (!metadata) return std::move(metadata).take_error();
    if (*metadata && S_ISLNK((*metadata)->st_mode))
      return make_error("A portable file or folder was replaced by a link. Choose a different destination.");
  }
  return path;
}

Result<void> write_portable_file(const fs::path& path, const std::optional<std::string>& expected,
                                 const std::string& bytes) {
  auto digest = portable_file_digest(path);
  if (!digest) return std::move(digest).take_error();
  // Two optionals are compared, so this stops a changed file, a file that has vanished although a
  // digest was expected, and a file that exists although none was.
  if (*digest != expected) return make_error(kChangedDuringSave);
  if (auto made = p::make_folders(path.parent_path()); !made) return made;
  if (!expected) return write_new_file(path, bytes);
  return p::write_file_atomically(path, bytes);
}

Result<void> remove_unchanged_portable_file(const fs::path& book_folder, const std::string& relative,
                                            const std::string& recorded) {
  auto path = resolve_portable_file(book_folder, relative);
  if (!path) return std::move(path).take_error();
  auto digest = portable_file_digest(*path);
  if (!digest) return std::move(digest).take_error();
  // A changed or missing file counts as success, so the result doesn't tell the caller whether
  // anything was deleted.
  if (*digest && **digest == recorded) {
    std::error_code ec;
    fs::remove(*path, ec);
    if (ec) return make_error(p::os_error_text(ec.value()));
  }
  return {};
}

std::string portable_safe_name(const std::string& title) {
  std::string_view trimmed = model::utf::trim(title);
  std::u32string chars;
  // The limit counts code points, not bytes, and is applied before the replacements and the
  // stripping, so a space left at the end by the cut is removed too.
  for (std::size_t i = 0; i < trimmed.size() && chars.size() < 55;)
    chars.push_back(model::utf::next(trimmed, i));
  for (auto& c : chars) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'<' || c == U'>' || c == U':' || c == U'"' ||
        c == U'/' || c == U'\\' || c == U'|' || c == U'?' || c == U'*')
      c = U'-';
  }
  while (!chars.empty() && (chars.back() == U'.' || chars.back() == U' ')) chars.pop_back();
  // Reached by titles such as "...", while "What?" becomes "What-", as a replaced character is not
  // stripped.
  if (chars.empty()) return "Untitled";
  std::string out;
  for (char32_t c : chars) json::append_utf8(out, c);
  return out;
}

std::string portable_book_folder_name(const std::string& title, const std::string& project_id) {
  // At most 55 + 3 + 8 = 66 characters. A new title gives a new folder name, though the suffix
  // stays.
  return portable_safe_name(title) + " - " + model::sha256_hex(project_id).substr(0, 8);
}

}  // namespace sorvel::commands::portable
