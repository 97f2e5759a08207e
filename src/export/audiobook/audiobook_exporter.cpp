/*
 * Turns a book into a folder of plain text, SSML and JSON for a narrator.
 * `export_audiobook_package` works on a copy of the book whose title carries the version's label,
 * builds the scripts from it and writes every file into a staged folder, while the helpers above
 * it compose the single texts. Each write leaves one entry in a shared list, whether it worked or
 * not. Publishing comes last, and the listed paths are then moved to the final folder. Only a
 * refused recovery check, unreadable pronunciations, or a staged folder that cannot be created or
 * published ends the export with an error.
 */
#include "src/export/audiobook/audiobook_exporter.hpp"

#include <set>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/domain/narration/narration_scripts.hpp"
#include "src/domain/narration/spoken_text.hpp"
#include "src/domain/writing_desk/context_pack.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/common/folders/staged_export_folder.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/narration/pronunciation_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

// One file of the package, recorded as written or with the error that stopped it. A file that
// cannot be written never stops the export: the author sees which one failed in the list.
void write_package_file(const fs::path& folder, const std::string& name, std::string_view bytes,
                        std::vector<model::PackageFile>& files) {
  const fs::path path = folder / name;
  auto done = persistence::write_file_atomically(path, bytes);
  // The path recorded here lies in the staged folder; `export_audiobook_package` replaces it once
  // the package has its final name.
  if (done)
    files.push_back({name, true, persistence::path_display_text(path)});
  else
    files.push_back({name, false, done.error()});
}

// The script's file stem, cut on a character boundary so that its longest name (".ssml") still
// fits a file name's 255 bytes. The chapter number leads and is never cut, so cut stems stay
// apart; stems that fit keep their form.
std::string package_file_stem(std::uint64_t number, std::string_view title) {
  constexpr std::size_t kNameMax = 255;
  constexpr std::size_t kLimit = kNameMax - std::string_view(".ssml").size();
  std::string stem = domain::narration_file_stem(number, title);
  if (stem.size() <= kLimit) return stem;
  // The limit is 250 bytes (255 less 5 for ".ssml"). While the first byte to be dropped is a UTF-8
  // continuation byte, the cut moves back to the start of that character: one that fills bytes 249
  // to 251 moves the cut from 250 to 249, so the character goes as a whole.
  std::size_t end = kLimit;
  while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) --end;
  // The cut may fall just behind a hyphen, so trailing ones are dropped. The chapter number in
  // front is what stops that loop before the stem is empty.
  stem.resize(end);
  while (stem.back() == '-') stem.pop_back();
  return stem;
}

// Text of blanks alone counts as missing, so the credits never show an empty subtitle line or a
// publisher without a name.
bool present(const std::optional<std::string>& text) { return text && !model::utf::is_blank(*text); }

// `title` is the one with the version's label; the other details come from the book's metadata.
std::string opening_credits(const model::Book& book, const std::string& title) {
  std::string out = title + "\n";
  if (present(book.metadata.subtitle)) out += *book.metadata.subtitle + "\n";
  out += "Written by " + book.metadata.author_name + "\n";
  out += "Narrated by ______\n";
  return out;
}

std::string closing_credits(const model::Book& book, const std::string& title) {
  const std::string& author = book.metadata.author_name;
  std::string out = "This has been \"" + title + "\", written by " + author + ".\n";
  if (book.metadata.publication_year)
    out += "Copyright \u00a9 " + std::to_string(*book.metadata.publication_year) + " by " + author +
           ". All rights reserved.\n";
  else
    out += "Copyright \u00a9 " + author + ". All rights reserved.\n";
  if (present(book.metadata.publisher)) out += "Published by " + *book.metadata.publisher + ".\n";
  return out;
}

std::string pronunciation_sheet(const std::string& title,
                                const std::vector<model::PronunciationEntry>& entries,
                                const std::vector<std::string>& names) {
  std::string out = "Pronunciation sheet \u2014 " + title + "\n\nDictionary:\n";
  // Terms and names are compared by `pronunciation_term_key` on both sides, so both must keep
  // using the same key or names already in the dictionary would be listed as missing.
  std::set<std::string> known;
  for (const auto& e : entries) {
    out += "  " + e.term + " \u2014 " + e.phonetic + (present(e.ipa) ? " (IPA: " + *e.ipa + ")" : "") + "\n";
    known.insert(persistence::pronunciation_term_key(e.term));
  }
  if (entries.empty()) out += "  (no entries yet)\n";
  out += "\nNeeds a pronunciation:\n";
  bool any = false;
  // Names keep the caller's order. Only dictionary terms enter `known`, so a name passed twice is
  // also listed twice.
  for (const auto& name : names) {
    if (known.contains(persistence::pronunciation_term_key(name))) continue;
    out += "  " + name + "\n";
    any = true;
  }
  if (!any) out += "  (nothing found)\n";
  return out;
}

// The script with the version's label spoken first and shown first.
void mark_with_label(domain::NarrationScript& script, const std::string& label) {
  script.text = label + "\n\n" + script.text;
  script.reading_text = label + "\n\n" + script.reading_text;
  // The label becomes the first paragraph inside the root element, right after the ">" that closes
  // the opening tag. It is escaped here because this is markup, unlike the two plain texts above.
  // A script without "<speak " or its ">" keeps its SSML as it is.
  const auto open = script.ssml.find("<speak ");
  const auto close = open == std::string::npos ? std::string::npos : script.ssml.find('>', open);
  if (close != std::string::npos)
    script.ssml.insert(close + 1, "\n  <p>" + domain::escape_ssml(label) + "</p>");
}

}  // namespace

std::string export_book_title(const model::Book& book) {
  const std::string& title = book.metadata.title;
  const auto label = branch_identity_label(book);
  if (!label) return title;
  const std::string suffix = " \u2014 " + *label;
  // With the label "Draft B", "Dawn" becomes "Dawn — Draft B", and a title that already ends that
  // way is returned unchanged.
  return title.ends_with(suffix) ? title : title + suffix;
}

Result<model::AudiobookExportResult> export_audiobook_package(const model::Book& book,
                                                              const fs::path& project) {
  // Held until the function returns, so loading, writing and publishing all happen under one lock.
  auto guard = persistence::storage_lock();
  if (auto allowed = persistence::ensure_output_outside_pending_recovery(project); !allowed)
    return std::move(allowed).take_error();
  auto pronunciations = persistence::load_pronunciations(project);
  if (!pronunciations) return make_error(pronunciations.error_text());
  // The caller's book is const, and the scripts and the name search below read the title from the
  // book they are given, so the labelled title needs a copy.
  model::Book copy = book;
  copy.metadata.title = export_book_title(book);
  const std::string& title = copy.metadata.title;
  // Written under a hidden name so that a package stopped part way (a kill, a power cut) never
  // stands under the dated name a finished one has.
  auto staged = StagedExportFolder::begin(project / "exports" / (utc_date_text() + "-audiobook"));
  if (!staged) return make_error("Cannot create audiobook export folder: " + staged.error());
  const fs::path& folder = staged->path();

  auto scripts = domain::build_narration_scripts(copy, pronunciations->entries);
  // Done before the loop below, so both script files and the word counts include the spoken label.
  if (const auto label = branch_identity_label(book))
    for (auto& script : scripts) mark_with_label(script, *label);

  // The chapter list and the totals start empty and are filled below; the last value is the number
  // of dictionary entries.
  model::AudiobookManifest manifest{title, book.metadata.author_name,     book.metadata.language, {}, 0,
                                    0,     pronunciations->entries.size()};
  std::vector<model::PackageFile> files;
  auto write = [&](const std::string& name, std::string_view bytes) {
    write_package_file(folder, name, bytes, files);
  };
  write("opening-credits.txt", opening_credits(book, title));
  for (std::size_t k = 0; k < scripts.size(); ++k) {
    const auto& script = scripts[k];
    // Numbers start at 1 and follow the order of the scripts, so the third script gets 3 here and
    // in the manifest.
    const std::string base = package_file_stem(k + 1, script.title);
    write(base + ".txt", script.text);
    write(base + ".ssml", script.ssml);
    const std::uint64_t words = domain::spoken_word_count(script.text);
    // Added whether or not the two files could be written; `files` is the place that tells which
    // ones failed.
    manifest.chapters.push_back(
        {k + 1, script.title, base + ".txt", base + ".ssml", words, domain::estimated_minutes(words)});
    manifest.total_words += words;
  }
  // Estimated from all words together, so it need not equal the sum of the chapters' estimates.
  manifest.total_est_minutes = domain::estimated_minutes(manifest.total_words);
  write("closing-credits.txt", closing_credits(book, title));
  // The book's names first, then its recurring terms, as the writing desk finds them.
  const model::ContextPack found = domain::collect_book_names(copy);
  std::vector<std::string> names = found.names;
  names.insert(names.end(), found.terms.begin(), found.terms.end());
  write("pronunciation-sheet.txt", pronunciation_sheet(title, pronunciations->entries, names));
  // Comes after the loop because the manifest needs the complete chapter list and both totals.
  write("manifest.json", json::write_pretty(manifest));

  // Whole now, failed files listed: the package takes its dated name.
  auto published = staged->publish();
  if (!published) return make_error("Cannot create audiobook export folder: " + published.error());
  // Publishing renamed the folder, so the recorded paths no longer lead anywhere. Failed files
  // keep their error text.
  for (auto& file : files)
    if (file.ok) file.path_or_error = persistence::path_display_text(*published / file.file);
  model::AudiobookExportResult result;
  result.folder = persistence::path_display_text(*published);
  // The export counts as a success even if single files failed, so callers must look at each
  // file's `ok`.
  result.files = std::move(files);
  result.total_est_minutes = manifest.total_est_minutes;
  return result;
}

}  // namespace sorvel::exporting
