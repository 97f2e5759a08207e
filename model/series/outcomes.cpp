// Field tables of the series tasks' answers.
#include "model/series/outcomes.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// `bookCount` is read and written through `usize_ops` instead of the default operations of its
// type; `j::required` and `{}` stand before it because the operations come fourth.
SORVEL_JSON_RECORD_TABLE(SeriesListEntry, "SeriesListEntry", j::RecordOptions{},
                         j::field<&SeriesListEntry::id>("id"), j::field<&SeriesListEntry::name>("name"),
                         j::field<&SeriesListEntry::book_count>("bookCount", j::required, {}, &j::usize_ops));

// Nothing in the table links `ok` to `error`, so the code that fills a row must set both.
SORVEL_JSON_RECORD_TABLE(SeriesBookOutcome, "SeriesBookOutcome", j::RecordOptions{},
                         j::field<&SeriesBookOutcome::project_path>("projectPath"),
                         j::field<&SeriesBookOutcome::ok>("ok"),
                         j::field<&SeriesBookOutcome::error>("error"));

// This row has no `ok`: an empty list with `alsoByStale` false means up to date only if `error` is
// absent.
SORVEL_JSON_RECORD_TABLE(SeriesStaleRow, "SeriesStaleRow", j::RecordOptions{},
                         j::field<&SeriesStaleRow::project_path>("projectPath"),
                         j::field<&SeriesStaleRow::stale_shared_blocks>("staleSharedBlocks"),
                         j::field<&SeriesStaleRow::also_by_stale>("alsoByStale"),
                         j::field<&SeriesStaleRow::error>("error"));

// Check `ok` before using `pathOrError` as a path, since the same key carries the failure text.
SORVEL_JSON_RECORD_TABLE(ReleaseArtifact, "ReleaseArtifact", j::RecordOptions{},
                         j::field<&ReleaseArtifact::artifact>("artifact"),
                         j::field<&ReleaseArtifact::ok>("ok"),
                         j::field<&ReleaseArtifact::path_or_error>("pathOrError"));

// Each artifact has its own `ok` beside the row's, so one format can be reported as written and
// another as failed.
SORVEL_JSON_RECORD_TABLE(SeriesExportRow, "SeriesExportRow", j::RecordOptions{},
                         j::field<&SeriesExportRow::project_path>("projectPath"),
                         j::field<&SeriesExportRow::ok>("ok"),
                         j::field<&SeriesExportRow::artifacts>("artifacts"),
                         j::field<&SeriesExportRow::error>("error"));

}  // namespace sorvel::model
