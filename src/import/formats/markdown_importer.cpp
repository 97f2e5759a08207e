#include "src/import/formats/markdown_importer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "model/story/exact_markdown.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/imported_book.hpp"
#include "src/import/assembly/title_from_filename.hpp"
#include "src/import/formats/markdown_images.hpp"
#include "src/import/formats/markdown_inline.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/unicode_text.hpp"

namespace sorvel::importers {
namespace {

model::Chapter make_chapter_section(std::string title, std::optional<std::uint32_t> number,
                                    std::optional<bool> numbered) {
  model::Chapter chapter;
  chapter.id = persistence::new_uuid_v4();
  chapter.title = std::move(title);
  chapter.chapter_number = number;
  chapter.numbered = numbered;
  return chapter;
}

std::string strip_inline_markup(std::string_view line) {
  std::string out;
  for (char c : line)
    if (c != '*' && c != '_' && c != '`') out += c;
  return out;
}

// A fenced line with its mark characters escaped: code shows them as they are.
std::string escaped_inline_markup(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == '*' || c == '_' || c == '`' || c == '~' || c == '\\' || c == '&') out += '\\';
    out += c;
  }
  return out;
}

constexpr std::string_view kAttributionDash = "\xE2\x80\x94 ";  // U+2014 and a blank

struct MarkdownImportState {
  MarkdownImportState(ChapterSplit chosen, InlineMarks inline_marks) : split(chosen), marks(inline_marks) {}
  ChapterSplit split;
  InlineMarks marks;
  std::vector<model::Section> sections;
  std::optional<model::Section> open;
  std::vector<model::ContentNode> preface;
  bool preface_pending = true;
  bool need_chapter = false;
  std::vector<std::string> paragraph, quote, items;
  std::vector<std::uint32_t> item_depths;  // a copy's items, by their indentation
  bool quote_open = false;
  // A copy's verse lines ("| ", its attribution after them) and fenced code, as blocks of their own.
  std::vector<std::string> verse;
  std::optional<std::string> verse_attribution;
  std::optional<std::string> code_language;  // set while a copy's code block is open
  std::vector<std::string> code;
  std::string list_type;
  std::uint32_t chapter_counter = 0, part_counter = 0;
  std::vector<ImageReference> images;

  std::vector<model::ContentNode>& container() {
    if (!open && need_chapter) {
      open = make_chapter_section("", std::nullopt, false);
      need_chapter = false;
    }
    return open ? *section_nodes(*open) : preface;
  }

  static std::string joined(std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : " ") + line;
    lines.clear();
    return trimmed(out);
  }

  std::vector<model::TextRun> runs_of(std::string text) const {
    if (marks == InlineMarks::kept) return markdown_inline_runs(text);
    return {plain_run(std::move(text))};
  }
  // A text that carries no marks (a heading, an attribution): a copy's escapes read back.
  std::string text_of(std::string text) const {
    if (marks == InlineMarks::dropped) return text;
    std::string out;
    for (const auto& run : markdown_inline_runs(text)) out += run.text;
    return out;
  }
  // A paragraph line as the paragraph keeps it: stripped of its marks, or kept for the runs.
  std::string paragraph_line(std::string_view raw, bool fenced) const {
    if (marks == InlineMarks::dropped) return strip_inline_markup(raw);
    return fenced ? escaped_inline_markup(raw) : std::string(raw);
  }

  void flush_markdown_paragraph() {
    if (paragraph.empty()) return;
    const std::string text = joined(paragraph);
    if (!text.empty()) container().push_back(make_paragraph_node(runs_of(text)));
  }
  void flush_markdown_list() {
    if (items.empty()) return;
    model::ListBlock list;
    list.id = persistence::new_uuid_v4();
    list.list_type = list_type.empty() ? "bullet" : list_type;
    for (std::size_t i = 0; i < items.size(); ++i)
      list.items.push_back(model::ListItem{runs_of(items[i]), i < item_depths.size() ? item_depths[i] : 0});
    items.clear();
    item_depths.clear();
    list_type.clear();
    container().emplace_back(std::move(list));
  }
  void flush_markdown_quote() {
    // A copy's quote ends with its attribution's own line, after a dash, as its writer puts it.
    std::optional<std::string> attribution;
    if (marks == InlineMarks::kept && quote.size() > 1 && quote.back().rfind(kAttributionDash, 0) == 0) {
      attribution = text_of(trimmed(std::string_view(quote.back()).substr(kAttributionDash.size())));
      quote.pop_back();
    }
    if (!quote.empty()) {
      const std::string text = joined(quote);
      if (!text.empty()) {
        model::BlockQuote block;
        block.id = persistence::new_uuid_v4();
        block.attribution = std::move(attribution);
        block.runs = runs_of(text);
        container().emplace_back(std::move(block));
      }
    }
    quote_open = false;
  }
  void flush_verse() {
    if (verse.empty()) return;
    model::VerseBlock block;
    block.id = persistence::new_uuid_v4();
    for (auto& line : verse) block.lines.push_back(text_of(std::move(line)));
    block.attribution = std::move(verse_attribution);
    verse.clear();
    verse_attribution.reset();
    container().emplace_back(std::move(block));
  }
  void flush_code() {
    model::CodeBlockNode block;
    block.id = persistence::new_uuid_v4();
    for (std::size_t i = 0; i < code.size(); ++i) block.code += (i > 0 ? "\n" : "") + code[i];
    if (!code_language->empty()) block.language = std::move(*code_language);
    code.clear();
    code_language.reset();
    container().emplace_back(std::move(block));
  }
  void end_blocks() {
    flush_markdown_paragraph();
    flush_markdown_list();
    flush_markdown_quote();
    flush_verse();
  }

  void close_markdown_division() {
    if (open) {
      sections.push_back(std::move(*open));
      open.reset();
    } else if (!preface.empty() && preface_pending) {
      model::FrontMatterBlock page;
      page.id = persistence::new_uuid_v4();
      page.role = "other";
      page.title = "Preface";
      page.nodes = std::move(preface);
      preface.clear();
      sections.emplace_back(std::move(page));
    }
    preface_pending = false;
  }

  void handle_markdown_heading(int level, const std::string& written) {
    const std::string text = text_of(written);
    const bool divides =
        ((split == ChapterSplit::Automatic || split == ChapterSplit::Heading1) && level == 1) ||
        (split == ChapterSplit::Heading2 && level == 2);
    end_blocks();
    if (!divides) {
      container().push_back(heading_node(text, static_cast<std::uint8_t>(level)));
      return;
    }
    close_markdown_division();
    need_chapter = false;
    if (is_part_heading(text)) {
      model::Part part;
      part.id = persistence::new_uuid_v4();
      part.title = text;
      part.part_number = ++part_counter;
      sections.emplace_back(std::move(part));
      need_chapter = true;
    } else if (is_back_matter_heading(text)) {
      model::BackMatterBlock back;
      back.id = persistence::new_uuid_v4();
      back.role = back_matter_role_from_heading(text);
      back.title = text;
      open = std::move(back);
    } else if (auto front_role = front_matter_role_from_heading(text)) {
      model::FrontMatterBlock front;
      front.id = persistence::new_uuid_v4();
      front.role = *front_role;
      front.title = text;
      open = std::move(front);
    } else if (is_unnumbered_chapter_title(text)) {
      open = make_chapter_section(text, std::nullopt, false);
    } else {
      open = make_chapter_section(text, ++chapter_counter, std::nullopt);
    }
  }
};

bool only_of(std::string_view text, char c) {
  return !text.empty() && text.find_first_not_of(c) == std::string_view::npos;
}

// A copy's verse line: "|" and a blank, then text whose own "|" are escaped (a table's are not).
std::optional<std::string_view> verse_line(std::string_view raw) {
  if (raw != "|" && raw.rfind("| ", 0) != 0) return std::nullopt;
  const std::string_view text = raw.substr(std::min<std::size_t>(raw.size(), 2));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '|')
      return std::nullopt;
  }
  return text;
}

// A numbered item's mark alone: up to nine digits and "." or ")".
bool bare_number(std::string_view line) {
  const auto digits = line.find_first_not_of("0123456789");
  return digits >= 1 && digits <= 9 && digits + 1 == line.size() &&
         (line[digits] == '.' || line[digits] == ')');
}

// A numbered item of the copy: digits and ". " or ") ", or the mark alone.
bool numbered_line(std::string_view line) {
  const auto digits = line.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  return bare_number(line) || line.compare(digits, 2, ". ") == 0 || line.compare(digits, 2, ") ") == 0;
}

// A line of the copy that opens a block its writer writes and its reader gives no kind of its
// own, where an item's wrapped words would not stand: a table's row (the writer escapes a
// paragraph's "|") or a note ("[^2]: ").
bool opens_written_block(std::string_view line) {
  return line.starts_with("|") || (line.starts_with("[^") && line.find("]:") != std::string_view::npos);
}

}  // namespace

Result<MarkdownImport> import_markdown(const std::filesystem::path& source,
                                       const std::filesystem::path& staging, ChapterSplit split,
                                       const ImportProgress& progress) {
  return import_markdown(source, source, staging, split, progress);
}

Result<MarkdownImport> import_markdown(const std::filesystem::path& source,
                                       const std::filesystem::path& original,
                                       const std::filesystem::path& staging, ChapterSplit split,
                                       const ImportProgress& progress, InlineMarks marks) {
  report(progress, "reading", 0);
  auto bytes = persistence::read_whole_file(source, persistence::FileKind::Book, persistence::Links::Follow);
  if (!bytes) return make_error("Cannot read file: " + bytes.error());
  if (!json::is_valid_utf8(*bytes)) return make_error("Cannot read file: stream did not contain valid UTF-8");
  report(progress, "parsing", 1);
  std::string_view text = *bytes;
  while (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);
  // A copy's code may hold carriage returns of its own: they are line ends only where every line
  // ends with one (an editor saved the copy so).
  std::size_t line_feeds = 0;
  std::size_t returned = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    ++line_feeds;
    if (at > 0 && text[at - 1] == '\r') ++returned;
  }
  const bool code_keeps_returns = marks == InlineMarks::kept && returned < line_feeds;
  std::vector<std::string_view> lines;
  std::vector<bool> returns;  // the line ended with a carriage return, taken off
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    returns.push_back(!line.empty() && line.back() == '\r');
    if (returns.back()) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }

  MarkdownImportState reader(split, marks);
  if (split == ChapterSplit::Never) reader.open = make_chapter_section("", 1, std::nullopt);
  std::size_t first = 0;
  // Unicode white space, as everywhere else in the reader.
  auto rtrim = [](std::string_view s) {
    const auto words = persistence::split_on_unicode_space(s);
    if (words.empty()) return std::string_view();
    return s.substr(0, static_cast<std::size_t>(words.back().data() + words.back().size() - s.data()));
  };
  if (!lines.empty() && rtrim(lines[0]) == "---" && lines.size() > 1) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (rtrim(lines[i]) == "---" || rtrim(lines[i]) == "...") {
        bool front_matter = true;
        for (std::size_t k = 1; k < i && front_matter; ++k) {
          const auto l = lines[k];
          front_matter = trimmed(l).empty() || persistence::unicode_space_length(l, 0) > 0 || l[0] == '#' ||
                         l.rfind("- ", 0) == 0 || l.find(':') != std::string_view::npos;
        }
        if (front_matter) first = i + 1;
        break;
      }
    }
  }

  bool fence = false;
  char fence_char = 0;
  std::size_t fence_length = 0;
  const bool copy = marks == InlineMarks::kept;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string_view raw = lines[i];
    const std::string line = trimmed(raw);
    const bool fence_line = line.size() >= 3 && (line.rfind("```", 0) == 0 || line.rfind("~~~", 0) == 0);
    if (copy && reader.code_language) {
      // A copy's code block ends at a fence of its own kind and at least its length, after no
      // more than three blanks and before blanks only; its lines are kept as written.
      const auto indent = std::min(raw.find_first_not_of(' '), raw.size());
      const auto run = std::min(raw.find_first_not_of(fence_char, indent), raw.size()) - indent;
      if (indent <= 3 && run >= fence_length &&
          raw.find_first_not_of(" \t", indent + run) == std::string_view::npos)
        reader.flush_code();
      else
        reader.code.emplace_back(std::string(raw) + (code_keeps_returns && returns[i] ? "\r" : ""));
      continue;
    }
    if (copy && fence_line) {
      reader.end_blocks();
      fence_char = line[0];
      fence_length = std::min(line.find_first_not_of(fence_char), line.size());
      // The language as written after the fence, blanks and all.
      const auto after = raw.find(line) + fence_length;
      reader.code_language = std::string(raw.substr(after));
      continue;
    }
    if (fence_line) {
      fence = !fence;
      continue;
    }
    if (fence) {
      reader.flush_markdown_list();
      reader.paragraph.push_back(reader.paragraph_line(raw, true));
      continue;
    }
    // A copy's page break is its writer's form feed, its headings go down to six levels.
    if (marks == InlineMarks::kept && raw == "\f") {
      reader.end_blocks();
      model::SceneBreak page;
      page.id = persistence::new_uuid_v4();
      page.style_variant = "page";
      reader.container().emplace_back(std::move(page));
      continue;
    }
    const std::size_t hashes = raw.find_first_not_of('#');
    const std::size_t deepest = marks == InlineMarks::kept ? 6 : 3;
    if (hashes >= 1 && hashes <= deepest && hashes < raw.size() &&
        (raw[hashes] == ' ' || raw[hashes] == '\t')) {
      reader.handle_markdown_heading(static_cast<int>(hashes), trimmed(raw.substr(hashes)));
      continue;
    }
    std::string compact;  // the line without any Unicode white space ("*\u00A0*\u00A0*" is a break too)
    for (std::string_view piece : persistence::split_on_unicode_space(line)) compact += piece;
    if (compact.size() >= 3 && (only_of(compact, '*') || only_of(compact, '-') || only_of(compact, '_'))) {
      reader.end_blocks();
      reader.container().push_back(scene_break_node());
      continue;
    }
    if (raw.rfind("> ", 0) == 0) {
      reader.flush_markdown_paragraph();
      reader.flush_markdown_list();
      reader.quote_open = true;
      reader.quote.push_back(trimmed(raw.substr(2)));
      continue;
    }
    if (reader.quote_open) reader.flush_markdown_quote();
    if (copy) {
      if (auto verse = verse_line(raw)) {
        reader.flush_markdown_paragraph();
        reader.flush_markdown_list();
        reader.verse.emplace_back(*verse);
        continue;
      }
      if (!reader.verse.empty() && raw.rfind(kAttributionDash, 0) == 0) {
        reader.verse_attribution = reader.text_of(trimmed(raw.substr(kAttributionDash.size())));
        reader.flush_verse();
        continue;
      }
      reader.flush_verse();
      if (line == model::kExactEmptyParagraph) {
        reader.end_blocks();
        reader.container().push_back(make_paragraph_node({}));
        continue;
      }
    }
    // A copy writes a nested item four blanks in for each level.
    const auto indent = raw.find_first_not_of(' ');
    const auto depth = static_cast<std::uint32_t>(marks == InlineMarks::kept ? (indent + 2) / 4 : 0);
    // An editor stripping trailing blanks leaves an empty item's "- " a bare "-" (the writer
    // escapes a paragraph's "-", "*" and "+"); a paragraph's next line is its own words still.
    if (const auto item = marks == InlineMarks::kept ? raw.substr(std::min(indent, raw.size())) : raw;
        item.rfind("- ", 0) == 0 || item.rfind("* ", 0) == 0 || (copy && item.rfind("+ ", 0) == 0) ||
        (copy && reader.paragraph.empty() && (item == "-" || item == "*" || item == "+"))) {
      reader.flush_markdown_paragraph();
      if (reader.list_type == "numbered") reader.flush_markdown_list();
      reader.list_type = "bullet";
      reader.items.push_back(trimmed(item.substr(std::min<std::size_t>(2, item.size()))));
      reader.item_depths.push_back(depth);
      continue;
    }
    // A digit first and an early ". " ("3a. item"); the copy writes a paragraph's as "1&#46; ".
    // A number of up to nine digits goes on a numbered list (its thousandth item): a paragraph
    // after one stands past a blank line, so "2024. " opening one stays its text.
    const auto dot = line.find(". ");
    const bool next_item = reader.list_type == "numbered" && !reader.items.empty() && dot <= 9 &&
                           line.find_first_not_of("0123456789") == dot;
    // A copy's author may number with ") " too: digits alone before it (the writer escapes such a
    // paragraph's "1\) ", not "3a) "), as many as before ". ".
    const auto paren = line.find(") ");
    const bool paren_item =
        copy && paren >= 1 && line.find_first_not_of("0123456789") == paren &&
        (paren < 4 || (paren <= 9 && reader.list_type == "numbered" && !reader.items.empty()));
    const bool dot_item = line.size() > 2 && line[0] >= '0' && line[0] <= '9' && (dot < 4 || next_item);
    // An empty numbered item with its trailing blank stripped: "1)" (the writer escapes a
    // paragraph's "1\)"), or "1." within a numbered list or right before an item of one (a
    // paragraph "3." stands apart, between blank lines).
    const bool bare_item = copy && reader.paragraph.empty() && bare_number(line) &&
                           (line.back() == ')' || (reader.list_type == "numbered" && !reader.items.empty()) ||
                            (i + 1 < lines.size() && numbered_line(trimmed(lines[i + 1]))));
    if (dot_item || paren_item || bare_item) {
      reader.flush_markdown_paragraph();
      if (reader.list_type == "bullet") reader.flush_markdown_list();
      reader.list_type = "numbered";
      reader.items.push_back(
          bare_item ? std::string() : trimmed(std::string_view(line).substr((dot_item ? dot : paren) + 2)));
      reader.item_depths.push_back(depth);
      continue;
    }
    if (line.empty()) {
      reader.flush_markdown_paragraph();
      reader.flush_markdown_list();
      continue;
    }
    if (auto picture = parse_markdown_image_line(line)) {
      reader.end_blocks();
      model::ImageNode image = make_image_node(picture->first);
      reader.images.push_back({image.id, picture->second});
      reader.container().emplace_back(std::move(image));
      continue;
    }
    if (reader.paragraph.empty() && i + 1 < lines.size()) {
      const std::string next = trimmed(lines[i + 1]);
      if (next.size() > 1 && (only_of(next, '=') || only_of(next, '-')) && looks_like_chapter_title(line)) {
        reader.handle_markdown_heading(next[0] == '=' ? 1 : 2, line);
        ++i;
        continue;
      }
    }
    // A line of the copy that opens no block of its own right after an item (indented or not) is
    // that item wrapped: its words go on the item's.
    // A line opening a block the writer writes (a table's row, a note) ends the list instead.
    if (copy && !reader.items.empty() && !opens_written_block(line)) {
      reader.items.back() += (reader.items.back().empty() ? "" : " ") + line;
      continue;
    }
    reader.flush_markdown_list();
    reader.paragraph.push_back(reader.paragraph_line(raw, false));
  }
  if (reader.code_language) reader.flush_code();  // a copy's fence left open ends with the text
  reader.end_blocks();
  reader.close_markdown_division();

  MarkdownImport result;
  // A file name that is not UTF-8 still titles the book, its bad bytes shown as U+FFFD.
  std::string title = title_from_filename(source_file_stem(source));
  if (title.empty()) title = "Imported Book";
  result.book = new_imported_book(std::move(title), std::move(reader.sections));
  report(progress, "images", 3);
  auto dropped = import_markdown_images(result.book, reader.images, original, staging);
  if (!dropped) return std::move(dropped).take_error();
  result.pictures_dropped = *dropped;
  report(progress, "building", 4);
  return result;
}

}  // namespace sorvel::importers
