#include "src/commands/portable/table_lines.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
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

// A cell's text cut into units, a backslashed bar one unit of its own.
std::vector<std::string_view> units_of(std::string_view cell) {
  std::vector<std::string_view> out;
  for (std::size_t k = 0; k < cell.size(); ++k) {
    const bool bar = cell[k] == '\\' && k + 1 < cell.size() && cell[k + 1] == '|';
    out.push_back(cell.substr(k, bar ? 2 : 1));
    if (bar) ++k;
  }
  return out;
}

// Past this many unit pairs a cell is compared only by what it begins and ends with.
inline constexpr std::size_t kAlignedUnits = std::size_t{1} << 20;

// Which backslashed bars of the copy's `cell` stand where the book's `book` holds its own: those
// the two texts share once aligned, and any other in the same word as one (`a\|b\|c`, a pattern
// grown). Every other is Markdown's escaped bar, the author's.
std::vector<bool> book_bars_of(const std::vector<std::string_view>& cell, std::string_view book) {
  const auto theirs = units_of(book);
  const std::size_t n = cell.size();
  const std::size_t m = theirs.size();
  std::vector<bool> shared(n, false);
  std::size_t front = 0;
  while (front < n && front < m && cell[front] == theirs[front]) shared[front++] = true;
  std::size_t back = 0;
  while (back < n - front && back < m - front && cell[n - 1 - back] == theirs[m - 1 - back])
    shared[n - 1 - back++] = true;
  const std::size_t rows = n - front - back;
  const std::size_t cols = m - front - back;
  if (rows > 0 && cols > 0 && rows * cols <= kAlignedUnits) {
    std::vector<std::vector<std::uint32_t>> lcs(rows + 1, std::vector<std::uint32_t>(cols + 1, 0));
    for (std::size_t i = rows; i-- > 0;)
      for (std::size_t j = cols; j-- > 0;)
        lcs[i][j] = cell[front + i] == theirs[front + j] ? lcs[i + 1][j + 1] + 1
                                                         : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
      if (cell[front + i] == theirs[front + j]) {
        shared[front + i++] = true;
        ++j;
      } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  std::vector<bool> out(n, false);
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start;
    bool book_word = false;
    for (; end < n && cell[end] != " " && cell[end] != "\t"; ++end)
      book_word = book_word || (shared[end] && cell[end] == "\\|");
    for (std::size_t k = start; k < end; ++k) out[k] = book_word && cell[k] == "\\|";
    start = end + 1;
  }
  return out;
}

// A cell as CommonMark reads it: a backslash before ASCII punctuation taken away.
std::string unescaped(std::string_view cell) {
  std::string out;
  for (std::size_t k = 0; k < cell.size(); ++k) {
    if (cell[k] == '\\' && k + 1 < cell.size() && std::ispunct(static_cast<unsigned char>(cell[k + 1])) != 0)
      ++k;
    out += cell[k];
  }
  return out;
}

// A cell as CommonMark reads it but for its backslashed bars, which the rules for bars read.
std::string unescaped_but_bars(std::string_view cell) {
  std::string out;
  for (std::size_t k = 0; k < cell.size(); ++k) {
    if (cell[k] == '\\' && k + 1 < cell.size() &&
        std::ispunct(static_cast<unsigned char>(cell[k + 1])) != 0 && cell[k + 1] != '|')
      ++k;
    else if (cell[k] == '\\' && k + 1 < cell.size())
      out += cell[k++];
    out += cell[k];
  }
  return out;
}

// A row as the book writes it, a bar the editor escaped held as `kCellBar` (the book writes a
// cell's bar as it is, which would read as a cell's end). In a cell whose book cell (`book`, that of
// the book's row this row is, in its column) holds a backslashed bar, the book's own bars stay as
// written: the book writes a backslash before a bar as it is too (`grep a\|b`). So does a cell
// holding the whole text of a book cell with one (`bar_cells`), moved. A cell an editor escaped
// (`2\*3`) that reads as a book cell of its column (`in_column`, one with no bar) is that cell as
// the book writes it: the author never typed the backslash. Nor did they in an edited cell whose
// book cell at its place (`paired`, that of the book row most like this one) holds none: an
// editor that escapes does so on every save.
std::string line_of(const std::vector<std::string_view>& cells, const std::vector<std::string>* book,
                    const std::vector<std::string>* paired, const std::set<std::string_view>& bar_cells,
                    const std::vector<std::set<std::string_view>>& in_column) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    if (bar_cells.contains(cells[i])) {
      out += cells[i];
      continue;
    }
    if (i < in_column.size() && cells[i].find('\\') != std::string_view::npos &&
        !in_column[i].contains(cells[i]))
      if (const auto read = unescaped(cells[i]); in_column[i].contains(read)) {
        out += read;
        continue;
      }
    std::string text(cells[i]);
    if (paired != nullptr && i < paired->size() && (*paired)[i].find('\\') == std::string::npos)
      text = unescaped_but_bars(text);
    const auto units = units_of(text);
    const bool bar_cell = book != nullptr && i < book->size() && (*book)[i].find("\\|") != std::string::npos;
    const auto kept =
        bar_cell ? book_bars_of(units, trimmed((*book)[i])) : std::vector<bool>(units.size(), false);
    for (std::size_t k = 0; k < units.size(); ++k) out += units[k] == "\\|" && !kept[k] ? kCellBar : units[k];
  }
  return out + " |";
}

// How much of the text of two rows is the same, its order aside.
std::size_t alike(const std::vector<std::string_view>& row, const std::vector<std::string>& book) {
  std::array<std::size_t, 256> count{};
  for (const auto& cell : book)
    for (const unsigned char c : cell) ++count[c];
  std::size_t same = 0;
  for (const auto cell : row)
    for (const unsigned char c : cell)
      if (count[c] > 0) {
        --count[c];
        ++same;
      }
  return same;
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
  if (copy.find(kCellBar) != std::string_view::npos) return std::nullopt;
  const auto lines = lines_of(copy);
  std::vector<std::vector<std::string_view>> rows;
  while (rows.size() < lines.size()) {
    auto row = cells_of(lines[rows.size()]);
    if (!row) break;
    rows.push_back(std::move(*row));
  }
  if (rows.size() < 2) return std::nullopt;
  const std::size_t header = rows[0].size();
  // The alignment row makes the lines a table only when it has the header's columns.
  if (rows[1].size() != header || !std::all_of(rows[1].begin(), rows[1].end(), alignment_cell))
    return std::nullopt;
  // Each book row holding a backslashed bar, left out of the copy as it was, is the edited row most
  // like it (the nearest of equals): the only rows whose cells keep a backslash before a bar. A row
  // as like, or more, a book row with none of its own, or more like another book row, is that row
  // edited, never claimed (a bar the author typed in it is Markdown's). The header is the book's
  // header.
  std::vector<std::optional<std::string_view>> own(rows.size());
  std::vector<const std::vector<std::string>*> book_row(rows.size(), nullptr);
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (k != 1) own[k] = book_line(rows[k]);
  book_row[0] = &cells.front();
  std::set<std::string_view> bar_cells;
  for (const auto& row : cells)
    for (const auto& cell : row)
      if (cell.find("\\|") != std::string::npos) bar_cells.insert(trimmed(cell));
  auto holds_bar = [](const std::vector<std::string>& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const auto& cell) { return cell.find("\\|") != std::string::npos; });
  };
  auto edited = [&](std::size_t k) { return k >= 2 && !own[k] && rows[k].size() == header; };
  // How like a book row a copy row is: its cells equal to the book row's in their columns first,
  // then the characters the two share.
  using Likeness = std::pair<std::size_t, std::size_t>;
  auto likeness = [&](std::size_t k, std::size_t r) {
    std::size_t equal = 0;
    for (std::size_t c = 0; c < std::min(rows[k].size(), cells[r].size()); ++c)
      equal += rows[k][c] == trimmed(cells[r][c]) ? 1 : 0;
    return Likeness{equal, alike(rows[k], cells[r])};
  };
  // For each edited copy row, how like the book rows with no bar it is at most, and how like any.
  std::vector<std::optional<std::pair<Likeness, Likeness>>> nearest(rows.size());
  auto nearest_of = [&](std::size_t k) -> const std::pair<Likeness, Likeness>& {
    if (!nearest[k]) {
      Likeness plain{}, any{};
      for (std::size_t r = 1; r < cells.size(); ++r) {
        const auto like = likeness(k, r);
        any = std::max(any, like);
        if (!holds_bar(cells[r])) plain = std::max(plain, like);
      }
      nearest[k] = std::pair{plain, any};
    }
    return *nearest[k];
  };
  for (std::size_t r = 1; r < cells.size(); ++r) {
    const auto& wanted = cells[r];
    if (!holds_bar(wanted)) continue;
    if (std::any_of(own.begin(), own.end(), [&](const auto& line) { return line && *line == book[r + 1]; }))
      continue;
    std::optional<std::size_t> best;
    std::size_t best_alike = 0;
    for (std::size_t k = 2; k < rows.size(); ++k) {
      if (!edited(k) || book_row[k]) continue;
      const auto like = likeness(k, r);
      const auto& [plain, any] = nearest_of(k);
      if (like < any || like <= plain) continue;
      // Of the rows it may be, the one sharing most of its characters: a row edited keeps them
      // all, however many cells of another new row are the same.
      const auto same = alike(rows[k], wanted);
      const auto far = [&](std::size_t at) { return at > r + 1 ? at - r - 1 : r + 1 - at; };
      if (same > best_alike || (same == best_alike && best && far(k) < far(*best))) {
        best = k;
        best_alike = same;
      }
    }
    if (best) book_row[*best] = &wanted;
  }
  // The book's cells of each column with no bar in them, the header's apart from the rows'.
  std::vector<std::set<std::string_view>> header_cells(columns), row_cells(columns);
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (std::size_t c = 0; c < std::min(columns, cells[r].size()); ++c)
      if (cells[r][c].find('|') == std::string::npos)
        (r == 0 ? header_cells : row_cells)[c].insert(trimmed(cells[r][c]));
  // The book row a copy row stands for: the header's, the one it was claimed as, or else the one
  // it is most like.
  auto paired_of = [&](std::size_t k) -> const std::vector<std::string>* {
    if (k == 0) return &cells.front();
    if (book_row[k]) return book_row[k];
    std::optional<std::size_t> best;
    for (std::size_t r = 1; r < cells.size(); ++r)
      if (cells[r].size() == rows[k].size() && (!best || likeness(k, r) > likeness(k, *best))) best = r;
    return best ? &cells[*best] : nullptr;
  };
  std::string out;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (k == 1) {
      out += (header == columns ? std::string(book[1]) : alignment_line(header)) + "\n";
      continue;
    }
    // A row of other columns than the header's is left as it stands: the book writes a cell's
    // bar as it is, which reads as one more column.
    out += (own[k] ? std::string(*own[k])
            : rows[k].size() == header
                ? line_of(rows[k], book_row[k], paired_of(k), bar_cells, k == 0 ? header_cells : row_cells)
                : std::string(lines[k])) +
           "\n";
  }
  std::size_t k = rows.size();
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
