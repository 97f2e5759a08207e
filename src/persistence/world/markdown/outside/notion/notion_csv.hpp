// A Notion database (a CSV file of the export) shown as a Markdown table, within fixed limits:
// 64 columns, 1,000 data rows and 10,000 cells a database, 64 KiB a cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_records.hpp"

namespace sorvel::persistence::notion {

inline constexpr std::uint64_t kExportCellLimit = 100'000;
inline constexpr const char* kExportCellsExceeded = "Notion export exceeds 100,000 CSV cells.";

// One cell as a JSON string literal with every ASCII punctuation character backslash-escaped, so
// that a Markdown reader shows the text between quotation marks and no "|" ends the cell.
std::string notion_table_cell_text(std::string_view cell);
// "| a | b |" and a line feed.
std::string notion_table_row(const std::vector<std::string>& cells);

// True when every quoted field is closed and every carriage return ends a record with a line feed.
bool notion_csv_quoting_is_valid(std::string_view text);

// Inside a quoted field: takes the character at `i` into `field` (a doubled quote as one quote,
// `i` then at the second); false when it is the closing quote.
bool take_quoted_character(std::string_view text, std::size_t& i, std::string& field);

// Records split at commas and line endings; quoted fields hold commas, doubled quotes and line
// breaks; empty lines are skipped. The text must have passed the quoting check.
std::vector<std::vector<std::string>> read_notion_csv_records(std::string_view text);

struct NotionDatabase {
  NotionTable table;
  std::string body;         // the Markdown table
  std::uint64_t cells = 0;  // header cells included
};

// The database at `path` (for messages) from its bytes, already known to be UTF-8.
Result<NotionDatabase> read_notion_database(const std::string& path, std::string_view bytes);

}  // namespace sorvel::persistence::notion
