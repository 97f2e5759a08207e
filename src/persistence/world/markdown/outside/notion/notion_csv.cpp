/*
 * Checks the quoting of a CSV text, splits it into records and renders them as one Markdown table.
 * read_notion_database drives the steps in a fixed order: byte order mark, quoting check,
 * splitting, header limits, then row by row the limits and the rendering. The splitter reports no
 * errors itself and depends on the check having passed. The first record becomes the header, and
 * every later one must have the same number of cells.
 */
#include "src/persistence/world/markdown/outside/notion/notion_csv.hpp"

#include "json/text.hpp"

namespace sorvel::persistence::notion {
namespace {

constexpr std::size_t kColumnLimit = 64;
constexpr std::uint64_t kRowLimit = 1'000;
constexpr std::uint64_t kDatabaseCellLimit = 10'000;
constexpr std::size_t kCellBytes = 65'536;

// The four ranges are the printable ASCII marks around the digits and letters; the space at 0x20
// is left out.
bool is_ascii_punctuation(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

}  // namespace

std::string notion_table_cell_text(std::string_view cell) {
  // The cell as a JSON string literal, then every ASCII punctuation mark escaped for Markdown.
  std::string literal, out;
  // The JSON step turns a line break inside a cell into an escape, so a cell cannot break its
  // table row. The cell a|b becomes \"a\|b\" after both steps.
  json::append_quoted(literal, cell);
  for (const char c : literal) {
    if (is_ascii_punctuation(c)) out += '\\';
    out += c;
  }
  return out;
}

std::string notion_table_row(const std::vector<std::string>& cells) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    out += notion_table_cell_text(cells[i]);
  }
  return out + " |\n";
}

// A state machine over bytes. For "a""b" it goes Quoted, AfterQuote at the second quote, Quoted
// again at the third and AfterQuote at the last, which is a valid end.
bool notion_csv_quoting_is_valid(std::string_view text) {
  enum class State { FieldStart, Unquoted, Quoted, AfterQuote };
  State state = State::FieldStart;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes only a quote matters, so commas and line breaks, a lone carriage return
    // included, pass as content.
    if (state == State::Quoted) {
      if (c == '"') state = State::AfterQuote;
      continue;
    }
    if (c == ',' || c == '\n') {
      state = State::FieldStart;
    } else if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
      ++i;
      state = State::FieldStart;
    } else if (c == '"') {
      if (state == State::Unquoted) return false;
      state = State::Quoted;  // opening at field start, or a doubled quote after a closing one
    } else {
      // After a closing quote only a comma, a record ending or another quote may follow: "a"b is
      // refused.
      if (state == State::AfterQuote) return false;
      state = State::Unquoted;
    }
  }
  // The last record needs no line ending; only a field still open makes the text invalid here.
  return state != State::Quoted;
}

bool take_quoted_character(std::string_view text, std::size_t& i, std::string& field) {
  const char c = text[i];
  if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
    field += '"';
    ++i;
  } else if (c == '"') {
    return false;
  } else {
    field += c;
  }
  return true;
}

std::vector<std::vector<std::string>> read_notion_csv_records(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  bool started = false;  // the record has begun (a character other than its line ending was read)
  // The last field has no comma after it, so it is added here. The line a, gives two fields, the
  // second empty, while an empty line never sets `started` and gives no record.
  const auto end_record = [&] {
    if (started) {
      record.push_back(std::move(field));
      records.push_back(std::move(record));
    }
    record.clear();
    field.clear();
    started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      quoted = take_quoted_character(text, i, field);
      continue;
    }
    if (c == '"') {
      // Setting `started` at the opening quote makes a line holding only "" a record with one
      // empty field.
      quoted = started = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      started = true;
    } else if (c == '\n') {
      end_record();
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_record();
    } else {
      field += c;
      started = true;
    }
  }
  // Closes a last record that has no line ending; after a final line feed it adds nothing.
  end_record();
  return records;
}

Result<NotionDatabase> read_notion_database(const std::string& path, std::string_view text) {
  // The byte order mark must go before the quoting check: left in place, it would put a quoted
  // first header into the Unquoted state and its quote would be refused.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.empty() && !notion_csv_quoting_is_valid(text))
    return make_error("Notion CSV has invalid quoting or record endings: " + path);
  const auto records = read_notion_csv_records(text);
  if (records.empty()) return make_error("Notion CSV has no header: " + path);
  const auto& header = records.front();
  if (header.empty() || header.size() > kColumnLimit)
    return make_error("Notion CSV exceeds 64 columns: " + path);
  for (const auto& cell : header)
    if (cell.size() > kCellBytes) return make_error("Notion CSV cell exceeds 64 KiB: " + path);

  NotionDatabase out;
  out.table.path = path;
  out.table.columns = header;
  // Records the 1-based position of each column that repeats an earlier one, once per column:
  // Name, Tag, Name gives 3.
  for (std::size_t i = 1; i < header.size(); ++i)
    for (std::size_t earlier = 0; earlier < i; ++earlier)
      if (header[earlier] == header[i]) {
        out.table.duplicate_columns.push_back(i + 1);
        break;
      }
  out.body = notion_table_row(header) + "|";
  for (std::size_t i = 0; i < header.size(); ++i) out.body += i == 0 ? " ---" : " | ---";
  out.body += " |\n";
  out.cells = header.size();

  for (std::size_t r = 1; r < records.size(); ++r) {
    const auto& record = records[r];
    if (record.size() != header.size())
      return make_error("Notion CSV has an invalid record or inconsistent column count: " + path);
    ++out.table.rows;
    // Header cells count towards the cell limit. With 10 columns, 999 data rows reach exactly
    // 10,000 cells, and row 1,000 would make 10,010 and fails.
    if (out.table.rows > kRowLimit || out.cells + record.size() > kDatabaseCellLimit)
      return make_error("Notion CSV exceeds 1,000 rows or 10,000 cells: " + path);
    for (const auto& cell : record)
      if (cell.size() > kCellBytes) return make_error("Notion CSV cell exceeds 64 KiB: " + path);
    out.body += notion_table_row(record);
    out.cells += record.size();
  }
  return out;
}

}  // namespace sorvel::persistence::notion
