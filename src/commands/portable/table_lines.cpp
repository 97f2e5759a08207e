#include "src/commands/portable/table_lines.hpp"

#include <algorithm>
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

// A table line's cells, trimmed; none when the line is no table line.
std::optional<std::vector<std::string_view>> cells_of(std::string_view line) {
  line = trimmed(line);
  if (line.size() < 2 || line.front() != '|' || line.back() != '|') return std::nullopt;
  line = line.substr(1, line.size() - 2);
  std::vector<std::string_view> cells;
  for (std::size_t at = 0;;) {
    const auto bar = line.find('|', at);
    cells.push_back(
        trimmed(line.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at)));
    if (bar == std::string_view::npos) return cells;
    at = bar + 1;
  }
}

std::string line_of(const std::vector<std::string_view>& cells) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i)
    out += std::string(i > 0 ? " | " : "") + std::string(cells[i]);
  return out + " |";
}

bool alignment_cell(std::string_view cell) {
  if (cell.starts_with(':')) cell.remove_prefix(1);
  if (cell.ends_with(':')) cell.remove_suffix(1);
  return !cell.empty() && cell.find_first_not_of('-') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> as_written_table(std::string_view copy, std::string_view written) {
  const auto book = lines_of(written);
  std::size_t book_rows = 0;
  while (book_rows < book.size() && cells_of(book[book_rows])) ++book_rows;
  if (book_rows < 2) return std::nullopt;
  const std::size_t columns = cells_of(book[0])->size();
  for (std::size_t k = 0; k < book_rows; ++k) {
    const auto cells = cells_of(book[k]);
    if (cells->size() != columns || (k != 1 && line_of(*cells) != book[k])) return std::nullopt;
  }
  const auto lines = lines_of(copy);
  std::string out;
  std::size_t k = 0;
  for (; k < lines.size(); ++k) {
    const auto cells = cells_of(lines[k]);
    if (!cells) break;
    if (cells->size() != columns || (k == 1 && !std::all_of(cells->begin(), cells->end(), alignment_cell)))
      return std::nullopt;
    out += (k == 1 ? std::string(book[1]) : line_of(*cells)) + "\n";
  }
  if (k < 2) return std::nullopt;
  for (; k < lines.size(); ++k) out += std::string(lines[k]) + "\n";
  out.pop_back();  // the last line had no line end of its own
  return out;
}

}  // namespace sorvel::commands::portable
