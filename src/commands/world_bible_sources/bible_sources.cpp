/*
 * Gathers the scenes of the books that belong to a World, together with an issue for each book
 * that could not supply them. The owner is first turned into an expected World path and a list of
 * candidate books; the caller's file, World id and branch label must agree with what is on disk.
 * Each candidate is then read through its manifest and manuscript, and a failing book does not
 * stop the others. Finally the World, the registry and the manuscripts used are read again, and a
 * difference refuses the whole answer, so callers get one consistent view.
 */
#include "src/commands/world_bible_sources/bible_sources.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "model/book/book.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/world/world_frame.hpp"
#include "src/commands/world/world_lookup.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/transactions/owner_paths.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;
namespace p = sorvel::persistence;
namespace fs = std::filesystem;

SORVEL_JSON_RECORD_TABLE(BibleScene, "BibleScene", j::RecordOptions{},
                         j::field<&BibleScene::card_status>("cardStatus", j::optional, j::null_when_absent),
                         j::field<&BibleScene::id>("id"), j::field<&BibleScene::labels>("labels"),
                         j::field<&BibleScene::pov>("pov", j::optional, j::null_when_absent),
                         j::field<&BibleScene::synopsis>("synopsis", j::optional, j::null_when_absent),
                         j::field<&BibleScene::title>("title"));
SORVEL_JSON_RECORD_TABLE(BibleSourceBook, "BibleSourceBook", j::RecordOptions{},
                         j::field<&BibleSourceBook::project_path>("projectPath"),
                         j::field<&BibleSourceBook::id>("id"), j::field<&BibleSourceBook::title>("title"),
                         j::field<&BibleSourceBook::position>("position", j::optional, j::null_when_absent),
                         j::field<&BibleSourceBook::scenes>("scenes"));
SORVEL_JSON_RECORD_TABLE(BibleSources, "BibleSources", j::RecordOptions{},
                         j::field<&BibleSources::world_id>("worldId"),
                         j::field<&BibleSources::world_file>("worldFile"),
                         j::field<&BibleSources::branch_label>("branchLabel", j::optional,
                                                               j::null_when_absent),
                         j::field<&BibleSources::books>("books"), j::field<&BibleSources::issues>("issues"));

namespace {

constexpr std::string_view kOutsideLimit =
    "The source is not a readable manuscript file within the size limit.";
constexpr std::string_view kGrown = "The source manuscript exceeds the size limit.";
constexpr std::string_view kChanged =
    "The World, series membership or a manuscript changed while reading scenes. Refresh the sources.";
constexpr std::string_view kTwoSeries =
    "This book belongs to more than one series. Resolve its membership before reading scenes.";

// A book to read. The position is the one its series gives it, and stays empty when the book is
// read for its own World.
struct Candidate {
  std::string path;
  std::optional<std::uint32_t> position;
};

std::optional<std::string> optional_text(const model::OptionalText& text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The series that list the project, by folder.
std::vector<const model::Series*> series_listing(const std::vector<model::Series>& all,
                                                 const std::string& project) {
  std::vector<const model::Series*> found;
  for (const auto& series : all) {
    for (const auto& book : series.books) {
      if (same_folder_path(book.project_path, project)) {
        found.push_back(&series);
        // One match is enough: a series that lists the same folder twice must count once, because
        // callers treat two results as membership of two series.
        break;
      }
    }
  }
  return found;
}

// The registry's bytes when it is there; none when its metadata cannot be read.
Result<std::optional<std::string>> registry_snapshot(const fs::path& registry) {
  // lstat does not follow links, so a dangling link counts as present. It then goes to
  // read_source_bytes, which refuses links, and ends as an error rather than as an absent
  // registry.
  struct stat info {};
  if (::lstat(registry.c_str(), &info) != 0) return std::optional<std::string>();
  auto bytes = read_source_bytes(registry);
  if (!bytes) return std::move(bytes).take_error();
  return std::optional<std::string>(std::move(*bytes));
}

// Whether a folder named "base" beside a "branch.json" holds the path: the frozen base of a
// branch.
bool inside_branch_base(const fs::path& canonical) {
  // Climbs from the path itself towards the root, since the project may lie at any depth below the
  // base. For /w/draft/base/book, the step at /w/draft/base looks for /w/draft/branch.json. A
  // folder named "base" without that record is an ordinary folder and the climb goes on.
  for (fs::path folder = canonical;; folder = folder.parent_path()) {
    if (folder.filename() == "base") {
      struct stat info {};
      if (::lstat((folder.parent_path() / "branch.json").c_str(), &info) == 0) return true;
    }
    // The parent of the root is the root itself, and a relative path runs out to an empty one;
    // without both tests the loop would not end.
    if (folder == folder.parent_path() || folder.empty()) return false;
  }
}

// Looks one level up only: for a project at /w/draft/book the record is /w/draft/branch.json.
// inside_branch_base covers the deeper case.
bool parent_holds_branch_record(const fs::path& canonical) {
  struct stat info {};
  return ::lstat((canonical.parent_path() / "branch.json").c_str(), &info) == 0;
}

// What the owner implies before a manuscript is opened: where its World must be and which books
// feed it. Branches are forbidden unless owner_work clears the flag, which it does just for a book
// that uses a World of its own.
struct Work {
  fs::path expected;
  std::vector<Candidate> candidates;
  bool branches_forbidden = true;
};

// Derives the work from the series list alone and not from the file the caller named, so that
// bible_sources_for_world can compare the two. Each kind of owner has its own rule for the World
// path and the candidates.
Result<Work> owner_work(const model::Owner& owner, const std::vector<model::Series>& all) {
  Work work;
  if (const auto* series_owner = std::get_if<model::Owner::Series>(&owner)) {
    const model::Series* series = nullptr;
    // Counted over the whole list instead of stopping at the first hit, so that two series with
    // one id are refused rather than the earlier one being picked silently.
    std::size_t matches = 0;
    for (const auto& one : all) {
      if (one.id == series_owner->series_id) {
        series = &one;
        ++matches;
      }
    }
    if (matches != 1) return make_error("The owning series is missing or ambiguous. Reopen the World.");
    if (!series->world_path) return make_error("This series has no shared World.");
    work.expected = fs::path(*series->world_path) / p::kWorldFileName;
    for (const auto& book : series->books) work.candidates.push_back({book.project_path, book.position});
    return work;
  }
  if (const auto* local = std::get_if<model::Owner::BookLocal>(&owner)) {
    // Loaded only as a check: the book itself is not used, but a project that cannot be loaded
    // ends the request with its own error.
    if (auto member = p::load_member_book(local->project_path); !member)
      return std::move(member).take_error();
    const auto listing = series_listing(all, local->project_path);
    if (listing.size() > 1) return make_error(std::string(kTwoSeries));
    std::optional<std::string> shared;
    if (!listing.empty()) shared = listing[0]->world_path;
    work.expected = fs::path(local->project_path) / p::kWorldFileName;
    const auto effective = p::world_json_in_folder(local->project_path, shared);
    // The book counts only if its own World is the one in effect for it. If another World or none
    // is in effect, the candidates stay empty and the request can still succeed with an empty list
    // of books.
    if (effective && *effective == work.expected)
      work.candidates.push_back({local->project_path, std::nullopt});
    return work;
  }
  const auto& book = std::get<model::Owner::Book>(owner);
  const auto listing = series_listing(all, book.project_path);
  if (listing.size() > 1) return make_error(std::string(kTwoSeries));
  const model::Series* series = listing.empty() ? nullptr : listing[0];
  std::optional<fs::path> shared;
  if (series && series->world_path) shared = fs::path(*series->world_path);
  const auto presence = p::world_json_presence(book.project_path, shared);
  if (presence == p::WorldJsonPresence::Neither) return make_error("This book has no World.");
  // With BookOnly the project folder holds the World. Other values that reach this line use the
  // shared folder, so world_json_presence must report them only when shared was given.
  const fs::path folder = presence == p::WorldJsonPresence::BookOnly ? fs::path(book.project_path) : *shared;
  work.expected = folder / p::kWorldFileName;
  // A book that uses the shared World brings in all books of its series, not just itself. The
  // series pointer is set here because shared is filled only from a series.
  if (shared && *shared / p::kWorldFileName == work.expected) {
    for (const auto& one : series->books) work.candidates.push_back({one.project_path, one.position});
  } else {
    work.candidates.push_back({book.project_path, std::nullopt});
    // The World belongs to this book alone, so an experimental branch may supply scenes for it; no
    // series would take them as canonical.
    work.branches_forbidden = false;
  }
  return work;
}

app::Answer world_bible_sources(app::Call& call) {
  // The owner names one series or one book: a key given twice in it is refused, not overridden.
  const auto owner = call.arg_refusing_repeated_keys<model::Owner>("owner");
  const auto world_file = path_arg(call, "worldFile");
  const auto world_id = call.arg<std::string>("worldId");
  const auto branch_label = call.optional_arg<std::string>("branchLabel");
  auto& state = call.state<app::CollabState>("collab");
  auto sources = run_session_guarded<BibleSources>(state, [&]() -> Result<BibleSources> {
    auto registry = p::series_registry_path();
    if (!registry) return std::move(registry).take_error();
    return bible_sources_for_world(owner, world_file, world_id, branch_label, *registry);
  });
  if (!sources) return std::move(sources).take_error();
  return app::record_answer(*sources);
}

}  // namespace

// Reads registry, World, manifest and manuscript alike, so one size limit and the refusal of links
// hold for all of them. The text of the error tells which stage failed.
Result<std::string> read_source_bytes(const fs::path& path) {
  // Opened first; its kind and length are then those of the open file.
  p::OpenOutcome opened = p::open_for_reading(path, p::Links::Refuse, kBibleSourceFileLimit);
  switch (opened.problem) {
    case p::OpenProblem::None:
      break;
    case p::OpenProblem::Link:
    case p::OpenProblem::NotRegular:
    case p::OpenProblem::TooLarge:
      return make_error(std::string(kOutsideLimit));
    case p::OpenProblem::System:
      // A failed metadata read gives the bare system text. Other system problems fall through to
      // the message that names the path.
      if (opened.metadata_failed) return make_error(p::os_error_text(opened.error));
      [[fallthrough]];
    default:
      return make_error("Cannot read " + path.string() + ": " +
                        p::open_problem_text(path, opened.problem, opened.error, p::FileKind::Book));
  }
  auto bytes = p::read_open_file(opened.file, path, p::FileKind::Book, kBibleSourceFileLimit);
  // The length was within the limit when the file was opened, so this error means it grew during
  // the read. It is recognised by comparing the whole text, which therefore has to come from the
  // same too_large_text call with the same path and kind.
  if (!bytes && bytes.error() == p::too_large_text(path, p::FileKind::Book))
    return make_error(std::string(kGrown));
  return bytes;
}

// Walks sections depth first, so scenes come out in manuscript order. The caller owns seen and
// passes the same set on, which makes ids unique across nested volumes and across calls. On an
// error scenes may be partly filled and should be discarded.
Result<void> collect_bible_scenes(const std::vector<model::Section>& sections,
                                  std::vector<BibleScene>& scenes, std::set<std::string>& seen) {
  for (const auto& section : sections) {
    const std::string& id = std::visit([](const auto& s) -> const std::string& { return s.id; }, section);
    const std::string trimmed = p::trim_unicode_space(id);
    // Trimming serves only the test for emptiness; the set holds the id as written. An id of
    // blanks is refused, while "s1" and "s1 " count as two different ids. Volumes and other
    // sections take part as well, so a chapter may not share its id with the volume around it.
    if (trimmed.empty() || !seen.insert(id).second) {
      return make_error("Scene identities are missing or duplicated in this manuscript.");
    }
    // Volumes are opened and chapters become scenes. Another kind of section has had its id
    // checked above but adds no scene.
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      if (auto inner = collect_bible_scenes(volume->sections, scenes, seen); !inner) return inner;
    } else if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      scenes.push_back({optional_text(chapter->card_status), chapter->id, chapter->labels,
                        optional_text(chapter->pov), optional_text(chapter->synopsis), chapter->title});
    }
  }
  return {};
}

// Reads one book from its manifest to its scenes and refuses at the first problem; the caller
// turns that error into an issue. The order matters: the pending recovery check and the branch
// base check come before a file of the project is read.
Result<BibleSourceBook> bible_source_project(const std::string& candidate,
                                             std::optional<std::uint32_t> position, bool branches_forbidden,
                                             std::vector<SourceInput>& inputs) {
  if (auto gate = p::ensure_output_outside_pending_recovery(candidate); !gate)
    return std::move(gate).take_error();
  auto folder = p::canonical_path(candidate);
  if (!folder) return std::move(folder).take_error();
  if (inside_branch_base(*folder))
    return make_error("An immutable branch base cannot supply authoring scenes.");
  const p::TransactionOwners owners = {{"book", *folder}};
  auto manifest_path = p::resolve_transaction_path(owners, "book", "manifest.json");
  if (!manifest_path) return std::move(manifest_path).take_error();
  auto manifest_bytes = read_source_bytes(*manifest_path);
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  auto manifest = model::parse_project_manifest(*manifest_bytes);
  if (!manifest) return make_error("The project manifest cannot be read: " + manifest.error());
  // Versions are compared as text, so "1" and "2" pass, but "1.0" does not.
  if (manifest->version != "1" && manifest->version != "2") {
    return make_error("This project uses an unsupported manifest version.");
  }
  // The name of the manuscript comes from the manifest, so it is resolved against the same owner
  // folder as the manifest instead of being joined to the path by hand.
  auto book_path = p::resolve_transaction_path(owners, "book", manifest->book_file);
  if (!book_path) return std::move(book_path).take_error();
  auto book_bytes = read_source_bytes(*book_path);
  if (!book_bytes) return std::move(book_bytes).take_error();
  auto book = model::deserialize_book(*book_bytes);
  if (!book) return make_error("The manuscript cannot be read: " + book.error());
  if (auto music = p::check_bible_source_music(*book); !music) return std::move(music).take_error();
  // Either sign is enough: the flag inside the manuscript or the record beside its folder. A copy
  // that lost one of them is still recognised by the other.
  if (branches_forbidden && (book->metadata.experimental_branch || parent_holds_branch_record(*folder))) {
    return make_error(
        "An experimental branch cannot supply a canonical series Bible. Remove the branch from this series.");
  }
  if (p::trim_unicode_space(book->id).empty()) return make_error("This manuscript has no book identity.");
  BibleSourceBook source{folder->string(), book->id, book->metadata.title, position, {}};
  // One set for the main sections and all boxed books, so an id repeated between two books of a
  // box set refuses the whole manuscript.
  std::set<std::string> seen;
  if (auto scenes = collect_bible_scenes(book->sections, source.scenes, seen); !scenes) {
    return std::move(scenes).take_error();
  }
  if (book->box_set_books) {
    for (const auto& boxed : *book->box_set_books) {
      if (auto scenes = collect_bible_scenes(boxed.sections, source.scenes, seen); !scenes) {
        return std::move(scenes).take_error();
      }
    }
  }
  // Added only once the book has succeeded, so a book reported as an issue is not compared again
  // at the end. The hashes are of the very bytes that were parsed; hashing a fresh read could hide
  // a change made in between.
  inputs.push_back({*manifest_path, p::content_hash_hex(*manifest_bytes)});
  inputs.push_back({*book_path, p::content_hash_hex(*book_bytes)});
  return source;
}

// A file that can no longer be read counts as changed, so a manuscript deleted or replaced by a
// link during the request refuses the answer too.
bool source_inputs_changed(const std::vector<SourceInput>& inputs) {
  for (const auto& input : inputs) {
    auto bytes = read_source_bytes(input.path);
    if (!bytes || p::content_hash_hex(*bytes) != input.sha256) return true;
  }
  return false;
}

// Counts first and splits afterwards, because the first holder of an id cannot be known as a
// duplicate in a single pass. Every holder is dropped: ids A, B, A leave only B and add two
// issues. The remaining books keep their order.
void drop_duplicate_book_identities(std::vector<BibleSourceBook>& books,
                                    std::vector<BibleSourceIssue>& issues) {
  std::map<std::string, std::size_t> id_counts;
  for (const auto& book : books) ++id_counts[book.id];
  std::vector<BibleSourceBook> unique;
  for (auto& book : books) {
    if (id_counts[book.id] > 1) {
      issues.push_back({book.project_path, book.title,
                        "Two series members have the same book identity. Resolve the duplicate before "
                        "selecting their scenes."});
    } else {
      unique.push_back(std::move(book));
    }
  }
  books = std::move(unique);
}

// The guard is held to the end, yet files are still compared before and after, which also catches
// writers that do not take this lock. Checks of the owner, the World and the branch fail the
// request; trouble with a single book only adds an issue.
Result<BibleSources> bible_sources_for_world(const model::Owner& owner, const std::string& world_file,
                                             const std::string& world_id,
                                             const std::optional<std::string>& branch_label,
                                             const fs::path& registry) {
  auto guard = p::storage_lock();
  if (auto gate = p::ensure_output_outside_pending_recovery(world_file); !gate)
    return std::move(gate).take_error();
  // Taken before load_series_list, so that a registry rewritten during or after that load shows up
  // as a difference at the end.
  auto registry_before = registry_snapshot(registry);
  if (!registry_before) return std::move(registry_before).take_error();
  auto all = p::load_series_list(registry);
  if (!all) return std::move(all).take_error();
  auto work = owner_work(owner, *all);
  if (!work) return std::move(work).take_error();
  auto expected = p::canonical_path(work->expected);
  if (!expected) return std::move(expected).take_error();
  auto given = p::canonical_path(world_file);
  if (!given) return std::move(given).take_error();
  // Both sides went through canonical_path, so the comparison does not depend on how the caller
  // spelled the path.
  if (*expected != *given) return make_error("The World owner changed. Reopen it before reading scenes.");
  // Read before the World is parsed, so a write between this read and the parse is noticed by the
  // comparison at the end.
  auto world_before = read_source_bytes(world_file);
  if (!world_before) return std::move(world_before).take_error();
  auto world = p::load_world_file(world_file);
  if (!world) return std::move(world).take_error();
  if (!world->has_value()) return make_error("The World is missing.");
  if ((*world)->id != world_id)
    return make_error("The World identity changed. Reopen it before reading scenes.");
  auto branch = p::load_world_for_write(world_file);
  if (!branch) return std::move(branch).take_error();
  const std::optional<std::string> label =
      branch->has_value() ? exporting::branch_identity_label((*branch)->book) : std::nullopt;
  // With a label on disk, say "draft", the caller must send "draft" and the work must allow
  // branches, so a shared series World with a label is refused even when the labels agree. Without
  // a label on disk the caller must send none.
  const bool branch_ok =
      label ? (branch_label == label && !work->branches_forbidden) : !branch_label.has_value();
  if (!branch_ok) return make_error("The World branch changed. Reopen it before reading scenes.");

  std::stable_sort(work->candidates.begin(), work->candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     // Books without a position come first, then the others ascending: 2, none, 1
                     // becomes none, 1, 2. Two books without a position compare as equal, as the
                     // sort requires, and the stable sort leaves them in series order.
                     if (!a.position || !b.position) return !a.position && b.position;
                     return *a.position < *b.position;
                   });
  BibleSources sources{(*world)->id, world_file, label, {}, {}};
  std::vector<SourceInput> inputs;
  for (const auto& candidate : work->candidates) {
    auto book = bible_source_project(candidate.path, candidate.position, work->branches_forbidden, inputs);
    if (book) {
      sources.books.push_back(std::move(*book));
    } else {
      // The title may not have been read when a book fails, so the last part of its path stands in
      // for it.
      sources.issues.push_back({candidate.path, p::last_component(candidate.path), book.error()});
    }
  }
  // Runs after all books are read, since a repeated identity can only be seen across the full
  // list. Files of the dropped books remain in inputs and are still checked for changes.
  drop_duplicate_book_identities(sources.books, sources.issues);

  auto world_after = read_source_bytes(world_file);
  if (!world_after) return std::move(world_after).take_error();
  bool changed = *world_after != *world_before;
  struct stat info {};
  const bool registry_now = ::lstat(registry.c_str(), &info) == 0;
  // A registry that vanished is a change here, and one that appeared is caught below by the
  // missing earlier snapshot. Absent both times counts as unchanged.
  if (registry_before->has_value() && !registry_now) changed = true;
  if (registry_now) {
    auto registry_after = read_source_bytes(registry);
    if (!registry_after) return std::move(registry_after).take_error();
    if (!registry_before->has_value() || **registry_before != *registry_after) changed = true;
  }
  // The manuscripts are hashed again last, and only if the World and registry were unchanged,
  // because the short circuit skips that reading once the answer is already refused.
  if (changed || source_inputs_changed(inputs)) return make_error(std::string(kChanged));
  return sources;
}

void register_world_bible_sources_commands(app::AppContext& app) {
  app::register_command(app, "world_bible_sources", world_bible_sources);
}

}  // namespace sorvel::commands
