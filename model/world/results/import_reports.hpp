// What an outside source read into a new World tells the author before anything changes: one
// report per source kind (a Word story bible, an Obsidian vault, a Notion export, a Scrivener
// project), shown in the import review under the source's key. Field order is the written key
// order; the tables live in import_reports.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"

namespace sorvel::model {

struct DocxImportReport {
  std::string file;
  std::string entry_id;
  std::uint64_t paragraphs = 0;
  std::uint64_t headings = 0;
  std::uint64_t lists = 0;
  std::uint64_t tables = 0;
  std::uint64_t notes = 0;
  std::uint64_t images = 0;
  std::vector<std::string> retained_parts;          // kept only in the source copy
  std::map<std::string, std::uint64_t> simplified;  // category -> occurrences
  std::vector<std::string> missing_media;
  std::vector<std::string> blocked;  // categories that stop the import
  bool operator==(const DocxImportReport&) const = default;
};
SORVEL_JSON_RECORD(DocxImportReport);

enum class PropertyReviewAction { Aliases, Tags, Retained, Unsupported, Duplicate, Invalid };
SORVEL_JSON_ENUM(PropertyReviewAction);

// One property of a vault note's properties block and what the import did with it.
struct PropertyReviewRow {
  std::string note;
  std::string field;  // empty in an "invalid" row
  PropertyReviewAction action = PropertyReviewAction::Retained;
  std::vector<std::string> values;  // the texts mapped for "aliases" and "tags"
  bool operator==(const PropertyReviewRow&) const = default;
};
SORVEL_JSON_RECORD(PropertyReviewRow);

enum class LinkIssueReason { Missing, Ambiguous, Unsupported };
SORVEL_JSON_ENUM(LinkIssueReason);

struct UnresolvedNoteLink {
  std::string note;
  std::string target;  // shortened: at most 240 characters, or "data:…"
  LinkIssueReason reason = LinkIssueReason::Missing;
  bool operator==(const UnresolvedNoteLink&) const = default;
};
SORVEL_JSON_RECORD(UnresolvedNoteLink);

// What a vault import mapped, left as text or could not map.
struct VaultImportReport {
  std::vector<std::string> notes;
  std::vector<std::string> excluded;
  std::vector<std::string> unresolved_images;  // each note at most once, in the order first met
  std::uint64_t converted_links = 0;
  std::vector<PropertyReviewRow> properties;
  std::vector<UnresolvedNoteLink> unresolved_links;
  bool operator==(const VaultImportReport&) const = default;
};
SORVEL_JSON_RECORD(VaultImportReport);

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

// The pages and databases a Notion export maps, the tables, the files it only keeps, the pages
// holding raw HTML, and the links and pictures it could not carry over.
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

struct ScrivenerWorldDocument {
  std::string title;
  std::vector<std::string> folders;  // outermost first, as the binder names them
  std::string kind;                  // "person", "place" or "lore"
  std::string entry_id;
  bool has_synopsis = false;
  bool operator==(const ScrivenerWorldDocument&) const = default;
};
SORVEL_JSON_RECORD(ScrivenerWorldDocument);

struct ScrivenerImportReport {
  std::string project;
  std::vector<ScrivenerWorldDocument> documents;
  std::vector<std::string> unreadable;
  std::vector<std::string> not_text;
  std::uint32_t pictures = 0;
  bool operator==(const ScrivenerImportReport&) const = default;
};
SORVEL_JSON_RECORD(ScrivenerImportReport);

// The report of the outside source a World import reads; none for a portable World folder.
using WorldSourceReport = std::variant<std::monostate, DocxImportReport, VaultImportReport,
                                       NotionImportReport, ScrivenerImportReport>;

}  // namespace sorvel::model
