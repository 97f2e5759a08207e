#include "src/persistence/world/markdown/outside/notion/notion_records.hpp"

namespace sorvel::persistence::notion {
namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(NotionPage, "NotionPage", j::RecordOptions{}, j::field<&NotionPage::path>("path"),
                         j::field<&NotionPage::name>("name"),
                         j::field<&NotionPage::source_id>("sourceId", j::optional, j::null_when_absent),
                         j::field<&NotionPage::entry_id>("entryId"));

SORVEL_JSON_RECORD_TABLE(NotionTable, "NotionTable", j::RecordOptions{}, j::field<&NotionTable::path>("path"),
                         j::field<&NotionTable::rows>("rows"), j::field<&NotionTable::columns>("columns"),
                         j::field<&NotionTable::duplicate_columns>("duplicateColumns"));

SORVEL_JSON_RECORD_TABLE(NotionImportReport, "NotionImportReport", j::RecordOptions{},
                         j::field<&NotionImportReport::pages>("pages"),
                         j::field<&NotionImportReport::tables>("tables"),
                         j::field<&NotionImportReport::excluded>("excluded"),
                         j::field<&NotionImportReport::other_files>("otherFiles"),
                         j::field<&NotionImportReport::html_notes>("htmlNotes"),
                         j::field<&NotionImportReport::converted_links>("convertedLinks"),
                         j::field<&NotionImportReport::unresolved_links>("unresolvedLinks"),
                         j::field<&NotionImportReport::unresolved_images>("unresolvedImages"));

}  // namespace sorvel::persistence::notion
