// What an import from a Notion export tells the author before anything changes: the pages and
// databases it maps, the tables, the files it only keeps, the pages holding raw HTML, and the links
// and pictures it could not carry over. Written to the review with its keys in this order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "src/persistence/world/markdown/vault/vault_links.hpp"

namespace sorvel::persistence::notion {

struct NotionPage {
  std::string path;
  std::string name;
  std::optional<std::string> source_id;  // the page id Notion put in the file name
  std::string entry_id;
  bool operator==(const NotionPage&) const = default;
};
SORVEL_JSON_RECORD(NotionPage);

struct NotionTable {
  std::string path;
  std::uint64_t rows = 0;  // data rows, the header not counted
  std::vector<std::string> columns;
  std::vector<std::uint64_t> duplicate_columns;  // 1-based positions repeating an earlier header
  bool operator==(const NotionTable&) const = default;
};
SORVEL_JSON_RECORD(NotionTable);

struct NotionImportReport {
  std::vector<NotionPage> pages;
  std::vector<NotionTable> tables;
  std::vector<std::string> excluded;
  std::vector<std::string> other_files;
  std::vector<std::string> html_notes;
  std::uint64_t converted_links = 0;
  std::vector<UnresolvedNoteLink> unresolved_links;
  std::vector<std::string> unresolved_images;
  bool operator==(const NotionImportReport&) const = default;
};
SORVEL_JSON_RECORD(NotionImportReport);

// The report as the review shows it, every object with its keys in the declared order.
json::Value notion_import_report(const NotionImportReport& report);

}  // namespace sorvel::persistence::notion
