// The fixture book judged by outside tools: Python's json module for the value form, and the
// CommonMark reader cmark-gfm for the Markdown rendering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/support/files.hpp"
#include "model/book/book.hpp"
#include "model/story/render.hpp"

namespace sorvel::model {
namespace {

const std::string kFixture = std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json";

using test_support::slurp;

std::string run_command(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (pclose(pipe) != 0) return "command failed: " + command;
  return out;
}

// The system's Python when there is one: a user's shim may print or fail on its own.
std::string python() { return std::ifstream("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

Book read_fixture() {
  auto book = json::read_text<Book>(slurp(kFixture));
  EXPECT_TRUE(book) << book.error();
  return book ? std::move(book).value() : Book{};
}

TEST(BookFixtureOracle, ValueFormMatchesPythonsParse) {
  const std::string outside =
      run_command(python() +
                  " -c \"import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
                  "encoding='utf-8')), sort_keys=True, separators=(',', ':'), ensure_ascii=False))\" '" +
                  kFixture + "'");
  EXPECT_EQ(json::write_compact(json::to_value(read_fixture())), outside);
}

// The compact form is the stored pretty form with the layout removed: Python's json.tool,
// keeping key order and every character, judges it.
TEST(BookFixtureOracle, CompactFormIsThePrettyFormReformatted) {
  const Book book = read_fixture();
  const std::string pretty = write_book(book);
  EXPECT_EQ(pretty, slurp(kFixture));
  std::string outside =
      run_command(python() + " -m json.tool --compact --no-ensure-ascii '" + kFixture + "'");
  if (!outside.empty() && outside.back() == '\n') outside.pop_back();
  EXPECT_EQ(json::write_compact(book), outside);
}

void collect_nodes(const std::vector<Section>& sections, std::vector<const ContentNode*>& out) {
  for (const auto& s : sections) {
    std::visit(
        [&](const auto& record) {
          using T = std::decay_t<decltype(record)>;
          if constexpr (std::is_same_v<T, Volume>) {
            collect_nodes(record.sections, out);
          } else if constexpr (!std::is_same_v<T, Part>) {
            for (const auto& n : record.nodes) out.push_back(&n);
          }
        },
        static_cast<const std::variant<FrontMatterBlock, Chapter, BackMatterBlock, Part, Volume>&>(s));
  }
}

// The text of an HTML document: tags dropped, the five entities decoded, blanks collapsed.
std::string html_text(const std::string& html) {
  std::string text;
  bool in_tag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      in_tag = true;
      // Inline elements join their text to the words around them; blocks separate.
      std::size_t k = i + 1;
      if (k < html.size() && html[k] == '/') ++k;
      std::size_t end = k;
      while (end < html.size() && std::isalnum(static_cast<unsigned char>(html[end]))) ++end;
      const std::string name = html.substr(k, end - k);
      static const char* inline_names[] = {"em", "strong", "code", "del", "a", "sup", "span"};
      // "<!-- raw HTML omitted -->" stands where the Markdown held inline HTML.
      bool is_inline = k < html.size() && html[k] == '!';
      for (const char* n : inline_names) is_inline = is_inline || name == n;
      if (!is_inline) text += ' ';
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      if (c == '&') {
        static const std::pair<const char*, char> entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        bool decoded = false;
        for (const auto& [name, ch] : entities) {
          if (html.compare(i, std::char_traits<char>::length(name), name) == 0) {
            text += ch;
            i += std::char_traits<char>::length(name) - 1;
            decoded = true;
            break;
          }
        }
        if (!decoded) text += c;
      } else {
        text += c;
      }
    }
  }
  return text;
}

std::string collapse(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A plain line without the list numbers, bullets and note markers that Markdown turns into
// structure.
std::string without_prefix(std::string line, const ContentNode& node) {
  auto strip = [&](std::string_view prefix) {
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
  };
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits > 0 && line.compare(digits, 2, ". ") == 0) line.erase(0, digits + 2);
  strip("\xE2\x80\xA2 ");
  strip("- ");
  if (std::holds_alternative<FootnoteNode>(node) || std::holds_alternative<EndnoteNode>(node)) {
    const auto close = line.find("] ");
    if (line.rfind("[", 0) == 0 && close != std::string::npos) line.erase(0, close + 2);
  }
  return line;
}

// Texts go into the Markdown unescaped, so one holding a character Markdown gives meaning to may
// read back otherwise; every other text is found whole by the reader.
bool holds_markdown_character(const std::string& text) {
  return text.find_first_of("*_`#<>[]~|\\&") != std::string::npos;
}

// Every line of the plain-text rendering (cells of tables one by one) without Markdown
// characters is found in the text that a CommonMark reader gets from the Markdown.
TEST(BookFixtureOracle, MarkdownReadsBackToTheAuthorsPlainWords) {
  const Book book = read_fixture();
  std::vector<const ContentNode*> nodes;
  collect_nodes(book.sections, nodes);
  ASSERT_GE(nodes.size(), 31u);

  const std::string path = ::testing::TempDir() + "/sorvel_fixture_" + std::to_string(::getpid()) + ".md";
  for (const ContentNode* node : nodes) {
    const std::string markdown = story_block_markdown(*node, "en");
    std::ofstream(path, std::ios::binary) << markdown;
    const std::string html = run_command(
        "cmark-gfm --extension table --extension strikethrough "
        "--to html '" +
        path + "'");
    const std::string text = collapse(html_text(html));
    std::vector<std::string> expected;
    if (const auto* t = std::get_if<TableBlock>(node)) {
      expected = t->headers;
      for (const auto& row : t->rows) expected.insert(expected.end(), row.begin(), row.end());
      if (t->caption) expected.push_back(*t->caption);
    } else {
      for (const auto& line : story_block_plain_text(*node)) {
        if (line == "* * *" || line == "\f") continue;
        expected.push_back(without_prefix(line, *node));
      }
    }
    for (const auto& want : expected) {
      if (holds_markdown_character(want)) continue;
      EXPECT_NE(text.find(collapse(want)), std::string::npos)
          << content_node_kind(*node) << ": \"" << want << "\" not in \"" << text << "\"\nMarkdown:\n"
          << markdown;
    }
  }
  std::remove(path.c_str());
}

// Paragraphs of random words, each run alone with random marks: the reader nests strong inside
// emphasis inside strikethrough, and shows a code run's other delimiters as its text.
TEST(MarkdownOracle, RandomMarkedWordsReadBackAsTheirElements) {
  std::mt19937 random(20240501);
  const std::string path = ::testing::TempDir() + "/sorvel_random_" + std::to_string(::getpid()) + ".md";
  for (int round = 0; round < 60; ++round) {
    Paragraph paragraph;
    std::string want = "<p>";
    const int words = 1 + static_cast<int>(random() % 4);
    for (int w = 0; w < words; ++w) {
      if (w > 0) {
        TextRun blank;
        blank.text = " ";
        paragraph.runs.push_back(blank);
        want += " ";
      }
      TextRun run;
      const int length = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < length; ++i) run.text += static_cast<char>('a' + random() % 26);
      if (random() % 2 == 0) run.bold = true;
      if (random() % 2 == 0) run.italic = true;
      if (random() % 3 == 0) run.strikethrough = true;
      if (random() % 4 == 0) run.code = true;
      paragraph.runs.push_back(run);
      if (run.code) {
        TextRun inner = run;
        inner.code = false;
        want += "<code>" + text_run_markdown(inner) + "</code>";
      } else {
        std::string element = run.text;
        if (run.bold) element = "<strong>" + element + "</strong>";
        if (run.italic) element = "<em>" + element + "</em>";
        if (run.strikethrough) element = "<del>" + element + "</del>";
        want += element;
      }
    }
    want += "</p>\n";
    const std::string markdown = story_block_markdown(paragraph, "en");
    std::ofstream(path, std::ios::binary) << markdown;
    EXPECT_EQ(run_command("cmark-gfm --extension strikethrough '" + path + "'"), want) << "Markdown:\n"
                                                                                       << markdown;
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace sorvel::model
