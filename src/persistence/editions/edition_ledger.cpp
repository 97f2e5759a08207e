/*
 * Keeps a book's record of released exports and computes the content digests stored in it.
 * Recording and forgetting take the storage lock, get a usable ledger from ledger_for_change, edit
 * it in memory and save it whole; replacing uses that step only as a check and saves the ledger it
 * was given. The public functions call one another with the storage lock held, so the same thread
 * must be able to take it again.
 */
#include "src/persistence/editions/edition_ledger.hpp"

#include <cstdio>

#include "json/text.hpp"
#include "src/persistence/editions/derived_edition_save.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/shared_block_store.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWriteFailed = "The edition ledger could not be written.";

// Looks at a link itself, so a dangling link counts as taken. So does a path whose status cannot
// be read, because its type is then none and not not_found.
bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Moves an unusable ledger to "editions.corrupt.json", or the first free numbered name, so an
// earlier damaged copy is never lost either. False when it stays put.
bool move_ledger_aside(const fs::path& project) {
  const fs::path path = project / "editions.json";
  if (!ensure_output_outside_pending_recovery(path)) return false;
  fs::path aside = project / "editions.corrupt.json";
  // With editions.corrupt.json and editions.corrupt.2.json present, the loop ends on
  // editions.corrupt.3.json. The last name tried is number 99, and the test after the loop tells
  // whether that one is free.
  for (int n = 2; taken(aside) && n <= 99; ++n)
    aside = project / ("editions.corrupt." + std::to_string(n) + ".json");
  if (taken(aside)) return false;
  return rename_without_replacing(path, aside) == 0;
}

// The ledger a change starts from. A file that is there but cannot be used (damaged,
// unreadable, another version) is set aside first, so the author's history is never written
// over; one that cannot be set aside refuses the change.
Result<model::EditionLedger> ledger_for_change(const fs::path& project) {
  const fs::path path = project / "editions.json";
  // A missing file must be told apart from a failed read: load_editions_ledger answers both with
  // an empty ledger, and saving that would drop the history.
  if (!taken(path)) return model::EditionLedger{};
  if (auto ledger = read_editions_file(path); ledger && ledger->version == 1)
    return std::move(ledger).value();
  if (!move_ledger_aside(project)) return make_error(std::string(kWriteFailed));
  return model::EditionLedger{};
}

// 64-bit FNV-1a, with the product wrapping modulo 2^64. Bytes are read as unsigned char because a
// negative char would be sign-extended and disturb the upper bits. Stored hashes depend on both
// constants: change one and old records stop matching an unchanged book.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Sixteen digits and the terminating null fill the 17 characters. Zero padding fixes the width:
// 255 becomes 00000000000000ff.
std::string hex16(std::uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Parts and volumes are digested from their title and an empty block list; a volume then recurses
// into its children. The std::get for the volume throws on an alternative not tested before it, so
// a new section kind needs its own branch. After an error, out may hold the sections done so far,
// and section_fingerprints discards them.
Result<void> collect_section_fingerprints(const model::Section& section,
                                          std::vector<model::SectionFingerprint>& out) {
  static const std::vector<model::ContentNode> none;
  auto add = [&](const std::string& id, const std::string& title,
                 const std::vector<model::ContentNode>& blocks) -> Result<void> {
    auto digest = titled_section_fingerprint(title, blocks);
    if (!digest) return std::move(digest).take_error();
    out.push_back({id, title, std::move(*digest)});
    return {};
  };
  if (auto* front = std::get_if<model::FrontMatterBlock>(&section))
    return add(front->id, front->title ? *front->title : "", front->nodes);
  if (auto* chapter = std::get_if<model::Chapter>(&section))
    return add(chapter->id, chapter->title, chapter->nodes);
  if (auto* back = std::get_if<model::BackMatterBlock>(&section))
    return add(back->id, back->title ? *back->title : "", back->nodes);
  if (auto* part = std::get_if<model::Part>(&section)) return add(part->id, part->title, none);
  const auto& volume = std::get<model::Volume>(section);
  if (auto added = add(volume.id, volume.title, none); !added) return added;
  for (const auto& child : volume.sections)
    if (auto added = collect_section_fingerprints(child, out); !added) return added;
  return {};
}

}  // namespace

ProjectResult<model::EditionLedger> read_editions_file(const fs::path& path) {
  auto guard = storage_lock();
  // No size limit: a cap would read a long history as empty, and the next edition recorded
  // would write over it. A link is followed for the same reason; the next change replaces the
  // link by the book's own file with every record and leaves the linked file as it was.
  auto bytes = read_whole_file(path, FileKind::Record, Links::Follow);
  if (!bytes) return ProjectError::io(bytes.error());
  auto ledger = json::read_text<model::EditionLedger>(*bytes);
  if (!ledger) return ProjectError::json(ledger.error());
  return std::move(*ledger);
}

model::EditionLedger load_editions_ledger(const fs::path& project) {
  auto ledger = read_editions_file(project / "editions.json");
  if (!ledger || ledger->version != 1) return {};
  return std::move(ledger).value();
}

Result<void> save_editions_ledger(const fs::path& project, const model::EditionLedger& ledger) {
  auto guard = storage_lock();
  if (!write_json_atomically(project / "editions.json", ledger)) return make_error(std::string(kWriteFailed));
  return {};
}

Result<std::vector<model::SectionFingerprint>> section_fingerprints(const model::Book& book) {
  std::vector<model::SectionFingerprint> out;
  for (const auto& section : book.sections)
    if (auto added = collect_section_fingerprints(section, out); !added) return std::move(added).take_error();
  return out;
}

Result<std::string> edition_content_hash(const model::Book& book) {
  auto fingerprints = section_fingerprints(book);
  if (!fingerprints) return std::move(fingerprints).take_error();
  std::string text;
  // The separators stop ids and digests from running together: without them, id s1 with digest ab
  // and id s1a with digest b would both give s1ab. Order counts, so moving a section changes the
  // hash even when no digest changes.
  for (const auto& f : *fingerprints) text += f.section_id + "\x1f" + f.content_hash + "\x1e";
  return hex16(fnv1a(text));
}

// The lock is held from reading the book until the record is saved, and the hash and the section
// list come from the same book value, so the two agree.
Result<model::EditionLedger> record_edition_export(const fs::path& project,
                                                   const model::EditionRecordInput& entry) {
  auto guard = storage_lock();
  auto book = read_book_for_editions(project);
  if (!book) return std::move(book).take_error();
  auto hash = edition_content_hash(*book);
  if (!hash) return std::move(hash).take_error();
  auto sections = section_fingerprints(*book);
  if (!sections) return std::move(sections).take_error();
  // The values are matched by position, so their order must follow the members of EditionRecord.
  model::EditionRecord record{entry.export_id,
                              entry.at,
                              std::move(*hash),
                              entry.style_profile_id,
                              entry.style_profile_name,
                              entry.target,
                              entry.engine_version,
                              std::move(*sections),
                              {}};
  return prepend_edition_record(project, std::move(record));
}

// An equal export id is not looked for: a second record with that id goes in front of the first,
// and forget_edition_export removes both.
Result<model::EditionLedger> prepend_edition_record(const fs::path& project, model::EditionRecord record) {
  auto guard = storage_lock();
  auto ledger = ledger_for_change(project);
  if (!ledger) return ledger;
  ledger->history.insert(ledger->history.begin(), std::move(record));
  if (auto saved = save_editions_ledger(project, *ledger); !saved) return std::move(saved).take_error();
  return ledger;
}

Result<model::EditionLedger> forget_edition_export(const fs::path& project, const std::string& export_id) {
  auto guard = storage_lock();
  auto ledger = ledger_for_change(project);
  if (!ledger) return ledger;
  // An id that is not in the history is no error; the ledger is still saved and returned.
  std::erase_if(ledger->history, [&](const auto& r) { return r.export_id == export_id; });
  if (auto saved = save_editions_ledger(project, *ledger); !saved) return std::move(saved).take_error();
  return ledger;
}

Result<model::EditionLedger> replace_editions_ledger(const fs::path& project,
                                                     const model::EditionLedger& ledger) {
  auto guard = storage_lock();
  // Called for its effect of moving an unusable file aside. The ledger it returns is dropped,
  // since the caller's copy replaces it whole.
  if (auto before = ledger_for_change(project); !before) return std::move(before).take_error();
  if (auto saved = save_editions_ledger(project, ledger); !saved) return std::move(saved).take_error();
  return load_editions_ledger(project);
}

}  // namespace sorvel::persistence
