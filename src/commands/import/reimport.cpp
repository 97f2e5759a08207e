// Re-import of a changed manuscript: a review that writes nothing and carries the fingerprint
// of what it read, and the apply that takes the author's per-chapter decisions only while that
// fingerprint still holds.
#include <sys/stat.h>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/feature/feature.hpp"
#include "model/feature/writing/editorial.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"
#include "src/commands/import/manuscript_import.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/comments/comment_threads.hpp"
#include "src/import/import_commit.hpp"
#include "src/import/reimport/chapter_review.hpp"
#include "src/import/reimport/illustration_table.hpp"
#include "src/import/reimport/reimport_basis.hpp"
#include "src/import/staging_folder.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::commands {
namespace {

namespace im = sorvel::importers;
namespace p = sorvel::persistence;
using Decisions = std::optional<std::vector<model::ReimportDecision>>;

// Reads the baseline again and the source afresh: anything changed since `expected` was made
// is "REIMPORT_REVIEW_CHANGED".
Result<void> verify_reimport_review(const std::string& project_path, const std::string& source_path,
                                    model::ReimportFormat format, const model::ReimportReview& expected) {
  // Only a difference between the two reviews gives the code below; a project or source that can
  // no longer be read answers with its own error. The source checks of `read_both` are not
  // repeated here.
  auto baseline = im::read_import_baseline(project_path);
  if (!baseline) return std::move(baseline).take_error();
  auto basis = im::build_reimport_review(*baseline, source_path, format);
  if (!basis) return std::move(basis).take_error();
  if (!(basis->review == expected)) return make_error("REIMPORT_REVIEW_CHANGED");
  return {};
}

// The result of one reading: `basis` was computed from this very `baseline`, so the two belong
// together and should not be mixed with those of another reading.
struct Reading {
  im::ImportBaseline baseline;
  im::ReimportBasis basis;
};

// The source checks, the saved state of the project, and the fingerprint of both.
Result<Reading> read_both(const std::string& project_path, const std::string& source_path,
                          model::ReimportFormat format) {
  // The source is checked before the project is loaded, so a refused source costs no further work.
  if (auto checked = im::check_reimport_source(project_path, source_path, format); !checked)
    return std::move(checked).take_error();
  auto baseline = im::read_import_baseline(project_path);
  if (!baseline) return std::move(baseline).take_error();
  auto basis = im::build_reimport_review(*baseline, source_path, format);
  if (!basis) return std::move(basis).take_error();
  return Reading{std::move(*baseline), std::move(*basis)};
}

// Gathers both sides, compares them chapter by chapter, then confirms that neither changed in the
// meantime. Nothing is committed to the project; the incoming book is unpacked into a staging
// folder.
Result<std::string> preview(const std::string& project_path, const std::string& source_path,
                            model::ReimportFormat format) {
  // The guard is a local held until return, so the first reading, the comparison and the closing
  // check all happen under one hold of the storage lock.
  auto guard = p::storage_lock();
  auto read = read_both(project_path, source_path, format);
  if (!read) return std::move(read).take_error();
  const auto& baseline = read->baseline;
  const auto& basis = read->basis;
  // Later steps read pictures from this folder by path, so `staging` has to stay in scope until
  // the comparison is done.
  auto staging = im::create_import_staging_dir();
  if (!staging) return std::move(staging).take_error();
  // The bytes already held by the basis are handed over with the path, which ties the parsed book
  // to the fingerprinted source.
  auto incoming = im::read_reimport_source(format, source_path, basis.source_bytes, (*staging)->path());
  if (!incoming) return std::move(incoming).take_error();
  // The two picture tables differ in strictness: `unresolved_allowed` is off for the incoming book
  // and on for the saved one, so an unresolved picture in the saved project does not by itself
  // block a review.
  auto incoming_images = im::build_illustration_table(incoming->book, (*staging)->path(), "assets",
                                                      {.previews = true, .unresolved_allowed = false});
  if (!incoming_images) return std::move(incoming_images).take_error();
  auto saved_images =
      im::build_illustration_table(baseline.book, baseline.project_folder, baseline.manifest.assets_dir,
                                   {.previews = true, .unresolved_allowed = true});
  if (!saved_images) return std::move(saved_images).take_error();
  // The pictures shown must be the ones fingerprinted: one replaced since then ends the review.
  if (im::illustration_revision(*saved_images) != basis.review.images_sha256)
    return make_error("REIMPORT_REVIEW_CHANGED");
  const auto incoming_chapters = im::top_level_chapters(incoming->book);
  auto review = im::compare_chapters(baseline.book.sections, incoming_chapters);
  // Only the error of this call is looked at, and the same holds for `compare_reviewed_chapters`
  // below, so both work on `review.chapters` in place and need `compare_chapters` to have filled
  // it first.
  if (auto pictures = im::review_chapter_images(review.chapters, baseline.book, incoming_chapters, *saved_images,
                                                *incoming_images);
      !pictures)
    return std::move(pictures).take_error();
  const std::vector<model::Section> incoming_sections(incoming_chapters.begin(), incoming_chapters.end());
  if (auto compared = im::compare_reviewed_chapters(review.chapters, baseline.book, incoming_sections); !compared)
    return std::move(compared).take_error();
  // Comes after the slow work on purpose: a source or project altered during the comparison is
  // caught here, before the author sees a review that no longer matches.
  if (auto verified = verify_reimport_review(project_path, source_path, format, basis.review); !verified)
    return std::move(verified).take_error();
  const auto& metadata = baseline.book.metadata;
  // This is the value the apply commands expect back as `expected`; without it the author's
  // decisions could not be tied to what was shown.
  review.review = basis.review;
  review.book_title = metadata.title;
  review.book_language = metadata.language;
  // "<label>: <branch name>" for a branch working copy, a companion's stored label, else none.
  review.branch_label = exporting::branch_identity_label(baseline.book);
  // Counts the comments read from the source, before any chapter is skipped. With 5 comments, 2 of
  // them on a chapter the author then skips, the preview says 5 and the apply imports at most 3.
  review.incoming_comments = static_cast<std::uint32_t>(incoming->comments.size());
  review.incoming_comments_dropped = incoming->comments_dropped;
  return im::write_reimport_preview(review);
}

// The counters start at zero, so an apply that changes nothing reports no comments, imported or
// dropped.
struct Applied {
  model::Book book;
  im::DecisionCounts counts;
  std::uint64_t comments = 0;
  std::uint32_t comments_dropped = 0;
};

// Runs in a fixed order: read, compare with `expected`, parse, verify again, decide, merge
// pictures, commit, and only then record and import comments. Every error return comes before the
// commit has succeeded.
Result<Applied> apply_reimport(const std::string& project_path, const std::string& source_path,
                               model::ReimportFormat format, const Decisions& decisions,
                               const model::ReimportReview& expected) {
  auto guard = p::storage_lock();
  auto read = read_both(project_path, source_path, format);
  if (!read) return std::move(read).take_error();
  const auto& baseline = read->baseline;
  const auto& basis = read->basis;
  // A stale review ends here, before a staging folder is made or the source is parsed.
  if (!(basis.review == expected)) return make_error("REIMPORT_REVIEW_CHANGED");
  // The decisions are applied to a copy, because the commit below needs the untouched baseline
  // beside the new book.
  Applied applied{baseline.book, {}};
  auto staging = im::create_import_staging_dir();
  if (!staging) return std::move(staging).take_error();
  auto incoming = im::read_reimport_source(format, source_path, basis.source_bytes, (*staging)->path());
  if (!incoming) return std::move(incoming).take_error();
  // Parsing takes time, so both sides are read once more as the last check before anything is
  // written.
  if (auto verified = verify_reimport_review(project_path, source_path, format, expected); !verified)
    return std::move(verified).take_error();
  // The pictures are taken out of the incoming book here, so from this line on use
  // `incoming_images` and not `incoming->book.assets`.
  const auto incoming_images = std::move(incoming->book.assets);
  applied.counts =
      im::apply_chapter_decisions(applied.book, im::top_level_chapters(incoming->book), decisions);
  // With nothing applied and nothing inserted there is no commit, no provenance event and no
  // comment import. If all 12 chapters are skipped, the caller gets the baseline book back along
  // with the counts.
  if (applied.counts.applied == 0 && applied.counts.inserted == 0) {
    applied.book = baseline.book;
    return applied;
  }
  // Follows the decisions because the merge looks at the book as accepted, with the skipped
  // chapters already settled.
  auto images = im::merge_accepted_images(applied.book, incoming_images);
  if (!images) return std::move(images).take_error();
  if (auto committed = im::commit_import_transaction(baseline, (*staging)->path() / "assets", *images,
                                                     applied.book, "reimport");
      !committed)
    return std::move(committed).take_error();
  // Recorded only after the commit, so a failed apply leaves no import event. No result is looked
  // at here, so the apply goes on to the comments either way.
  p::append_provenance_event(baseline.project_folder, model::EventKind::import);
  im::record_reimport_source(baseline.project_folder, source_path, format);
  // Comments on chapters the author skipped fall away here, uncounted.
  auto kept = im::keep_comments_on_blocks(std::move(incoming->comments),
                                          im::collect_block_ids(applied.book.sections));
  // Works on the comments that survived the filter above, and must run before the import so that
  // the threads are stored against the sections of the new book.
  im::point_comments_at_block_sections(kept, applied.book.sections);
  applied.comments = im::import_comment_threads(baseline.project_folder, kept).imported;
  applied.comments_dropped = incoming->comments_dropped;
  return applied;
}

app::Answer reimport_preview(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto source_path = call.arg<std::string>("sourcePath");
  auto format = call.arg<model::ReimportFormat>("format");
  auto& collab = call.state<app::CollabState>("collab");
  // Captures by reference because the guard runs the body before it returns. The session lock is
  // taken first and the storage lock inside `preview`; the apply commands keep the same order.
  auto answer =
      ensure_no_live_session<std::string>(collab, [&] { return preview(project_path, source_path, format); });
  if (!answer) return std::move(answer).take_error();
  return *answer;
}

app::Answer reimport_apply(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto source_path = call.arg<std::string>("sourcePath");
  auto format = call.arg<model::ReimportFormat>("format");
  // A decision naming its index or its action twice is refused, not read by its last key.
  auto decisions = call.arg_refusing_repeated_keys<std::vector<model::ReimportDecision>>("decisions");
  // The review the author decided on, sent back by the window; `apply_reimport` refuses if it no
  // longer equals a fresh one.
  auto expected = app::arg_read_by(call, "expected", &model::read_reimport_review_argument);
  auto& collab = call.state<app::CollabState>("collab");
  auto answer = ensure_no_live_session<Applied>(
      collab, [&] { return apply_reimport(project_path, source_path, format, decisions, expected); });
  if (!answer) return std::move(answer).take_error();
  const auto& counts = answer->counts;
  // The values are matched by position and are all numbers, so a swapped pair could go unnoticed
  // by the compiler.
  return im::write_reimport_apply_result(
      {counts.applied, counts.skipped, counts.inserted, answer->comments, answer->comments_dropped});
}

// The variant without per-chapter decisions: it passes none to `apply_reimport` and answers with
// the resulting book itself, leaving out the skipped and comment counts.
app::Answer reimport_docx(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  auto docx_path = call.arg<std::string>("docxPath");
  auto expected = app::arg_read_by(call, "expected", &model::read_reimport_review_argument);
  auto& collab = call.state<app::CollabState>("collab");
  auto answer = ensure_no_live_session<Applied>(collab, [&]() -> Result<Applied> {
    // A path holding a NUL names no file: the source check of the apply answers it.
    auto info = p::followed_metadata(docx_path);
    // The extension is judged only for a path that exists. An existing "draft.md" gets the
    // wrong-format code, while a missing one goes on to the source check, which answers for it.
    if (info && info->has_value() && im::path_extension(docx_path) != "docx")
      return make_error("REIMPORT_WRONG_FORMAT:docx");
    return apply_reimport(project_path, docx_path, model::ReimportFormat::docx, std::nullopt, expected);
  });
  if (!answer) return std::move(answer).take_error();
  return im::write_reimport_docx_result(
      {std::move(answer->book), answer->counts.applied, answer->counts.inserted});
}

}  // namespace

// The handlers are local to this file, so these names are the only way to reach them.
void register_reimport_commands(app::AppContext& app) {
  app::register_command(app, "reimport_preview", reimport_preview);
  app::register_command(app, "reimport_apply", reimport_apply);
  app::register_command(app, "reimport_docx", reimport_docx);
}

}  // namespace sorvel::commands
