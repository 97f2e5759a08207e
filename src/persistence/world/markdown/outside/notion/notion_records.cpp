/*
 * Binds the Notion import report and its page and table rows to JSON field names, and writes a
 * whole report with its keys in a fixed order. The generic record conversion sorts keys, so
 * notion_import_report converts and reorders the rows first, puts them back into the converted
 * report and orders the outer object last.
 */
#include "src/persistence/world/markdown/outside/notion/notion_records.hpp"

namespace sorvel::persistence::notion {
namespace j = sorvel::json;

// An absent sourceId is written as null instead of being left out, so the key is there when
// ordered looks it up for a page.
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

namespace {

// A record's value with its keys in the order given (the value form of a record sorts them).
json::Value ordered(const json::Value& sorted, std::initializer_list<const char*> keys) {
  json::Object object;
  // Members are appended as they come, which is what keeps the given order. Each listed key must
  // exist in the value, because the result of find is dereferenced directly; a key that is not
  // listed is left out of the result.
  for (const char* key : keys) object.raw_members().emplace_back(key, *sorted.find(key));
  return json::Value(std::move(object));
}

}  // namespace

json::Value notion_import_report(const NotionImportReport& report) {
  json::Array pages, tables, links;
  for (const auto& page : report.pages)
    pages.push_back(ordered(j::to_value(page), {"path", "name", "sourceId", "entryId"}));
  for (const auto& table : report.tables)
    tables.push_back(ordered(j::to_value(table), {"path", "rows", "columns", "duplicateColumns"}));
  for (const auto& link : report.unresolved_links)
    links.push_back(ordered(j::to_value(link), {"note", "target", "reason"}));
  json::Value sorted = j::to_value(report);
  // Converting the report converted its rows again, in sorted form. The three arrays built above
  // replace those copies; ordering the outer object alone would leave the rows sorted.
  sorted.as_object().insert_or_assign("pages", json::Value(std::move(pages)));
  sorted.as_object().insert_or_assign("tables", json::Value(std::move(tables)));
  sorted.as_object().insert_or_assign("unresolvedLinks", json::Value(std::move(links)));
  return ordered(sorted, {"pages", "tables", "excluded", "otherFiles", "htmlNotes", "convertedLinks",
                          "unresolvedLinks", "unresolvedImages"});
}

}  // namespace sorvel::persistence::notion
