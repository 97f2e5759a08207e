/*
 * Carries a re-import from the changed manuscript to the edited book. check_reimport_source
 * screens the request, then build_reimport_review reads the source once and records digests of it,
 * the saved book, the manifest and the pictures. read_reimport_source takes those same bytes,
 * through a staging copy, to the reader of the format. apply_chapter_decisions puts the chosen
 * chapters into the book, and merge_accepted_images must follow it, because it looks for
 * references in the sections as they then stand. Failures are returned as coded or plain messages,
 * and the functions share no state beyond their arguments.
 */
#include "src/import/reimport/reimport_basis.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "json/record.hpp"
#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/comments/manuscript_comments.hpp"
#include "src/import/docx_importer/docx_importer.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "src/import/formats/odt_importer.hpp"
#include "src/import/formats/rtf_manuscript.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/import/reimport/chapter_review.hpp"
#include "src/import/reimport/illustration_table.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/plain_write.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::importers {
namespace {

namespace p = sorvel::persistence;

}  // namespace

const char* reimport_format_word(model::ReimportFormat format) {
  switch (format) {
    case model::ReimportFormat::docx:
      return "docx";
    case model::ReimportFormat::markdown:
      return "markdown";
    case model::ReimportFormat::rtf:
      return "rtf";
    case model::ReimportFormat::odt:
      return "odt";
    case model::ReimportFormat::txt:
      return "txt";
  }
  // Reached only by a value outside the named formats, since each of those returns above.
  return "txt";
}

namespace {

// The comparison is exact, so the extension is expected in lower case and without its dot.
// Markdown has two spellings; for the other formats the format word is the extension.
bool extension_fits(model::ReimportFormat format, const std::string& extension) {
  if (format == model::ReimportFormat::markdown) return extension == "markdown" || extension == "md";
  return extension == reimport_format_word(format);
}

}  // namespace

Result<void> check_reimport_source(const std::filesystem::path& project, const std::filesystem::path& source,
                                   model::ReimportFormat format) {
  // Through the persistence probe: a path holding a NUL names nothing, where the system call
  // would look at the part before the NUL.
  auto exists = [](const std::filesystem::path& path) {
    // A failed probe and an absent file both count as not existing here.
    auto info = p::followed_metadata(path);
    return info && info->has_value();
  };
  if (!exists(project)) return make_error("REIMPORT_PROJECT_MISSING");
  if (!exists(source)) return make_error(coded_import_error("REIMPORT_SOURCE_MISSING", source));
  if (!extension_fits(format, path_extension(source)))
    return make_error(std::string("REIMPORT_WRONG_FORMAT:") + reimport_format_word(format));
  // The source is probed again for its size, and it can have vanished since the first look; that
  // is reported as unreadable, not as missing.
  auto info = p::followed_metadata(source);
  if (!info || !info->has_value()) return make_error(coded_import_error("REIMPORT_UNREADABLE", source));
  if ((*info)->st_size == 0) return make_error(coded_import_error("REIMPORT_EMPTY", source));
  return {};
}

Result<ReimportBasis> build_reimport_review(const ImportBaseline& baseline,
                                            const std::filesystem::path& source,
                                            model::ReimportFormat format) {
  // Chapters are paired and replaced only at the top level of the book, so a book with volumes is
  // turned away before the source is touched.
  for (const auto& section : baseline.book.sections)
    if (std::holds_alternative<model::Volume>(section)) return make_error("REIMPORT_VOLUMES_UNSUPPORTED");
  // Everything after this uses the resolved path, so the file checked, the file read and the path
  // recorded in the review are named alike.
  auto canonical = p::canonical_path(source);
  if (!canonical) return make_error(coded_import_error("REIMPORT_SOURCE_MISSING", source));
  struct stat info {};
  // Folders, pipes and devices are refused before the read, which expects a file with an end.
  if (::stat(canonical->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return make_error(coded_import_error("REIMPORT_NOT_A_FILE", source));
  // The manuscript is read whole, at any size: the review hashes and keeps exactly what it read.
  auto bytes = p::read_whole_file(*canonical, p::FileKind::Asset, p::Links::Follow);
  if (!bytes) return make_error(coded_import_error("REIMPORT_UNREADABLE", source));
  // Only the digests are needed, so no previews are made. A missing picture becomes part of the
  // fingerprint instead of stopping the review, though duplicate ids or an invalid filename still
  // do.
  auto images = build_illustration_table(baseline.book, baseline.project_folder, baseline.manifest.assets_dir,
                                         {.previews = false, .unresolved_allowed = true});
  if (!images) return std::move(images).take_error();
  ReimportBasis basis;
  basis.review.project_path = baseline.project_folder.string();
  basis.review.source_path = canonical->string();
  basis.review.format = format;
  // The digests are taken from the baseline's bytes in memory, not from a new read of the files,
  // so they describe the state the baseline was loaded from.
  basis.review.book_sha256 = p::content_hash_hex(baseline.book_bytes);
  basis.review.manifest_sha256 = p::content_hash_hex(baseline.manifest_bytes);
  basis.review.source_sha256 = p::content_hash_hex(*bytes);
  basis.review.images_sha256 = illustration_revision(*images);
  // This must stay after the source digest, because the move empties `bytes`.
  basis.source_bytes = std::move(*bytes);
  return basis;
}

Result<PreparedManuscript> read_reimport_source(model::ReimportFormat format,
                                                const std::filesystem::path& source, const std::string& bytes,
                                                const std::filesystem::path& staging) {
  // A path ending in a slash, such as "drafts/", has no filename and could not name a copy.
  const auto name = source.filename();
  if (name.empty()) return make_error("REIMPORT_NOT_A_FILE");
  // Keeping the source's name keeps its extension for the readers. Error codes from here on name
  // the copy, not the author's file.
  const auto copy = staging / name;
  // The staging folder is the import's own: the copy is simply created or truncated.
  if (auto written = p::write_file_plainly(copy, bytes); !written)
    return make_error(coded_import_error("REIMPORT_UNREADABLE", copy));
  // The reader of the format, in the automatic split and with no progress events.
  const ImportProgress quiet = [](std::string_view, std::uint32_t, std::uint32_t) {};
  PreparedManuscript prepared;
  switch (format) {
    case model::ReimportFormat::docx:
    case model::ReimportFormat::odt: {
      // Both readers return either a failure or a book, so the failure is tested before the book
      // is taken out. This branch leaves pictures_dropped at its initial value.
      auto book = format == model::ReimportFormat::docx ? import_docx(copy, staging, ChapterSplit::Automatic, quiet)
                                                        : import_odt(copy, staging, ChapterSplit::Automatic, quiet);
      if (auto* failure = std::get_if<ImportError>(&book)) return make_error(import_error_from_reader(*failure, copy));
      prepared.book = std::move(std::get<model::Book>(book));
      break;
    }
    case model::ReimportFormat::markdown: {
      // Pictures written relative to the manuscript stand beside the author's file, not the copy;
      // a path given relative to the working folder ("Chapters.md") has its folder there too.
      std::error_code error;
      auto original = std::filesystem::absolute(source, error);
      // If the absolute path cannot be worked out, the path is used as it was given, and the
      // import goes on.
      if (error) original = source;
      auto imported = import_markdown(copy, original, staging, ChapterSplit::Automatic, quiet);
      if (!imported) return make_error(coded_import_error("IMPORT_CANNOT_READ", copy));
      prepared.book = std::move(imported->book);
      prepared.pictures_dropped = imported->pictures_dropped;
      break;
    }
    case model::ReimportFormat::rtf: {
      // The error code depends on how the reader's message begins: "Cannot read" means an
      // unreadable file, anything else means the content is not of this format. Rewording that
      // message changes the code reported here.
      auto imported = read_rtf_manuscript(copy, staging, quiet);
      if (!imported)
        return make_error(coded_import_error(
            imported.error().rfind("Cannot read", 0) == 0 ? "IMPORT_CANNOT_READ" : "IMPORT_NOT_THIS_FORMAT", copy));
      prepared.book = std::move(imported->book);
      prepared.pictures_dropped = imported->pictures_dropped;
      break;
    }
    case model::ReimportFormat::txt: {
      auto book = read_text_manuscript(copy, ChapterSplit::Automatic, quiet);
      if (!book) return make_error(coded_import_error("IMPORT_CANNOT_READ", copy));
      prepared.book = std::move(*book);
      break;
    }
  }
  // Comments are read last because they are placed on the blocks of the finished book. They come
  // from the same copy, so they belong to the text that was hashed.
  auto comments = read_manuscript_comments(copy, reimport_format_word(format), prepared.book);
  prepared.comments = std::move(comments.comments);
  prepared.comments_dropped = comments.dropped;
  return prepared;
}

DecisionCounts apply_chapter_decisions(model::Book& book, const std::vector<model::Chapter>& incoming,
                                       const std::optional<std::vector<model::ReimportDecision>>& decisions) {
  // Without decisions every chapter starts selected; with a list, even an empty one, none does.
  // For three chapters and the decision to accept index 0, the result is true, false, false. The
  // last decision for an index wins, and indexes out of range are ignored.
  std::vector<bool> selected(incoming.size(), !decisions.has_value());
  if (decisions)
    for (const auto& decision : *decisions)
      if (decision.incoming_index < incoming.size())
        selected[decision.incoming_index] = decision.action == model::ReimportAction::accept;

  const auto saved = top_level_chapters(book);
  const auto matches = match_chapters(saved, incoming);
  // Turns the matches around, from saved chapter to incoming index into incoming index to saved
  // id. With saved A and B and matches {0, 2}, three incoming chapters get the targets A, none, B.
  // Ids are kept instead of positions because insertions shift the sections.
  std::vector<std::optional<std::string>> target(incoming.size());
  for (std::size_t s = 0; s < matches.size(); ++s)
    if (matches[s]) target[*matches[s]] = saved[s].id;

  // Searches afresh on every call, as an earlier result need not hold once a section has been
  // inserted. Volumes are not searched inside.
  auto chapter_at = [&](const std::string& id) {
    return std::find_if(book.sections.begin(), book.sections.end(), [&](const model::Section& section) {
      const auto* chapter = std::get_if<model::Chapter>(&section);
      return chapter && chapter->id == id;
    });
  };

  DecisionCounts counts;
  // Paired chapters are done first, while no section moves. Only title and blocks are replaced;
  // the saved chapter keeps its id and its other members.
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    if (!selected[i] || !target[i]) continue;
    auto found = chapter_at(*target[i]);
    if (found == book.sections.end()) continue;
    auto& chapter = std::get<model::Chapter>(*found);
    chapter.title = incoming[i].title;
    chapter.nodes = incoming[i].nodes;
    ++counts.applied;
  }

  std::optional<std::string> anchor;
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    // A paired chapter becomes the anchor even when its own change was declined, since it still
    // marks the place in the saved book. A declined new chapter does not, as it is not in the
    // book.
    if (target[i]) {
      anchor = target[i];
      continue;
    }
    if (!selected[i]) continue;
    auto place = book.sections.end();
    if (anchor && chapter_at(*anchor) != book.sections.end()) {
      place = std::next(chapter_at(*anchor));
    } else {
      auto is = [&](auto kind) {
        return std::find_if(book.sections.begin(), book.sections.end(), [&](const model::Section& section) {
          return std::holds_alternative<decltype(kind)>(section);
        });
      };
      // New chapters ahead of any paired one go before the first chapter, or before the back
      // matter if there are no chapters, or else at the end.
      place = is(model::Chapter{});
      if (place == book.sections.end()) place = is(model::BackMatterBlock{});
    }
    book.sections.insert(place, model::Section(incoming[i]));
    // The next new chapter goes after this one, which keeps manuscript order: two new chapters
    // following A end up as A, N1, N2.
    anchor = incoming[i].id;
    ++counts.inserted;
  }

  // Numbers run over the whole book, not just the new chapters. A chapter without a "numbered"
  // setting counts as numbered; an unnumbered one loses its number and uses none up, so three
  // chapters with the middle one unnumbered get 1, none, 2.
  if (counts.inserted > 0) {
    std::uint32_t number = 1;
    for (auto& section : book.sections) {
      auto* chapter = std::get_if<model::Chapter>(&section);
      if (chapter == nullptr) continue;
      if (chapter->numbered.value_or(true))
        chapter->chapter_number = number++;
      else
        chapter->chapter_number.reset();
    }
  }
  book.updated_at = p::current_timestamp();
  // A chapter is applied only with a target and inserted only without one, so none is counted
  // twice and the subtraction cannot fall below zero. Five incoming chapters with two applied and
  // one inserted leave two skipped.
  counts.skipped = incoming.size() - counts.applied - counts.inserted;
  return counts;
}

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReimportApplyResult, "ReimportApplyResult", j::RecordOptions{},
                         j::field<&ReimportApplyResult::applied>("applied"),
                         j::field<&ReimportApplyResult::skipped>("skipped"),
                         j::field<&ReimportApplyResult::inserted>("inserted"),
                         j::field<&ReimportApplyResult::comments>("comments"),
                         j::field<&ReimportApplyResult::comments_dropped>("commentsDropped"));

SORVEL_JSON_RECORD_TABLE(ReimportDocxResult, "ReimportDocxResult", j::RecordOptions{},
                         j::field<&ReimportDocxResult::book>("book"),
                         j::field<&ReimportDocxResult::matched_count>("matchedCount"),
                         j::field<&ReimportDocxResult::new_count>("newCount"));

std::string write_reimport_apply_result(const ReimportApplyResult& result) { return json::write_compact(result); }

std::string write_reimport_docx_result(const ReimportDocxResult& result) { return json::write_compact(result); }

Result<std::vector<model::ImageAsset>> merge_accepted_images(model::Book& book,
                                                             const std::vector<model::ImageAsset>& incoming) {
  json::Array sections;
  sections.reserve(book.sections.size());
  // All sections are searched, not just chapters, so a picture used only in other matter is kept
  // as well.
  for (const model::Section& section : book.sections) sections.push_back(model::write_section(section));
  const std::set<std::string> referenced = collect_asset_references(json::Value(std::move(sections)));
  std::vector<model::ImageAsset> accepted;
  for (const auto& image : incoming) {
    if (!referenced.contains(image.id)) continue;
    auto same =
        std::find_if(book.assets.begin(), book.assets.end(), [&](const auto& a) { return a.id == image.id; });
    if (same != book.assets.end()) {
      // Records are compared in their JSON form. An equal one is not added again but still appears
      // in the returned list. On a conflict, records appended earlier in the loop stay in `book`,
      // so it should be discarded then.
      if (json::to_value(*same) != json::to_value(image))
        return make_error("An accepted image conflicts with an existing manuscript image.");
    } else {
      book.assets.push_back(image);
    }
    accepted.push_back(image);
  }
  return accepted;
}

}  // namespace sorvel::importers
