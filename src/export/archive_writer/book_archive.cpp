/*
 * Packs one book into a ZIP in two passes: each entry is first planned with its length, CRC and
 * SHA-256, then copied into the ZIP and measured again, so a file that changed in between stops
 * the run. write_book_archive drives the work: refusals, folder walk, planning of texts and files,
 * gaps, inventory, temporary file, publication. The list `pending` feeds both the inventory and
 * the ZIP, so the inventory has to be built before the entries are moved out of it. Failures
 * travel back as Result values, and a temporary file that was made is removed on the way out.
 */
#include "src/export/archive_writer/book_archive.hpp"

#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <variant>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "model/hash/sha256.hpp"
#include "model/story/utf.hpp"
#include "model/world/history.hpp"
#include "src/domain/story_blocks/word_counts.hpp"
#include "src/export/archive_writer/archive_texts.hpp"
#include "src/export/archive_writer/zip64_stream.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/branch_notices.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/epub/text/heading_rules.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "src/export/review/review_copies.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/ledger_set_aside.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ArchiveWriteResult, "ArchiveWriteResult", j::RecordOptions{},
                         j::field<&ArchiveWriteResult::path>("path"),
                         j::field<&ArchiveWriteResult::entry_count>("entryCount"),
                         j::field<&ArchiveWriteResult::bytes>("bytes"),
                         j::field<&ArchiveWriteResult::gaps>("gaps"),
                         j::field<&ArchiveWriteResult::excluded>("excluded"));

namespace {

// Size of the one buffer a file is read through, so the memory needed does not grow with the
// length of the file.
constexpr std::size_t kPiece = 64 * 1024;
constexpr const char* kCacheReason =
    "Regenerable derived data, rebuilt from the files that are here. Not written by the author and not part "
    "of the "
    "work.";
constexpr const char* kLinkReason =
    "A shortcut to a file somewhere else on the author's computer. Its target is outside the project and "
    "cannot "
    "travel.";
constexpr const char* kSelfReason = "This archive itself.";

// One planned ZIP entry. `source` holds either the bytes themselves, for generated texts, or the
// path to read them from. `sha256`, `bytes` and `crc` describe that source as it was at planning
// time, and the copy is later held to them.
struct PendingArchiveEntry {
  std::string name;
  std::string sha256;
  std::variant<std::string, fs::path> source;
  std::uint64_t bytes = 0;
  std::uint32_t crc = 0;
};

// `relative` is the name inside the archive, with "/" between parts and made valid UTF-8; `full`
// keeps the name as the disk has it, so a file whose name had to be repaired can still be opened.
struct ProjectFile {
  std::string relative;
  fs::path full;
};

PendingArchiveEntry plan_memory_entry(std::string name, std::string bytes) {
  PendingArchiveEntry entry;
  entry.name = std::move(name);
  entry.sha256 = model::sha256_hex(bytes);
  // The length, like the hash and the CRC, is taken while `bytes` is still whole; the move into
  // `source` has to come last.
  entry.bytes = bytes.size();
  entry.crc = crc32_update(0, bytes);
  entry.source = std::move(bytes);
  return entry;
}

// Reads the open file in pieces, handing each on.
Result<void> read_in_pieces(const fs::path& path, const std::function<void(std::string_view)>& take) {
  // Links are refused here as well as in the folder walk, since the path is opened some time after
  // it was listed.
  auto opened = p::open_for_reading(path, p::Links::Refuse, UINT64_MAX);
  if (opened.problem != p::OpenProblem::None)
    return make_error(p::open_problem_text(path, opened.problem, opened.error, p::FileKind::Asset));
  std::string buffer(kPiece, '\0');
  for (;;) {
    const ssize_t got = ::read(opened.file.fd(), buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that interrupts the read before any byte arrived is no failure; the same read is
      // simply tried again.
      if (errno == EINTR) continue;
      return make_error(p::os_error_text(errno));
    }
    // Zero marks the end of the file. An empty file therefore succeeds without `take` being called
    // once, which leaves the caller's length and CRC at 0.
    if (got == 0) return {};
    take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

// Measures a file without keeping its content; just the path goes into the entry. The length is
// counted from the bytes read rather than taken from the file's metadata, so length, CRC and hash
// describe the same bytes even if the file is growing.
Result<PendingArchiveEntry> plan_file_entry(std::string name, const fs::path& path) {
  PendingArchiveEntry entry;
  entry.name = std::move(name);
  model::Sha256Stream hash;
  std::uint64_t length = 0;
  std::uint32_t crc = 0;
  auto read = read_in_pieces(path, [&](std::string_view piece) {
    hash.add(piece);
    crc = crc32_update(crc, piece);
    length += piece.size();
  });
  if (!read) return make_error("Could not read " + p::path_display_text(path) + ": " + read.error());
  entry.sha256 = hash.finish_hex();
  entry.bytes = length;
  entry.crc = crc;
  entry.source = path;
  return entry;
}

// Gives a name that can stand in JSON and in the ZIP. Valid UTF-8 passes unchanged; otherwise ICU
// puts U+FFFD in place of each malformed sequence, so the result is for naming and must not be
// used to open the file.
std::string lossy(const std::string& name) {
  if (json::is_valid_utf8(name)) return name;
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
      .toUTF8String(out);
  return out;
}

// Walks depth first, adding to the same two lists at each level; `prefix` is the archive path of
// `folder`, empty at the top. A folder that cannot be listed ends the whole walk with an error.
// Folders are not recorded themselves, so an empty one leaves no trace in either list.
Result<void> collect_project_files(const fs::path& folder, const std::string& prefix,
                                   const std::optional<fs::path>& self, std::vector<ProjectFile>& files,
                                   std::vector<ArchiveExclusion>& excluded) {
  auto entries = p::list_folder(folder);
  if (!entries) return make_error("Could not read " + p::path_display_text(folder) + ": " + entries.error());
  for (const p::FolderEntry& entry : *entries) {
    const std::string name = lossy(entry.name);
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    const fs::path full = folder / entry.name;
    // Just the top-level "cache" is left out, whatever its type; a folder such as "assets/cache"
    // has a prefix by then and is carried. The test precedes the others, so nothing beneath it is
    // visited or listed singly.
    if (prefix.empty() && entry.name == "cache") {
      excluded.push_back({"cache/", kCacheReason});
      continue;
    }
    // Tested before folders, so the walk does not descend through a link: it can neither leave the
    // project nor run in a circle.
    if (entry.type == p::EntryType::Link) {
      excluded.push_back({relative, kLinkReason});
      continue;
    }
    if (entry.type == p::EntryType::Folder) {
      if (auto walked = collect_project_files(full, relative, self, files, excluded); !walked) return walked;
      continue;
    }
    // Anything else is planned as a file: a socket or device stops the archive with its reason
    // rather than leaving the folder less than whole without a word.
    if (self) {
      // Compared in canonical form, because the archive's path and the walked path may spell the
      // same file differently. A file whose canonical path cannot be found is kept in the plan.
      auto canonical = p::canonical_path(full);
      if (canonical && *canonical == *self) {
        excluded.push_back({relative, kSelfReason});
        continue;
      }
    }
    files.push_back({relative, full});
  }
  return {};
}

// A failed query and an absent path both answer false, so callers cannot tell "not there" from
// "could not look".
bool is_plain_file(const fs::path& path) {
  auto info = p::link_metadata(path);
  return info && info->has_value() && S_ISREG((*info)->st_mode);
}

// Unicode white space off both ends.
std::string trimmed(std::string_view text) { return std::string(model::utf::trim(text)); }

// Reports each typeface the book's style names for which neither a file in "fonts" nor a book
// asset stands. Names are collected from the profile first, then compared in normalized form,
// while the message shows the author's own spelling.
std::vector<ArchiveGap> typeface_gaps(const model::Book& book, const fs::path& project) {
  std::vector<ArchiveGap> gaps;
  if (book.style_profiles.empty()) return gaps;
  // The first profile stands in when no profile carries the active id.
  const model::StyleProfile* profile = &book.style_profiles.front();
  for (const auto& candidate : book.style_profiles)
    if (candidate.id == book.active_style_profile_id) profile = &candidate;
  std::vector<std::string> carried;
  // A "fonts" folder that is absent or unreadable is no error here: `carried` stays empty, and
  // then just the assets can answer for a face.
  if (auto entries = p::list_folder(project / "fonts")) {
    for (const auto& entry : *entries) {
      if (entry.type == p::EntryType::Folder) continue;
      const fs::path name(entry.name);
      // ASCII case only: the user's locale must not decide which files are fonts.
      const std::string extension = json::ascii_lower(name.extension().string());
      if (extension != ".ttf" && extension != ".otf" && extension != ".woff2") continue;
      const std::string stem = name.stem().string();
      if (json::is_valid_utf8(stem)) carried.push_back(fonts::normalize_font_family(stem));
    }
  }
  std::vector<std::string> named;
  // Drops blank names and exact repeats, keeping the order of first mention. Repeats are judged
  // before normalization, so two spellings of one face remain two entries.
  auto add = [&](const std::string& family) {
    std::string face = trimmed(family);
    if (!face.empty() && std::find(named.begin(), named.end(), face) == named.end()) named.push_back(face);
  };
  add(profile->typography.body_font_family);
  add(profile->typography.heading_font_family);
  if (profile->chapter_title_font_family) add(*profile->chapter_title_font_family);
  if (profile->chapter_number_font_family) add(*profile->chapter_number_font_family);
  if (profile->drop_cap && profile->drop_cap->font_family) add(*profile->drop_cap->font_family);
  for (const std::string& family : heading_level_styles(*profile)) add(family);
  if (profile->custom_fonts)
    for (const auto& font : *profile->custom_fonts) add(font.name);
  for (const std::string& face : named) {
    const std::string key = fonts::normalize_font_family(face);
    // An empty key would be a prefix of everything and so count as present; such a name is passed
    // over instead.
    if (key.empty()) continue;
    // A prefix match, because font files usually add a weight or style to the family name: a
    // carried key "abcbold" answers for the named key "abc", but "abc" does not answer for
    // "abcbold".
    bool present = std::any_of(carried.begin(), carried.end(),
                               [&](const std::string& c) { return c.rfind(key, 0) == 0; });
    if (!present && profile->custom_fonts) {
      for (const auto& font : *profile->custom_fonts) {
        if (fonts::normalize_font_family(font.name) != key) continue;
        // The asset's record is proof enough of its file: write_book_archive has already refused a
        // book with an asset that has no plain file in "assets".
        for (const auto& asset : book.assets)
          if (asset.id == font.asset_id) present = true;
      }
    }
    if (!present)
      gaps.push_back(
          {"The typeface \u201c" + face +
               "\u201d is named by this book, and no font file for it is in this archive.",
           "Font licences forbid redistribution, so Sorvel never copies a typeface it did not receive from "
           "the author. Any reader may substitute a face of their own; the words are unaffected."});
  }
  return gaps;
}

// Returns at most one gap, the first that applies: no readable ledger, unparsable, switched off,
// empty. Segment files count as recorded history, so they silence the first and the last case, but
// not the two between.
std::optional<ArchiveGap> ledger_gap(const fs::path& project) {
  const bool segments = !p::sorted_ledger_names(project / "provenance" / "segments", true).empty();
  // The ledger only grows: a long one is still the book's ledger.
  auto text = p::read_whole_file(project / "provenance.json", p::FileKind::Record);
  if (!text) {
    if (segments) return std::nullopt;
    return ArchiveGap{
        "There is no writing ledger (provenance.json) in this archive.",
        "The ledger is created on the first recorded writing event, never on opening a project, so a "
        "project that was only ever read never gains one."};
  }
  auto value = json::parse(*text);
  if (!value)
    return ArchiveGap{
        "The writing ledger could not be read, so nothing can be said about what it covers.",
        "The file is carried as it was found. A ledger that cannot be parsed cannot be verified."};
  // Recording counts as switched off just when "enabled" is a literal false. A missing key,
  // another type or a ledger that is not an object goes on to the question of events.
  const json::Value* enabled = value->is_object() ? value->find("enabled") : nullptr;
  if (enabled && enabled->is_bool() && !enabled->as_bool())
    return ArchiveGap{
        "The writing ledger is here, but recording had been switched off.",
        "Switching recording off stops collection without erasing what was already recorded, and the "
        "chain resumes from the same point afterwards. The record is therefore not continuous."};
  const json::Value* events = value->is_object() ? value->find("events") : nullptr;
  if ((events && events->is_array() && !events->as_array().empty()) || segments) return std::nullopt;
  return ArchiveGap{
      "The writing ledger is here, and it has recorded nothing.",
      "The file appears as soon as the ledger's own settings are changed, but the record itself begins "
      "at the first writing event. This project has a ledger and no events, so there is no history to "
      "read and nothing to verify."};
}

// The order here is the order in ARCHIVE.json. The last two gaps hold for any book, so the list is
// never empty.
std::vector<ArchiveGap> collect_archive_gaps(const model::Book& book, const fs::path& project) {
  std::vector<ArchiveGap> gaps;
  if (auto label = branch_identity_label(book))
    gaps.push_back(
        {*label + ". The current original canon project is not included.",
         "This archive preserves the experimental working folder, readable manuscript and immutable "
         "recovery base. Restore it from the matching original book to bind comparison and acceptance to "
         "that book and its current owning World."});
  for (auto& gap : typeface_gaps(book, project)) gaps.push_back(std::move(gap));
  if (auto gap = ledger_gap(project)) gaps.push_back(std::move(*gap));
  if (is_plain_file(project / "provenance.corrupt.json"))
    gaps.push_back(
        {"A damaged writing ledger (provenance.corrupt.json) is carried alongside the working one.",
         "Sorvel sets a ledger it cannot parse aside rather than deleting it, so the bytes survive for "
         "inspection. It is here, unrepaired, and it is not part of the verified chain."});
  if (auto info = p::link_metadata(project / "snapshots");
      info && info->has_value() && S_ISDIR((*info)->st_mode))
    gaps.push_back(
        {"The saved earlier versions of the manuscript are the retained set, not the full history.",
         "Sorvel prunes snapshots by age and then caps how many are kept, so versions discarded before "
         "this archive was written were already gone. The archive carries what the project still held."});
  gaps.push_back(
      {"Writing statistics \u2014 words per day, streaks and goals \u2014 are not here.",
       "They are kept in one file per installation of Sorvel, covering every book written on that "
       "computer. They belong to no single project and cannot travel inside one book's archive without "
       "carrying other books' figures with them."});
  gaps.push_back(
      {"The record of which files were exported, and when, is not here.",
       "The Delivery Centre keeps its history in the application's own local storage, keyed to where the "
       "project sat on that computer. It is not a file in the project folder, so there is nothing to "
       "copy."});
  return gaps;
}

// Puts a backslash before each ASCII punctuation mark, so Markdown shows it literally: "Act 1:
// *Dawn*" becomes "Act 1\: \*Dawn\*". The range test comes first and keeps spaces, control
// characters and the bytes of multi-byte UTF-8 characters out of the escaping.
std::string escape_ascii_punctuation(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 0x21 && c <= 0x7E && !std::isalnum(static_cast<unsigned char>(c))) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// `n` is the member's position counted from 1. The fallback serves titles of which slugify leaves
// nothing: the third member would become "book-3", and its file "03-book-3.md".
std::string member_slug(const model::BoxSetBook& member, std::size_t n) {
  std::string slug = slugify(member.title);
  return slug.empty() ? "book-" + std::to_string(n) : slug;
}

// The inventory, laid out exactly: two-space indentation, ": " after keys, "[]" when empty.
std::string inventory_text(const model::Book& book, int format_version, const std::string& clock,
                           std::string_view version, const std::vector<PendingArchiveEntry>& entries,
                           const std::vector<ArchiveExclusion>& excluded,
                           const std::vector<ArchiveGap>& gaps) {
  // Every free text goes through this quoting; the keys and numbers around it are written as they
  // are.
  auto q = [](std::string_view text) {
    std::string out;
    json::append_quoted(out, text);
    return out;
  };
  std::string out = "{\n";
  out += "  \"format\": \"sorvel-archive\",\n";
  out += "  \"formatVersion\": " + std::to_string(format_version) + ",\n";
  out += "  \"specPath\": \"SPEC.md\",\n";
  out += "  \"createdAt\": " + q(clock) + ",\n";
  out += "  \"generator\": {\n    \"app\": \"Sorvel\",\n    \"version\": " + q(version) + "\n  },\n";
  out += "  \"book\": {\n    \"title\": " + q(book.metadata.title) +
         ",\n    \"author\": " + q(book.metadata.author_name) +
         ",\n    \"language\": " + q(book.metadata.language) +
         ",\n    \"words\": " + std::to_string(domain::book_word_total(book)) + "\n  },\n";
  // Each item is a whole object as it stands at the list's depth ("    {" ... "    }").
  auto list = [&](const char* key, std::size_t count, const std::function<std::string(std::size_t)>& item,
                  bool last) {
    // `last` decides the comma after the list, as JSON allows none before the closing brace. A
    // list added after "gaps" must take over the `true`.
    out += std::string("  \"") + key + "\": ";
    if (count == 0) {
      out += "[]";
    } else {
      out += "[\n";
      for (std::size_t i = 0; i < count; ++i) out += "    " + item(i) + (i + 1 < count ? ",\n" : "\n");
      out += "  ]";
    }
    out += last ? "\n" : ",\n";
  };
  // A record written by its own pretty writer, its inner lines moved in to the list's depth.
  auto nested = [](const std::string& pretty) {
    // The first line is left alone because `list` has already indented it. An inner line that
    // starts with two spaces ends up with six, the same depth the hand-written "entries" objects
    // use.
    std::string moved;
    for (char c : pretty) {
      moved += c;
      if (c == '\n') moved += "    ";
    }
    return moved;
  };
  list(
      "entries", entries.size(),
      [&](std::size_t i) {
        return "{\n      \"path\": " + q(entries[i].name) +
               ",\n      \"bytes\": " + std::to_string(entries[i].bytes) +
               ",\n      \"sha256\": " + q(entries[i].sha256) + "\n    }";
      },
      false);
  list(
      "excluded", excluded.size(), [&](std::size_t i) { return nested(json::write_pretty(excluded[i])); },
      false);
  list(
      "gaps", gaps.size(), [&](std::size_t i) { return nested(json::write_pretty(gaps[i])); }, true);
  return out + "}\n";
}

// `created` tells whether the file was made, and so is the caller's to remove on a failure.
Result<void> write_archive_zip(const fs::path& temporary, const std::vector<PendingArchiveEntry>& entries,
                               const std::string& clock, bool& created) {
  // The writer's own failures before and after the entries: creating the file, then flushing
  // and syncing it.
  created = false;
  // Separates two kinds of error. Those returned inside the callback are already worded, and leave
  // `filled` false. If the callback never ran, or had run to its end, the failure belongs to the
  // file writer and gets its wording below.
  bool filled = false;
  auto written = p::write_new_file_streamed(temporary, [&](const p::ChunkWriter& sink) -> Result<void> {
    created = true;
    // One stamp, derived from `clock`, is given to the writer for the whole archive; the files'
    // own modification times are not used.
    Zip64StreamWriter zip([&](std::string_view bytes) { return sink(bytes); }, dos_stamp_of(clock));
    for (const PendingArchiveEntry& entry : entries) {
      // Length and CRC are handed over before any data, which is why each file had to be read
      // through once at planning.
      if (auto begun = zip.begin_entry(entry.name, entry.bytes, entry.crc); !begun)
        return make_error("Could not add " + entry.name + " to the archive: " + begun.error());
      model::Sha256Stream hash;
      std::uint64_t length = 0;
      // Both start as successes, and an entry held in memory never touches `read`.
      Result<void> written, read;
      const auto* path = std::get_if<fs::path>(&entry.source);
      if (const auto* bytes = std::get_if<std::string>(&entry.source)) {
        hash.add(*bytes);
        length = bytes->size();
        written = zip.write(*bytes);
      } else {
        read = read_in_pieces(*path, [&](std::string_view piece) {
          if (!written) return;  // the copy stopped at its failed write
          hash.add(piece);
          length += piece.size();
          // Bytes beyond the announced length are counted but not written. If a planned 100000
          // bytes have become 140000 and reads fill the buffer, the first 65536 are written, the
          // next piece raises the length to 131072 and is held back, and the test below reports
          // the change.
          if (length <= entry.bytes) written = zip.write(piece);
        });
      }
      // A failed write ends the copy: it is answered before a read failure or a changed file.
      if (!written) return make_error("Could not write " + entry.name + ": " + written.error());
      if (!read) return make_error("Could not read " + p::path_display_text(*path) + ": " + read.error());
      // The length catches a file that grew or shrank, the hash one that was edited without
      // changing size.
      if (length != entry.bytes || hash.finish_hex() != entry.sha256)
        return make_error(
            "\u201c" + entry.name +
            "\u201d changed while the archive was being written. Nothing was saved \u2014 close anything "
            "editing this project and try again.");
      if (auto ended = zip.end_entry(); !ended)
        return make_error("Could not write " + entry.name + ": " + ended.error());
    }
    if (auto finished = zip.finish(); !finished)
      return make_error("Could not finish the archive: " + finished.error());
    filled = true;
    return {};
  });
  // Success and the callback's own errors pass unchanged. Otherwise `created` tells whether the
  // writer failed before the content or after it.
  if (written || (created && !filled)) return written;
  return make_error((created ? "Could not finish the archive: " : "Could not create the archive: ") +
                    written.error());
}

}  // namespace

std::string archive_file_name(const fs::path& project) {
  std::string name = lossy(p::last_component(project));
  constexpr std::string_view suffix = ".bookproj";
  // The comparison is case-sensitive, so "Tales.BOOKPROJ" keeps its ending. A folder called just
  // ".bookproj" is left with an empty name, and the blank test below turns that into "book".
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  if (model::utf::is_blank(name)) name = "book";
  return name + std::string(kArchiveSuffix);
}

// The temporary file must be on the same file system as the target, as a hard link cannot cross
// over. On success its old name is removed; on any error it stays, and the caller has to remove
// it.
Result<fs::path> publish_archive_file(const fs::path& temporary, const fs::path& target) {
  auto parent = p::parent_of(target);
  if (!parent) return make_error("Archive needs a destination folder");
  const std::string name = p::last_component(target);
  if (!json::is_valid_utf8(name)) return make_error("Archive needs a valid filename");
  if (name.size() < kArchiveSuffix.size() ||
      name.compare(name.size() - kArchiveSuffix.size(), kArchiveSuffix.size(), kArchiveSuffix) != 0)
    return make_error("Archive filename must retain its format suffix");
  // Cut by the whole suffix, not at the last dot, so the number lands before it:
  // "Tales.sorvel-archive.zip" is followed by "Tales-2.sorvel-archive.zip".
  const std::string stem = name.substr(0, name.size() - kArchiveSuffix.size());
  for (int n = 1; n <= 10000; ++n) {
    const fs::path candidate =
        n == 1 ? target : *parent / (stem + "-" + std::to_string(n) + std::string(kArchiveSuffix));
    // Asked again for each candidate, since every round tries a different path.
    if (auto gate = p::ensure_output_outside_pending_recovery(candidate); !gate)
      return std::move(gate).take_error();
    // Testing for a free name and taking it are one step: link fails with EEXIST if the name is in
    // use. A separate existence check would leave a moment in which another program could take the
    // name.
    if (::link(temporary.c_str(), candidate.c_str()) == 0) {
      // The archive already has its final name here, so trouble with removing the old name or
      // syncing the folder does not turn the result into a failure.
      std::error_code ec;
      fs::remove(temporary, ec);
      (void)p::sync_folder(*parent);
      return candidate;
    }
    // Just a taken name is worth another round. Other errors, such as a file system without hard
    // links, would meet the next number too.
    if (errno != EEXIST)
      return make_error("Could not safely finish this archive in the chosen folder. Choose a local folder: " +
                        p::os_error_text(errno));
  }
  return make_error("Too many archives already use this name. Choose another folder.");
}

Result<ArchiveWriteResult> write_book_archive(const fs::path& project, const model::Book& book,
                                              const fs::path& archive_path, const std::string& clock,
                                              std::string_view version) {
  auto lock = p::storage_lock();
  if (auto gate = p::ensure_output_outside_pending_recovery(project); !gate)
    return std::move(gate).take_error();
  if (auto gate = p::ensure_output_outside_pending_recovery(archive_path); !gate)
    return std::move(gate).take_error();

  // A set, so a file shared by several assets is named once and the message lists the names in
  // sorted order.
  std::set<std::string> missing;
  for (const auto& asset : book.assets)
    if (!is_plain_file(project / "assets" / asset.filename)) missing.insert(asset.filename);
  if (!missing.empty()) {
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "" : ", ") + name;
    return make_error(
        "This book refers to pictures the project folder does not contain: " + list +
        ". Nothing was written \u2014 put them back, or take them out of the book, and try again.");
  }

  // Decides the format version: a branch is written as version 2, with its record and recovery
  // base added, any other book as version 1.
  const bool branch = book.metadata.experimental_branch.has_value();
  std::optional<model::BranchSnapshot> record;
  if (branch) {
    auto loaded = p::read_branch_state(project);
    if (!loaded) return std::move(loaded).take_error();
    if (!(loaded->identity == *book.metadata.experimental_branch) || loaded->branch_book_id != book.id)
      return make_error("The archived book does not match its branch snapshot");
    // The reading copy is made from `book`, but "project/" is copied from disk. Comparing the
    // serialized forms keeps the two from telling different stories in one archive.
    auto reloaded = p::load_project(project);
    if (!reloaded) return make_error(reloaded.error_text());
    if (model::write_book(reloaded->book) != model::write_book(book))
      return make_error("The branch manuscript changed before archiving");
    record = std::move(*loaded);
  }

  // Set just when something already exists at the requested path. If that lies inside the project,
  // the walk leaves it out; the new archive does not replace it but gets a numbered name.
  std::optional<fs::path> self;
  if (auto info = p::link_metadata(archive_path); info && info->has_value())
    if (auto canonical = p::canonical_path(archive_path)) self = *canonical;
  if (auto info = p::followed_metadata(project); !info || !info->has_value() || !S_ISDIR((*info)->st_mode))
    return make_error("The project folder is missing: " + p::path_display_text(project));

  std::vector<ProjectFile> files;
  std::vector<ArchiveExclusion> excluded;
  if (auto walked = collect_project_files(project, "", self, files, excluded); !walked)
    return std::move(walked).take_error();
  // Sorted by the bytes of the path, so the order in the inventory and in the ZIP does not depend
  // on how the folder was listed.
  std::stable_sort(files.begin(), files.end(),
                   [](const ProjectFile& a, const ProjectFile& b) { return a.relative < b.relative; });
  std::stable_sort(excluded.begin(), excluded.end(),
                   [](const ArchiveExclusion& a, const ArchiveExclusion& b) { return a.path < b.path; });

  std::vector<PendingArchiveEntry> pending;
  pending.push_back(plan_memory_entry("README.txt", text_branch_notice(book, archive_readme_text())));
  pending.push_back(plan_memory_entry("SPEC.md", archive_format_description(branch)));
  {
    std::string slug = slugify(book.metadata.title);
    // The escaped title is for the document's text; the file name is made from the plain one.
    const std::string title = branch ? escape_ascii_punctuation(book.metadata.title) : book.metadata.title;
    pending.push_back(plan_memory_entry(
        "manuscript/" + (slug.empty() ? std::string("book") : slug) + ".md",
        markdown_branch_notice(book, write_markdown_document(title, book.metadata.author_name,
                                                             book.metadata.language, book.sections))));
  }
  if (book.box_set_books) {
    std::size_t n = 0;
    for (const auto& member : *book.box_set_books) {
      ++n;
      char number[16];
      // Two digits keep the files in reading order for up to 99 members: 7 gives "07", while 100
      // gives "100". The number also keeps members with the same title apart.
      std::snprintf(number, sizeof number, "%02zu", n);
      const std::string author = member.author_name ? *member.author_name : book.metadata.author_name;
      pending.push_back(plan_memory_entry(
          "manuscript/box-set/" + std::string(number) + "-" + member_slug(member, n) + ".md",
          markdown_branch_notice(
              book, write_markdown_document(member.title, author, book.metadata.language, member.sections))));
    }
  }
  for (const ProjectFile& file : files) {
    auto planned = plan_file_entry("project/" + file.relative, file.full);
    if (!planned) return std::move(planned).take_error();
    pending.push_back(std::move(*planned));
  }
  if (record) {
    // The branch's record and base lie beside the project folder, in its parent, where the walk
    // above did not go.
    auto branch_folder = p::parent_of(project);
    if (!branch_folder || branch_folder->empty()) return make_error("Branch folder missing");
    std::vector<std::pair<std::string, fs::path>> items{
        {"branch/branch.json", *branch_folder / "branch.json"}};
    for (const auto& file : record->files)
      items.emplace_back("branch/base/" + file.owner + "/" + file.path,
                         *branch_folder / "base" / file.owner / file.path);
    // Sorting moves "branch/branch.json" behind the base files, although it was put in first,
    // because "branch/base/" precedes it byte by byte.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, path] : items) {
      auto planned = plan_file_entry(name, path);
      if (!planned) return std::move(planned).take_error();
      pending.push_back(std::move(*planned));
    }
  }

  std::vector<ArchiveGap> gaps = collect_archive_gaps(book, project);
  std::vector<PendingArchiveEntry> entries;
  // The order of `entries` is the order in the ZIP: mimetype, ARCHIVE.json, then the plan.
  entries.push_back(plan_memory_entry("mimetype", std::string(kArchiveMimetype)));
  // Built from `pending`, so it lists neither itself nor mimetype; a text cannot contain its own
  // hash. This must happen before the loop below empties the plan.
  entries.push_back(plan_memory_entry(
      "ARCHIVE.json", inventory_text(book, branch ? 2 : 1, clock, version, pending, excluded, gaps)));
  for (auto& entry : pending) entries.push_back(std::move(entry));

  auto folder = p::parent_of(archive_path);
  if (!folder || folder->empty()) return make_error("The archive needs a folder to be written into.");
  if (auto probed = probe_output_path(*folder); !probed)
    return make_error("Could not create the archive's folder: " + probed.error());
  const std::string target_name = p::last_component(archive_path);
  // In the target's own folder, so that the hard link can work, and with a fresh UUID, so that two
  // runs do not meet. It is made after the walk and thus cannot be among the planned files, even
  // when the folder is inside the project.
  const fs::path temporary = *folder / ("." + (target_name.empty() ? std::string("archive") : target_name) +
                                        "." + p::new_uuid_v4() + ".partial");
  bool created = false;
  if (auto zipped = write_archive_zip(temporary, entries, clock, created); !zipped) {
    std::error_code ec;
    // If creation itself failed, whatever bears that name was not made by this run and is left
    // alone.
    if (created) fs::remove(temporary, ec);
    return std::move(zipped).take_error();
  }
  auto published = publish_archive_file(temporary, archive_path);
  if (!published) {
    std::error_code ec;
    fs::remove(temporary, ec);
    return std::move(published).take_error();
  }
  ArchiveWriteResult result;
  // The name actually taken, which may be a numbered one instead of `archive_path`.
  result.path = p::path_display_text(*published);
  // Includes mimetype and ARCHIVE.json, so it is two more than the inventory lists. Should the
  // size query below fail, `bytes` stays 0 and the archive still counts as written.
  result.entry_count = entries.size();
  if (auto info = p::link_metadata(*published); info && info->has_value()) result.bytes = (*info)->st_size;
  result.gaps = std::move(gaps);
  result.excluded = std::move(excluded);
  return result;
}

}  // namespace sorvel::exporting
