#include "src/commands/portable/table_lines.hpp"

#include <algorithm>
#include <set>
#include <variant>
#include <vector>

namespace sorvel::commands::portable {

namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const auto end = text.find('\n', at);
    out.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return out;
    at = end + 1;
  }
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A table line's cells, trimmed; none when the line is no table line. A bar a backslash escapes
// is a character of its cell, not the cell's end.
std::optional<std::vector<std::string_view>> cells_of(std::string_view line) {
  line = trimmed(line);
  if (line.size() < 2 || line.front() != '|' || line.back() != '|' || line.ends_with("\\|"))
    return std::nullopt;
  line = line.substr(1, line.size() - 2);
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '\\') {
      ++i;
      continue;
    }
    if (i == line.size() || line[i] == '|') {
      cells.push_back(trimmed(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return cells;
}

// The backslashed bars of `cell` as their neighbours show them (`a\|b`, a cell's edge as a blank).
std::vector<std::string> bars_in(std::string_view cell) {
  std::vector<std::string> out;
  for (auto at = cell.find("\\|"); at != std::string_view::npos; at = cell.find("\\|", at + 2)) {
    out.push_back(std::string(1, at > 0 ? cell[at - 1] : ' ') + "\\|" +
                  std::string(1, at + 2 < cell.size() ? cell[at + 2] : ' '));
  }
  return out;
}

// A row as the book writes it, a bar the editor escaped held as `kCellBar` (the book writes a
// cell's bar as it is, which would read as a cell's end). A cell holding a backslashed bar of a book
// cell's, between the same characters, is as it stands: the book writes a backslash before a bar as
// it is too (`grep a\|b`), and that cell is the book's edited.
std::string line_of(const std::vector<std::string_view>& cells, const std::set<std::string>& book_bars) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    const auto bars = bars_in(cells[i]);
    if (std::any_of(bars.begin(), bars.end(), [&](const auto& bar) { return book_bars.contains(bar); })) {
      out += cells[i];
      continue;
    }
    for (std::size_t k = 0; k < cells[i].size(); ++k) {
      if (cells[i][k] == '\\' && k + 1 < cells[i].size() && cells[i][k + 1] == '|') {
        out += kCellBar;
        ++k;
      } else {
        out += cells[i][k];
      }
    }
  }
  return out + " |";
}

std::string alignment_line(std::size_t columns) {
  std::string out = "|";
  for (std::size_t i = 0; i < columns; ++i) out += " --- |";
  return out;
}

bool alignment_cell(std::string_view cell) {
  if (cell.starts_with(':')) cell.remove_prefix(1);
  if (cell.ends_with(':')) cell.remove_suffix(1);
  return !cell.empty() && cell.find_first_not_of('-') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> as_written_table(std::string_view copy, std::string_view written,
                                            const std::vector<std::vector<std::string>>& cells) {
  const auto book = lines_of(written);
  if (cells.empty() || book.size() < cells.size() + 1) return std::nullopt;
  const std::size_t columns = cells.front().size();
  // A row the author left as it was is the book's own line: the book writes a bar inside a cell
  // as it is, a Markdown editor may escape it.
  auto book_line = [&](const std::vector<std::string_view>& row) -> std::optional<std::string_view> {
    for (std::size_t r = 0; r < cells.size(); ++r) {
      if (cells[r].size() != row.size()) continue;
      bool same = true;
      for (std::size_t c = 0; c < row.size() && same; ++c) {
        std::string bare;
        for (std::size_t i = 0; i < row[c].size(); ++i)
          if (!(row[c][i] == '\\' && i + 1 < row[c].size() && row[c][i + 1] == '|')) bare += row[c][i];
        same = bare == trimmed(cells[r][c]) || row[c] == trimmed(cells[r][c]);
      }
      if (same) return book[r == 0 ? 0 : r + 1];
    }
    return std::nullopt;
  };
  std::set<std::string> book_bars;
  for (const auto& row : cells)
    for (const auto& cell : row)
      for (auto& bar : bars_in(trimmed(cell))) book_bars.insert(std::move(bar));
  if (copy.find(kCellBar) != std::string_view::npos) return std::nullopt;
  const auto lines = lines_of(copy);
  std::string out;
  std::size_t k = 0;
  std::size_t header = 0;
  for (; k < lines.size(); ++k) {
    const auto row = cells_of(lines[k]);
    if (!row) break;
    if (k == 0) header = row->size();
    if (k == 1) {
      // The alignment row makes the lines a table only when it has the header's columns.
      if (row->size() != header || !std::all_of(row->begin(), row->end(), alignment_cell))
        return std::nullopt;
      out += (header == columns ? std::string(book[1]) : alignment_line(header)) + "\n";
      continue;
    }
    // A row of other columns than the header's is left as it stands: the book writes a cell's
    // bar as it is, which reads as one more column.
    const auto own = book_line(*row);
    out += (own                     ? std::string(*own)
            : row->size() == header ? line_of(*row, book_bars)
                                    : std::string(lines[k])) +
           "\n";
  }
  if (k < 2) return std::nullopt;
  for (; k < lines.size(); ++k) out += std::string(lines[k]) + "\n";
  out.pop_back();  // the last line had no line end of its own
  return out;
}

void with_cell_bars(model::ContentNode& node) {
  auto* table = std::get_if<model::TableBlock>(&node);
  if (table == nullptr) return;
  auto restore = [](std::string& cell) {
    for (auto at = cell.find(kCellBar); at != std::string::npos; at = cell.find(kCellBar, at + 1))
      cell.replace(at, kCellBar.size(), "|");
  };
  for (auto& cell : table->headers) restore(cell);
  for (auto& row : table->rows)
    for (auto& cell : row) restore(cell);
}

}  // namespace sorvel::commands::portable
