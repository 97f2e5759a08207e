/*
 * Stores how a book's terms are pronounced, as one sorted list in the project folder. Adding and
 * removing both load the whole list, match entries by pronunciation_term_key, and save the whole
 * list under one hold of the storage lock. The key is computed afresh for each comparison and is
 * not stored, so entries keep their terms as the author typed them. Any load error stops the
 * change before the write.
 */
#include "src/persistence/narration/pronunciation_store.hpp"

#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// The name itself is looked at, without following a link, and a lookup that fails for another
// reason is also reported as a missing folder.
ProjectStatus require_folder(const fs::path& project) {
  std::error_code error;
  if (fs::symlink_status(project, error).type() == fs::file_type::not_found || error)
    return ProjectError::not_found("Project folder does not exist: " + path_display_text(project));
  return project_ok();
}

// ICU puts U+FFFD in place of malformed UTF-8, so bad bytes give a usable string and not a
// failure.
icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The root locale makes the result the same on every machine; under Turkish rules "I" would become
// a dotless "ı" and the keys would no longer match. The copy is needed because toLower changes its
// string in place.
std::string lower(const icu::UnicodeString& text) {
  icu::UnicodeString folded = text;
  folded.toLower(icu::Locale::getRoot());
  std::string out;
  folded.toUTF8String(out);
  return out;
}

}  // namespace

std::string pronunciation_term_key(std::string_view term) {
  const icu::UnicodeString text = unicode(term);
  // Indexes count UTF-16 units, and moveIndex32 steps by whole code points so that a surrogate
  // pair is never split. For " Ada " the range goes from 0..5 to 1..4, which gives "ada". A term
  // of white space alone ends with start equal to end and gives the empty key.
  int32_t start = 0, end = text.length();
  while (start < end && u_isUWhiteSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1))))
    end = text.moveIndex32(end, -1);
  return lower(text.tempSubStringBetween(start, end));
}

ProjectResult<model::PronunciationFile> load_pronunciations(const fs::path& project) {
  if (auto folder = require_folder(project); !folder) return folder.error();
  // Nothing whose attributes cannot be looked at is a list (a path naming a file holds none);
  // a list linked into the book from elsewhere is the book's list.
  const fs::path path = project / kPronunciationsFileName;
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) return model::PronunciationFile{};
  auto guard = storage_lock();
  auto text = read_file_if_present(path, FileKind::Record, Links::Follow);
  if (!text) return ProjectError::io(text.error());
  if (!text->has_value()) return model::PronunciationFile{};
  // Checked ahead of parsing so that bad bytes are reported as an IO error and not as a JSON one.
  if (!json::is_valid_utf8(**text)) return ProjectError::io("stream did not contain valid UTF-8");
  auto file = json::read_text<model::PronunciationFile>(**text);
  if (!file) return ProjectError::json(file.error());
  return std::move(file).value();
}

std::string serialize_pronunciation_file(const model::PronunciationFile& file) {
  return json::write_pretty(file);
}

ProjectStatus save_pronunciations(const fs::path& project, const model::PronunciationFile& file) {
  if (auto folder = require_folder(project); !folder) return folder;
  if (auto written =
          write_file_atomically(project / kPronunciationsFileName, serialize_pronunciation_file(file));
      !written)
    return ProjectError::io(written.error());
  return project_ok();
}

// A change holds the storage lock from its read to its write, so two changes of one book never
// interleave and neither is lost.
ProjectResult<std::vector<model::PronunciationEntry>> set_pronunciation_entry(
    const fs::path& project, model::PronunciationEntry entry) {
  if (model::utf::is_blank(entry.term))
    return ProjectError::invalid_manifest("Pronunciation term cannot be empty");
  if (model::utf::is_blank(entry.phonetic))
    return ProjectError::invalid_manifest("Pronunciation phonetic spelling cannot be empty");
  auto guard = storage_lock();
  auto file = load_pronunciations(project);
  if (!file) return file.error();
  const std::string key = pronunciation_term_key(entry.term);
  // An entry "Mira" goes when " mira " is set, because both have the key "mira"; the new entry
  // keeps its own spelling.
  std::erase_if(file->entries, [&](const auto& e) { return pronunciation_term_key(e.term) == key; });
  file->entries.push_back(std::move(entry));
  std::vector<std::pair<std::string, model::PronunciationEntry>> keyed;
  // The lower-cased text is made once for each entry, not in every comparison. std::move is only a
  // cast here, so lower() still reads the term whichever argument is evaluated first.
  for (auto& e : file->entries) keyed.emplace_back(lower(unicode(e.term)), std::move(e));
  // Ordering by lower-cased term puts "apple" before "Bob", where plain byte order would put the
  // capital first. Terms that differ only in case fall back to their spelling as written, so the
  // file's order does not depend on the order of edits.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.term < b.second.term;
  });
  file->entries.clear();
  for (auto& [k, e] : keyed) file->entries.push_back(std::move(e));
  if (auto saved = save_pronunciations(project, *file); !saved) return saved.error();
  return std::move(file->entries);
}

ProjectResult<std::vector<model::PronunciationEntry>> remove_pronunciation_entry(const fs::path& project,
                                                                                 std::string_view term) {
  // Taken before the load, so no other change can slip in between the read and the save.
  auto guard = storage_lock();
  auto file = load_pronunciations(project);
  if (!file) return file.error();
  const std::string key = pronunciation_term_key(term);
  std::erase_if(file->entries, [&](const auto& e) { return pronunciation_term_key(e.term) == key; });
  // For a book with no list yet, this writes a file holding an empty one.
  if (auto saved = save_pronunciations(project, *file); !saved) return saved.error();
  return std::move(file->entries);
}

}  // namespace sorvel::persistence
