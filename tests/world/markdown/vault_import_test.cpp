// An Obsidian vault read into a new World: the note properties reader, the picture and link
// passes, and the whole mapping of a small vault with its report, limits and refusals. Python's
// json module judges the World's text.
#include "src/persistence/world/markdown/vault/vault_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "tests/support/command_output.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 24);

std::string rows_of(const NoteProperties& properties) {
  std::string out;
  for (const auto& row : properties.rows) out += (out.empty() ? "" : " ") + json::write_compact(row);
  return out;
}

std::string row(const std::string& field, const std::string& action, const std::string& values = "[]") {
  return R"({"note":"n.md","field":")" + field + R"(","action":")" + action + R"(","values":)" + values + "}";
}

TEST(NoteProperties, EachBlockGivesItsRowsAliasesAndTags) {
  struct Case {
    std::string note;
    std::string rows;
    std::string aliases = "[]";
    std::string tags = "[]";
  };
  const std::string invalid = row("", "invalid");
  const Case cases[] = {
      {"---\ntags: [a, b]\naliases: Ann\n---\nBody",
       row("tags", "tags", R"(["a","b"])") + " " + row("aliases", "aliases", R"(["Ann"])"), R"(["Ann"])",
       R"(["a","b"])"},
      {"---\nTags: x\nstatus: draft\n---\n", row("Tags", "retained") + " " + row("status", "retained")},
      {"---\ntags: [1, 2]\n---\n", row("tags", "unsupported")},
      {"---\ntags: yes-no\n---\n", row("tags", "tags", R"(["yes-no"])"), "[]", R"(["yes-no"])"},
      {"---\ntags:\n---\n", row("tags", "unsupported")},
      {"---\ntags: ['1', \"2\"]\n---\n", row("tags", "tags", R"(["1","2"])"), "[]", R"(["1","2"])"},
      {"---\ntags: !!str 7\n---\n", row("tags", "tags", R"(["7"])"), "[]", R"(["7"])"},
      {"---\ntags: &t x\n---\n", row("tags", "unsupported")},
      {"---\ntags: [a, \"\"]\n---\n", row("tags", "unsupported")},
      {"---\ntags: [0x1G, 1.2.3, ' padded ']\n---\n", row("tags", "tags", R"(["0x1G","1.2.3"," padded "])"),
       "[]", R"(["0x1G","1.2.3"," padded "])"},
      {"---\nstatus: a\nstatus: b\ntags: x\n---\n",
       row("status", "duplicate") + " " + row("status", "duplicate") + " " + row("tags", "retained")},
      {"---\nplace:\n  town: a\n  town: b\ntags: x\n---\n",
       row("place", "duplicate") + " " + row("tags", "retained")},
      {"---\n- a\n---\n", invalid},
      {"---\njust words\n---\n", invalid},
      {"---\na: [b\n---\n", invalid},
      {"---\n? [x]\n: y\n---\n", invalid},
      {"---\na: 1\n---\nb: 2\n", row("a", "retained")},
      {"---\na: 1\n...\n", row("a", "retained")},
      {"---\na: 1\n--- \n", invalid},  // "--- " does not close the block
      {"--- \na: 1\n---\n", ""},       // nor open one
      {"\xEF\xBB\xBF---\r\naliases: [Ann]\r\n---\r\n", row("aliases", "aliases", R"(["Ann"])"), R"(["Ann"])"},
      {"---\n# a comment\n\n   \n---\n", ""},
      {"---\n\f\n\u00a0# a comment\n---\n", ""},  // blank by Unicode white space
      {"---\ntags: x\n", invalid},                // never closed
      {"No block here.\n", ""},
  };
  for (const auto& c : cases) {
    auto properties = read_note_properties("n.md", c.note);
    ASSERT_TRUE(properties) << c.note << properties.error();
    EXPECT_EQ(rows_of(*properties), c.rows) << c.note;
    EXPECT_EQ(json::write_compact(json::to_value(properties->aliases)), c.aliases) << c.note;
    EXPECT_EQ(json::write_compact(json::to_value(properties->tags)), c.tags) << c.note;
  }
}

// Aliases are events of their own and are never expanded: a "billion laughs" block reads as its
// nine keys, retained, and an alias where tags are expected is no text list.
TEST(NoteProperties, AliasesAreNotExpanded) {
  std::string laughs =
      "---\na: &a [\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\"]\n";
  for (char c = 'b'; c <= 'i'; ++c) {
    const std::string prev = std::string("*") + static_cast<char>(c - 1);
    laughs += std::string(1, c) + ": &" + c + " [" + prev;
    for (int i = 0; i < 8; ++i) laughs += "," + prev;
    laughs += "]\n";
  }
  auto read = read_note_properties("n.md", laughs + "tags: *i\n---\nBody.\n");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->rows.size(), 10u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(read->rows[i].action, PropertyReviewAction::Retained);
  EXPECT_EQ(read->rows[9].action, PropertyReviewAction::Unsupported);
  EXPECT_TRUE(read->tags.empty());
}

TEST(NoteProperties, PlainScalarsThatReadAsNumbersNullsOrTruthsAreNotTexts) {
  for (const char* value : {"0x1F", "0O17", ".5", "1e3", "1e999", "-1e999", "1e-999", "1_000", "-1", "+2.5",
                            "-.inf", "+.INF", ".NaN", "NULL", "~", "True", "FALSE"}) {
    auto read = read_note_properties("n.md", std::string("---\ntags: ") + value + "\n---\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(rows_of(*read), row("tags", "unsupported")) << value;
  }
  for (const char* value : {"0x1G", "0o8", "1.2.3", "e3", "1e", "yes", "+.5x", "nulls", "+-5", "-+5"}) {
    auto read = read_note_properties("n.md", std::string("---\ntags: ") + value + "\n---\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(rows_of(*read), row("tags", "tags", std::string(R"([")") + value + R"("])")) << value;
  }
}

TEST(NoteProperties, ListsOfMoreThan256TextsAndLongOrControlTextsAreUnsupported) {
  std::string list = "tags: [";
  for (int i = 0; i < 256; ++i) list += (i ? ", t" : "t") + std::to_string(i);
  auto fits = read_note_properties("n.md", "---\n" + list + "]\n---\n");
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->tags.size(), 256u);
  for (const std::string& value :
       {list + ", t256]", "tags: '" + std::string(513, 'x') + "'", std::string("tags: \"a\\u0085b\"")}) {
    auto read = read_note_properties("n.md", "---\n" + value + "\n---\n");
    ASSERT_TRUE(read);
    EXPECT_EQ(rows_of(*read), row("tags", "unsupported")) << value.substr(0, 40);
  }
}

// Blank is judged with Unicode white space: a tag of only a no-break or an ideographic space
// gives nothing for the whole key, in a list as alone.
TEST(NoteProperties, ATextOfUnicodeWhiteSpaceAloneIsBlank) {
  for (const std::string value :
       {"tags: \"\u00a0\"", "tags: \"\u3000\"", "tags: [\"a\", \"\u2003\u00a0\"]", "aliases: \"\u3000\""}) {
    auto read = read_note_properties("n.md", "---\n" + value + "\n---\n");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->tags.empty()) << value;
    EXPECT_TRUE(read->aliases.empty()) << value;
    ASSERT_EQ(read->rows.size(), 1u) << value;
    EXPECT_EQ(read->rows[0].action, PropertyReviewAction::Unsupported) << value;
  }
  auto kept = read_note_properties("n.md", "---\ntags: \"\u00a0x\"\n---\n");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->tags, std::vector<std::string>{"\u00a0x"});  // kept as written
}

// Length and control characters are judged on the trimmed text; the text is kept as written.
TEST(NoteProperties, TextsAreJudgedOnceTrimmed) {
  const std::string long_word(512, 'x');
  auto read = read_note_properties("n.md", "---\ntags: [\"a\\t\", \"  " + long_word + "  \"]\n---\n");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->tags, (std::vector<std::string>{"a\t", "  " + long_word + "  "}));
  auto inner = read_note_properties("n.md", "---\ntags: \"a\\tb\"\n---\n");
  ASSERT_TRUE(inner);
  EXPECT_TRUE(inner->tags.empty());
}

TEST(NoteProperties, TheSizeEventAndNestingLimitsFailTheImport) {
  // 131,072 bytes from the note's start to the closing line are read; one more fails.
  const std::string opening = "---\nk: ";
  const std::string fitting = opening + std::string(131'072 - opening.size() - 1, 'a') + "\n";
  ASSERT_TRUE(read_note_properties("n.md", fitting + "---\n"));
  EXPECT_EQ(read_note_properties("n.md", opening + "a" + fitting.substr(opening.size()) + "---\n").error(),
            std::string(kPropertiesTooLarge));
  EXPECT_EQ(read_note_properties("n.md", opening + std::string(131'072, 'a') + "\n").error(),
            std::string(kPropertiesTooLarge));

  const auto nested = [](int levels) {
    std::string text = "---\n";
    for (int i = 1; i < levels; ++i) text += std::string(2 * (i - 1), ' ') + "k:\n";
    return text + std::string(2 * (levels - 1), ' ') + "k: v\n---\n";
  };
  EXPECT_TRUE(read_note_properties("n.md", nested(16)));
  EXPECT_EQ(read_note_properties("n.md", nested(17)).error(), std::string(kPropertiesTooDeep));

  // Stream, document and mapping starts and ends are 6 events; each key and value 2 more.
  const auto keys = [](int count) {
    std::string text = "---\n";
    for (int i = 0; i < count; ++i) text += "k" + std::to_string(i) + ": v\n";
    return text + "---\n";
  };
  EXPECT_TRUE(read_note_properties("n.md", keys(2045)));
  EXPECT_EQ(read_note_properties("n.md", keys(2046)).error(), std::string(kPropertiesTooManyEvents));

  // A second document makes the block unreadable there and then: what follows it is not read, so
  // its depth fails nothing.
  std::string second = "---\na: b\n--- ";
  for (int i = 0; i < 17; ++i) second += "[";
  for (int i = 0; i < 17; ++i) second += "]";
  auto read = read_note_properties("n.md", second + "\n---\n");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->rows.size(), 1u);
  EXPECT_EQ(read->rows[0].action, PropertyReviewAction::Invalid);
}

struct LinkCase {
  std::string note;
  std::string text;
  std::string converted;
  std::string unresolved;  // "target:reason" of each, blank-separated
};

std::string unresolved_of(const VaultImportReport& report) {
  std::string out;
  for (const auto& link : report.unresolved_links)
    out += (out.empty() ? "" : " ") + link.target + ":" + json::write_compact(json::to_value(link.reason));
  return out;
}

// Each case's note converted against the index: its text and its report as the case gives them.
template <std::size_t N>
void expect_link_cases(const NoteLinkIndex& index, const LinkCase (&cases)[N]) {
  for (const auto& c : cases) {
    VaultImportReport report;
    auto converted = convert_note_links(c.note, c.text, index, report);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(*converted, c.converted) << c.text;
    EXPECT_EQ(unresolved_of(report), c.unresolved) << c.text;
  }
}

// The converted form of a link to the vault note Bob.md.
std::string bob_link(const std::string& label) {
  return "[[" + obsidian_entry_id("Bob.md") + "|" + label + "]]";
}

TEST(VaultLinks, NotesLinkByPathThenNameAndTheRestIsReportedAsWritten) {
  const auto index = build_note_link_index({"Bob.md", "People/Ann.md", "People/Bob.md", "Places/Mill.md"},
                                           NoteSourceKind::Vault);
  const std::string bob = obsidian_entry_id("Bob.md");
  const std::string people_bob = obsidian_entry_id("People/Bob.md");
  const std::string mill = obsidian_entry_id("Places/Mill.md");
  const LinkCase cases[] = {
      {"Home.md", "See [[Bob]].", "See [[" + bob + "|Bob]].", ""},
      {"People/Ann.md", "See [[Bob|my friend]].", "See \\[[Bob|my friend]].", R"(Bob:"ambiguous")"},
      {"People/Ann.md", "[[Mill|the mill]] and [[Places/Mill]]",
       "[[" + mill + "|the mill]] and [[" + mill + "|Places/Mill]]", ""},
      {"Home.md", "[[Bob#Early life]] [[Bob^abc]]", "[[Bob#Early life]] [[Bob^abc]]",
       R"(Bob#Early life:"unsupported" Bob^abc:"unsupported")"},
      {"Home.md", "[[Nobody|x]] [[Nobody]]", "\\[[Nobody|x]] [[Nobody]]",
       R"(Nobody:"missing" Nobody:"missing")"},
      {"Home.md", "\\[[Bob]] ![[Bob]] `[[Bob]]` $[[Bob]]$ %% [[Bob]] %%",
       "\\[[Bob]] ![[Bob]] `[[Bob]]` $[[Bob]]$ %% [[Bob]] %%", ""},
      {"Home.md", "---\nup: [[Bob]]\n---\n[Bob](Bob.md) [B](People/Bob.md)",
       "---\nup: [[Bob]]\n---\n[[" + bob + "|Bob]] [[" + people_bob + "|B]]", ""},
      {"Home.md", "[x](HTTPS://example.org) [*Bob*](Bob.md) [Bob](Bob.md \"t\") [m](map.png)",
       "[x](HTTPS://example.org) [*Bob*](Bob.md) [Bob](Bob.md \"t\") [m](map.png)",
       R"(Bob.md:"unsupported" Bob.md:"unsupported" map.png:"missing")"},
      {"Home.md", "[[" + std::string(300, 'z') + "]] [d](DATA:image/png;base64,AAAA)",
       "[[" + std::string(300, 'z') + "]] [d](DATA:image/png;base64,AAAA)",
       "data:\u2026:\"unsupported\" " + std::string(240, 'z') + "\u2026:\"missing\""},
      // A star or underscore that opens no emphasis is text, and references are decoded.
      {"Home.md", "[my_friend](Bob.md) [2 * 3](Bob.md) [A &amp; B](Bob.md) [a\nb](Bob.md)",
       "[[" + bob + "|my_friend]] [[" + bob + "|2 * 3]] [[" + bob + "|A & B]] [a\nb](Bob.md)",
       R"(Bob.md:"unsupported")"},
  };
  expect_link_cases(index, cases);
}

TEST(VaultLinks, ANoteWhosePropertiesNeverCloseIsLeftAsWritten) {
  const auto index = build_note_link_index({"Bob.md"}, NoteSourceKind::Vault);
  const std::string text = "---\ntitle: x\n[[Bob]] [Bob](Bob.md) ![p](p.png)\n";
  std::map<std::string, std::string> assets;
  VaultImportReport report;
  EXPECT_EQ(convert_note_images("Home.md", text, {{"p.png", "p"}}, assets, report, NoteSourceKind::Vault),
            text);
  EXPECT_EQ(*convert_note_links("Home.md", text, index, report), text);
  EXPECT_TRUE(assets.empty());
  EXPECT_EQ(report, VaultImportReport{});
}

TEST(VaultLinks, TheLinkIndexMarksNamesTwoNotesClaim) {
  const auto index = build_note_link_index({"A.md", "sub/A.md"}, NoteSourceKind::Vault);
  EXPECT_FALSE(index.by_name.at("A.md"));
  EXPECT_FALSE(index.by_name.at("A"));
  for (const char* key : {"A", "A.md", "sub/A", "sub/A.md"}) EXPECT_TRUE(index.by_path.at(key)) << key;
}

TEST(VaultLinks, TheTenThousandAndFirstLinkOfAnImportFails) {
  const auto index = build_note_link_index({"a.md"}, NoteSourceKind::Vault);
  VaultImportReport report;
  std::string links;
  for (int i = 0; i < 6'000; ++i) links += "[[a]]";
  ASSERT_TRUE(convert_note_links("b.md", links, index, report));
  links.clear();
  for (int i = 0; i < 4'000; ++i) links += "[[none]]";
  ASSERT_TRUE(convert_note_links("c.md", links, index, report));
  EXPECT_EQ(convert_note_links("d.md", "[[a]]", index, report).error(),
            "Obsidian vault exceeds 10,000 note links. Import a smaller export copy.");
}

TEST(NotionLinks, PagesLinkByRelativePathAndWikiBracketsAreEscapedOutsideCode) {
  const std::string id = "0F3A9C2B4D5E6F708192A3B4C5D6E7F8";
  EXPECT_EQ(notion_id_from_path("Places/Harbor " + id + ".md"),
            std::optional<std::string>("0f3a9c2b4d5e6f708192a3b4c5d6e7f8"));
  for (const std::string& path :
       {std::string("Harbor.md"), "Harbor " + id.substr(1) + ".md", "Harbor " + id.substr(1) + "g.csv"})
    EXPECT_FALSE(notion_id_from_path(path)) << path;
  EXPECT_EQ(notion_entry_id("Mill.md"), "notion-path-" + content_hash_hex("Mill.md"));
  EXPECT_EQ(strip_notion_extension("Ships.CSV"), "Ships");
  EXPECT_EQ(resolve_notion_relative_path("Places/Mill.md", "../Harbor.md"),
            std::optional<std::string>("Harbor.md"));
  for (const char* target : {"../../Harbor.md", "/Harbor.md", "a//b.md", "a#b.md", ""})
    EXPECT_FALSE(resolve_notion_relative_path("Places/Mill.md", target)) << target;

  const std::string page = "Harbor " + id + ".md";
  const auto index = build_note_link_index({page, "Places/Mill.md"}, NoteSourceKind::NotionExport);
  VaultImportReport report;
  auto converted =
      convert_note_links("Places/Mill.md",
                         "see [[x]] and \\[[y]] `[[z]]`\n```\n[[w]]\n```\n[By the harbor](../Harbor%20" + id +
                             ".md) [gone](None.md)\n",
                         index, report);
  ASSERT_TRUE(converted) << converted.error();
  EXPECT_EQ(*converted,
            "see \\[[x]] and \\[[y]] "
            "`[[z]]`\n```\n[[w]]\n```\n[[notion-page-0f3a9c2b4d5e6f708192a3b4c5d6e7f8|By the "
            "harbor]] [gone](None.md)\n");
  EXPECT_EQ(unresolved_of(report), R"(None.md:"missing")");
  // A fence inside a quote is code too: its brackets stay as written.
  const std::string quoted_fence = "> ```\n> [[w]]\n> ```\n> see [[v]]\n";
  EXPECT_EQ(*convert_note_links("Places/Mill.md", quoted_fence, index, report),
            "> ```\n> [[w]]\n> ```\n> see \\[[v]]\n");
}

// Code and display math that open on a list item's own line are code and math too: nothing in
// them is rewritten, for either source.
TEST(NoteLinks, CodeAndMathOpenedOnAListItemsLineStayAsWritten) {
  const std::string kept[] = {
      "- ```\n  [[Bob]] [Bob](Bob.md)\n  ```\n",
      "1. ~~~\n   [[Bob]]\n   ~~~\n",
      "> - ```\n>   [[Bob]]\n>   ```\n",
      "* $$\n  [Bob](Bob.md)\n  $$\n",
  };
  for (const NoteSourceKind kind : {NoteSourceKind::Vault, NoteSourceKind::NotionExport}) {
    const auto index = build_note_link_index({"Bob.md", "n.md"}, kind);
    for (const auto& text : kept) {
      VaultImportReport report;
      auto converted = convert_note_links("n.md", text, index, report);
      ASSERT_TRUE(converted) << converted.error();
      EXPECT_EQ(*converted, text) << text;
      EXPECT_EQ(report.converted_links, 0u) << text;
    }
  }
  // A list item's own text still links.
  const auto index = build_note_link_index({"Bob.md", "n.md"}, NoteSourceKind::Vault);
  VaultImportReport report;
  EXPECT_EQ(*convert_note_links("n.md", "- see [[Bob]]\n", index, report),
            "- see [[" + obsidian_entry_id("Bob.md") + "|Bob]]\n");
}

// Code and HTML stand where CommonMark puts them: a fence in a list item's indented content, a
// fence ended by the quote or item that holds it, a quote marker inside a fence, indented code in
// an item, HTML blocks by their kind. In a Notion page brackets outside fenced code are escaped;
// a vault link outside code and HTML is converted.
TEST(NoteLinks, CodeBlocksEndAndBeginWithTheirContainers) {
  const struct {
    const char* text;
    const char* notion;
  } pages[] = {
      {"- a\n\n    ```\n    [[x]]\n    ```\n", "- a\n\n    ```\n    [[x]]\n    ```\n"},
      {"- a\n  - b\n\n      ~~~\n      [[x]]\n      ~~~\n",
       "- a\n  - b\n\n      ~~~\n      [[x]]\n      ~~~\n"},
      {"> ```\n> [[x]]\nsee [[y]]\n", "> ```\n> [[x]]\nsee \\[[y]]\n"},
      {"- ```\n  [[x]]\nsee [[y]]\n", "- ```\n  [[x]]\nsee \\[[y]]\n"},
      {"```\n> ```\n[[x]]\n```\n", "```\n> ```\n[[x]]\n```\n"},
      {"    [[x]]\n", "    \\[[x]]\n"},
      {"- a\n\n      [[x]]\n", "- a\n\n      \\[[x]]\n"},
  };
  const auto pages_index = build_note_link_index({"Bob.md", "n.md"}, NoteSourceKind::NotionExport);
  for (const auto& c : pages) {
    VaultImportReport report;
    auto converted = convert_note_links("n.md", c.text, pages_index, report);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(*converted, c.notion) << c.text;
  }

  const std::string bob = "[[" + obsidian_entry_id("Bob.md") + "|Bob]]";
  const struct {
    const char* text;
    std::string vault;
  } notes[] = {
      {"- a\n\n    [Bob](Bob.md)\n", "- a\n\n    " + bob + "\n"},
      {"- a\n\n      [Bob](Bob.md)\n", "- a\n\n      [Bob](Bob.md)\n"},
      {"> - a\n>\n>       [[Bob]]\n", "> - a\n>\n>       [[Bob]]\n"},
      {"> ```\n> [[Bob]]\n[[Bob]]\n", "> ```\n> [[Bob]]\n" + bob + "\n"},
      // HTML blocks start and end as CommonMark's seven kinds do.
      {"<span>see [[Bob]]</span>\n", "<span>see " + bob + "</span>\n"},
      {"<!--\n\n[[Bob]]\n-->\n[[Bob]]\n", "<!--\n\n[[Bob]]\n-->\n" + bob + "\n"},
      {"text\n<!-- [[Bob]] -->\n\n[[Bob]]\n", "text\n<!-- [[Bob]] -->\n\n" + bob + "\n"},
      {"<div>\n[[Bob]]\n\n[[Bob]]\n", "<div>\n[[Bob]]\n\n" + bob + "\n"},
      {"<a href=\"x\">\n[[Bob]]\n", "<a href=\"x\">\n[[Bob]]\n"},
  };
  const auto notes_index = build_note_link_index({"Bob.md", "n.md"}, NoteSourceKind::Vault);
  for (const auto& c : notes) {
    VaultImportReport report;
    auto converted = convert_note_links("n.md", c.text, notes_index, report);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(*converted, c.vault) << c.text;
  }
}

// Which links lie inside code, math or HTML, as CommonMark nests its containers (the rows without
// math as cmark-gfm reads them): a quote opened in a list item holds code and HTML of its own;
// HTML blocks end with the quote or item that holds them and begin after a list marker; a tab
// after ">" or a list marker counts to its tab stop; five
// columns after a marker begin indented code; display math is inline, so it ends with its
// paragraph, which a blank line, a quote or a list item ends, and "$$" with no closing "$$" is
// no math.
TEST(NoteLinks, LinksInCodeMathAndHtmlWithinQuotesAndListItems) {
  const struct {
    const char* text;
    std::size_t converted;
  } rows[] = {
      {"> <div>\n[Bob](Bob.md)\n", 1},
      {"> <div>\n>\n> [Bob](Bob.md)\n", 1},
      {"> <!--\n[Bob](Bob.md)\n", 1},
      {"> <div>\n- [Bob](Bob.md)\n", 1},
      {"- <div>\n  [Bob](Bob.md)\n", 0},
      {"- > ```\n  > [Bob](Bob.md)\n", 0},
      {"- > ```\n  > x\n  > ```\n  > [Bob](Bob.md)\n", 1},
      {"- > <div>\n  > [Bob](Bob.md)\n", 0},
      {"- >     [Bob](Bob.md)\n", 0},
      {"- a\n\n    > ```\n    > [Bob](Bob.md)\n", 0},
      {"> - > ```\n>   > [Bob](Bob.md)\n", 0},
      {">\t  [Bob](Bob.md)\n", 0},
      {">  \t[Bob](Bob.md)\n", 1},
      {"*\t\tcode [Bob](Bob.md)\n", 0},
      {"-\t\t[Bob](Bob.md)\n", 0},
      {"-     [Bob](Bob.md)\n", 0},
      {"- a\n-     [Bob](Bob.md)\n", 0},
      {"1.      [Bob](Bob.md)\n", 0},
      {"`a\n> [Bob](Bob.md)`\n", 1},
      {"$$\n[Bob](Bob.md)\n$$\n", 0},
      {"$$\n[Bob](Bob.md)\n", 1},
      {"$$\n[Bob](Bob.md)\n\n[Bob](Bob.md)\n$$\n", 2},
      {"> $$\n[Bob](Bob.md)\n", 1},
      {"> a $$\n> [Bob](Bob.md)\n> $$\n", 0},
      {"$$\n> [Bob](Bob.md)\n$$\n", 1},
      {"- $$\n  [Bob](Bob.md)\n- [Bob](Bob.md) $$\n", 2},
  };
  const auto index = build_note_link_index({"Bob.md", "n.md"}, NoteSourceKind::Vault);
  const std::string bob = "[[" + obsidian_entry_id("Bob.md") + "|Bob]]";
  for (const auto& row : rows) {
    VaultImportReport report;
    auto converted = convert_note_links("n.md", row.text, index, report);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(report.converted_links, row.converted) << row.text;
    std::string expected = row.text;
    if (row.converted > 0)
      for (std::size_t at = expected.find("[Bob](Bob.md)"); at != std::string::npos;
           at = expected.find("[Bob](Bob.md)", at + bob.size()))
        expected.replace(at, 13, bob);
    EXPECT_EQ(*converted, expected) << row.text;
  }
}

// Where paragraphs, code and raw HTML begin and end, as cmark-gfm reads each row: a thematic
// break or a heading's underline ends a paragraph ("#tag" does not), an empty list item holds
// nothing yet, definitions read like the paragraph they stand in, a line indented four columns
// opens nothing, an HTML block may begin outside a quote's paragraph, and raw HTML is only
// well-formed tags, instructions up to "?>" and the rest.
TEST(NoteLinks, BreaksHeadingsDefinitionsAndRawHtmlAsCommonMarkReadsThem) {
  const struct {
    const char* text;
    std::size_t links;
    std::size_t pictures;
  } rows[] = {
      {"***\n\t<div>[Bob](Bob.md)\n", 0, 0},
      {"* * *\n    [Bob](Bob.md)\n", 0, 0},
      {"a\n---\n    [Bob](Bob.md)\n", 0, 0},
      {"a\n===\n    [Bob](Bob.md)\n", 0, 0},
      {"#tag\n    [Bob](Bob.md)\n", 1, 0},
      {"- \n       [Bob](Bob.md)\n", 0, 0},
      {"[Bob]: Bob.md\n    [Bob](Bob.md)\n", 1, 0},
      {"> a\n    ``` [Bob](Bob.md)\n", 1, 0},
      {"> a\n<del>\n[Bob](Bob.md)\n", 0, 0},
      {"[Bob]: Bob.md\n<del>\n[Bob](Bob.md)\n", 1, 0},
      {"* [Bob]: Bob.md\n[Bob]: Bob.md\n", 0, 0},
      {"[Bob]: Bob.md [Bob](Bob.md)\n", 1, 0},
      {"> [Bob]:\n>       [Bob](Bob.md)\n", 0, 0},
      {"[Bob]: Bob.md \"t\"\n2)     [Bob](Bob.md)\n", 1, 0},
      {"a <?x [Bob](Bob.md) <del>\n", 1, 0},
      {"a <span [Bob](Bob.md)>\n", 1, 0},
      {"a <a href=\"x>[Bob](Bob.md)\">\n", 0, 0},
      {"</pre>\n[Bob](Bob.md)\n", 0, 0},
      {"<pre/>\n[Bob](Bob.md)\n", 0, 0},
      {">\n    ![m](map.png)\n", 0, 0},
      {"> ![m](map.png)\n    ![m](map.png)\n", 0, 2},
  };
  const auto index = build_note_link_index({"Bob.md", "n.md"}, NoteSourceKind::Vault);
  const std::map<std::string, std::string> files = {{"map.png", kPng}, {"n.md", ""}};
  for (const auto& row : rows) {
    VaultImportReport report;
    auto converted = convert_note_links("n.md", row.text, index, report);
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ(report.converted_links, row.links) << row.text;
    EXPECT_TRUE(report.unresolved_links.empty()) << row.text;
    std::map<std::string, std::string> assets;
    const std::string pictured =
        convert_note_images("n.md", row.text, files, assets, report, NoteSourceKind::Vault);
    std::size_t pictures = 0;
    for (std::size_t at = pictured.find("(<obsidian-"); at != std::string::npos;
         at = pictured.find("(<obsidian-", at + 1))
      ++pictures;
    EXPECT_EQ(pictures, row.pictures) << row.text;
  }
}

// Code spans, raw HTML and autolinks are read before brackets, as cmark-gfm and md4c read them:
// a bracket inside them neither closes nor opens a link, and an autolink is a link of its own.
// A definition goes on with the next line whatever its indentation.
TEST(NoteLinks, AutolinksAndBracketsInsideCodeOrHtmlAsCommonMarkReadsThem) {
  const auto index = build_note_link_index({"Bob.md", "Other.md"}, NoteSourceKind::Vault);
  const LinkCase cases[] = {
      {"n.md", "[a `[b](Other.md)` d](Bob.md)\n", "[a `[b](Other.md)` d](Bob.md)\n",
       R"(Bob.md:"unsupported")"},
      {"n.md", "[a <b t=\"]\">](Bob.md)\n", "[a <b t=\"]\">](Bob.md)\n", R"(Bob.md:"unsupported")"},
      {"n.md", "[b <!-- [z](Other.md) --> ](Bob.md)\n", "[b <!-- [z](Other.md) --> ](Bob.md)\n",
       R"(Bob.md:"unsupported")"},
      {"n.md", "<obsidian://open?vault=x> <https://e.com/[[Bob]]> <ann@e.com> <a:b> %% <ftp://x> %%\n",
       "<obsidian://open?vault=x> <https://e.com/[[Bob]]> <ann@e.com> <a:b> %% <ftp://x> %%\n",
       R"(obsidian://open?vault=x:"unsupported")"},
      {"n.md", "[Bob]: Bob.md\n    [Bob]: Other.md\n\t[Other]: Other.md\n",
       "[Bob]: Bob.md\n    [Bob]: Other.md\n\t[Other]: Other.md\n", ""},
  };
  expect_link_cases(index, cases);
}

// Link reference definitions as cmark-gfm and md4c read them: a title or a label may reach over
// lines (a label read without the quote markers of its lines), a label keeps its escaped
// brackets and holds at most 999 characters, and an empty item of the same list ends the
// paragraph a bare label stands in. What a definition holds stays as written; a reference to it
// links. A title in parentheses holds no "(", and an item begins with at most one blank line
// (what follows is code, as cmark-gfm reads it).
TEST(NoteLinks, DefinitionsOverLinesAndEscapedLabelsAsCommonMarkReadsThem) {
  const auto index = build_note_link_index({"Bob.md", "Other.md"}, NoteSourceKind::Vault);
  const std::string long_label(1000, 'a');
  const LinkCase cases[] = {
      {"n.md", "[r]: /u 'see [Bob](Bob.md)\nmore'\n", "[r]: /u 'see [Bob](Bob.md)\nmore'\n", ""},
      {"n.md", "[r]: /u\n'see [[Bob]]\n[Bob](Bob.md)'\n", "[r]: /u\n'see [[Bob]]\n[Bob](Bob.md)'\n", ""},
      // Text after the title on its line: no definition, a paragraph.
      {"n.md", "[r]: /u 'see [Bob](Bob.md)\nmore' x\n", "[r]: /u 'see " + bob_link("Bob") + "\nmore' x\n",
       ""},
      {"n.md", "[Bob\nx]: Bob.md\n\n[Bob x]\n", "[Bob\nx]: Bob.md\n\n" + bob_link("Bob x") + "\n", ""},
      {"n.md", "[Bob\nx]: Other.md '[[Bob]]'\n", "[Bob\nx]: Other.md '[[Bob]]'\n", ""},
      {"n.md", "> [Ann][Bob\n> x]\n\n[Bob x]: Bob.md\n", "> " + bob_link("Ann") + "\n\n[Bob x]: Bob.md\n",
       ""},
      {"n.md", "[Bob\\]]: Bob.md\n\n[Ann][Bob\\]] [Bob\\]][]\n",
       "[Bob\\]]: Bob.md\n\n" + bob_link("Ann") + " [Bob\\]][]\n", R"(Bob.md:"unsupported")"},
      {"n.md", "[" + long_label + "]: Bob.md\n\n[" + long_label + "]\n",
       "[" + long_label + "]: Bob.md\n\n[" + long_label + "]\n", ""},
      {"n.md", "- [Bob]:\n- \n\n[Bob]\n", "- [Bob]:\n- \n\n[Bob]\n", ""},
      {"n.md", "1. [Bob]:\n2.\n\n[Bob]\n", "1. [Bob]:\n2.\n\n[Bob]\n", ""},
      {"n.md", "- [Bob]:\n  Bob.md\n\n[Bob]\n", "- [Bob]:\n  Bob.md\n\n" + bob_link("Bob") + "\n", ""},
      {"n.md", "[x](Other.md ([Bob](Bob.md)))\n", "[x](Other.md (" + bob_link("Bob") + "))\n", ""},
      {"n.md", "- \n\n    [Bob](Bob.md)\n", "- \n\n    [Bob](Bob.md)\n", ""},
  };
  expect_link_cases(index, cases);
}

// A reference takes its definition's title, as cmark-gfm and md4c read it, in all three forms
// and wherever the title stands: such a link is not plain and stays as written, while an empty
// title is none. A picture keeps its definition's title in the picture pass.
TEST(NoteLinks, AReferenceWhoseDefinitionHasATitleIsReportedAsWritten) {
  const auto index = build_note_link_index({"Bob.md", "n.md"}, NoteSourceKind::Vault);
  const LinkCase cases[] = {
      {"n.md", "[Ann][r]\n\n[r]: Bob.md \"t\"\n", "[Ann][r]\n\n[r]: Bob.md \"t\"\n",
       R"(Bob.md:"unsupported")"},
      {"n.md", "[r][]\n\n[r]: Bob.md 't'\n", "[r][]\n\n[r]: Bob.md 't'\n", R"(Bob.md:"unsupported")"},
      {"n.md", "[r]\n\n[r]: Bob.md (t)\n", "[r]\n\n[r]: Bob.md (t)\n", R"(Bob.md:"unsupported")"},
      {"n.md", "[Ann][r]\n\n[r]: Bob.md\n  \"t\"\n", "[Ann][r]\n\n[r]: Bob.md\n  \"t\"\n",
       R"(Bob.md:"unsupported")"},
      {"n.md", "[Ann][r]\n\n[r]: Bob.md \"\"\n", bob_link("Ann") + "\n\n[r]: Bob.md \"\"\n", ""},
      {"n.md", "[r]\n\n[r]: Bob.md\n", bob_link("r") + "\n\n[r]: Bob.md\n", ""},
      {"n.md", "[x][w]\n\n[w]: https://e.org \"t\"\n", "[x][w]\n\n[w]: https://e.org \"t\"\n", ""},
      {"n.md", "![m][p] ![p][] ![p]\n\n[p]: map.png \"t\"\n", "![m][p] ![p][] ![p]\n\n[p]: map.png \"t\"\n",
       ""},
  };
  expect_link_cases(index, cases);

  const std::string map = "![m](<obsidian-" + content_hash_hex("map.png") + ".png> \"t\")";
  std::map<std::string, std::string> assets;
  VaultImportReport report;
  EXPECT_EQ(convert_note_images("n.md", "![m][p] ![m][] ![m]\n\n[m]: map.png \"t\"\n[p]: map.png \"t\"\n",
                                {{"map.png", kPng}, {"n.md", ""}}, assets, report, NoteSourceKind::Vault),
            map + " " + map + " " + map + "\n\n[m]: map.png \"t\"\n[p]: map.png \"t\"\n");
  EXPECT_TRUE(report.unresolved_images.empty());
}

TEST(VaultImages, PicturesOfVaultFilesBecomeWorldPicturesAndTheRestIsReportedByNote) {
  const std::map<std::string, std::string> files = {
      {"World/Intro.md", ""}, {"World/maps/big map.PNG", "big"}, {"map.png", "m"}, {"notes.txt", "t"}};
  const std::string big = "obsidian-" + content_hash_hex("World/maps/big map.PNG") + ".png";
  const std::string map = "obsidian-" + content_hash_hex("map.png") + ".png";
  std::map<std::string, std::string> assets;
  VaultImportReport report;
  const std::string text =
      "---\ncover: ![c](map.png)\n---\n![A *map*](maps/big%20map.PNG) ![x](map.png \"a \\\"b\\\" & c\")\n"
      "![gone](none.png) ![t](notes.txt)\n";
  EXPECT_EQ(convert_note_images("World/Intro.md", text, files, assets, report, NoteSourceKind::Vault),
            "---\ncover: ![c](map.png)\n---\n![A map](<" + big + ">) ![x](<" + map +
                "> \"a &quot;b&quot; &amp; c\")\n![gone](none.png) ![t](notes.txt)\n");
  EXPECT_EQ(assets, (std::map<std::string, std::string>{{"world/" + big, "big"}, {"world/" + map, "m"}}));
  EXPECT_EQ(report.unresolved_images, std::vector<std::string>{"World/Intro.md"});

  // An embed is never converted, even in code; two candidates leave the picture as written.
  VaultImportReport embeds;
  const std::map<std::string, std::string> both = {{"a/p.png", "1"}, {"p.png", "2"}, {"a/n.md", ""}};
  EXPECT_EQ(
      convert_note_images("a/n.md", "`![[p.png]]` ![p](p.png)", both, assets, embeds, NoteSourceKind::Vault),
      "`![[p.png]]` ![p](p.png)");
  EXPECT_EQ(embeds.unresolved_images, std::vector<std::string>{"a/n.md"});

  // A bare name finds the one file of exactly that name in any folder: letter case and a further
  // extension make other names.
  const std::map<std::string, std::string> named = {
      {"n.md", ""}, {"art/deep/Crest.png", "c"}, {"art/crest.png", "l"}, {"Crest.png.png", "e"}};
  const std::string crest = "obsidian-" + content_hash_hex("art/deep/Crest.png") + ".png";
  VaultImportReport by_name;
  EXPECT_EQ(convert_note_images("n.md", "![c](Crest.png)", named, assets, by_name, NoteSourceKind::Vault),
            "![c](<" + crest + ">)");
  EXPECT_TRUE(by_name.unresolved_images.empty());

  // A picture inside another's description is a picture too: it is converted where the outer
  // one is not, and reported where it cannot be.
  const std::map<std::string, std::string> nested = {{"n.md", ""}, {"in.png", "i"}};
  const std::string in = "obsidian-" + content_hash_hex("in.png") + ".png";
  std::map<std::string, std::string> nested_assets;
  VaultImportReport inner;
  EXPECT_EQ(convert_note_images("n.md", "![a ![b](in.png) c](gone.png)", nested, nested_assets, inner,
                                NoteSourceKind::Vault),
            "![a ![b](<" + in + ">) c](gone.png)");
  EXPECT_EQ(nested_assets.count("world/" + in), 1u);
  VaultImportReport outer;
  EXPECT_EQ(convert_note_images("n.md", "![a ![b](gone.png)](in.png)", nested, nested_assets, outer,
                                NoteSourceKind::Vault),
            "![a b](<" + in + ">)");
  EXPECT_EQ(outer.unresolved_images, std::vector<std::string>{"n.md"});
}

TEST(NoteImages, APicturesTextKeepsItsWordsAndCodeAndDropsHtmlForEitherSource) {
  // The text as CommonMark reads it: a lone star is no emphasis, and every entity is decoded.
  const std::pair<std::string, std::string> cases[] = {
      {"![a <b>x</b> `*k*` &amp;\ny](p.png)", "a x \\*k\\* \\& y"},
      {"![2 * 3 &eacute; &#65; \\[z\\]](p.png)", "2 \\* 3 \u00e9 A \\[z\\]"},
      // A line break is one blank; a line feed a reference gives is the text's own.
      {"![a&#10;b\\\nc](p.png)", "a\nb c"},
  };
  // References in the destination and title are read too: the title is escaped once.
  const std::pair<std::string, std::string> targets[] = {
      {"![t](p&#46;png \"a &amp; b\")", " \"a &amp; b\""},
      {"![t](p.png \"&notaname; \\&amp;\")", " \"&amp;notaname; &amp;amp;\""},
  };
  for (const auto& [text, title] : targets) {
    std::map<std::string, std::string> assets;
    VaultImportReport report;
    EXPECT_EQ(convert_note_images("n.md", text, {{"p.png", "p"}}, assets, report, NoteSourceKind::Vault),
              "![t](<obsidian-" + content_hash_hex("p.png") + ".png>" + title + ")")
        << text;
  }
  // A reference picture reads its definition's destination the same way.
  // Its label matches after Unicode case folding.
  for (const std::string definition :
       {"[r]: p&#46;png", "[r]: <p\\.png>", "[r]: p\\.png", "[\u00c4\u1e9e]: p.png", "[r]:\n  p.png"}) {
    std::map<std::string, std::string> assets;
    VaultImportReport report;
    const std::string label = definition.starts_with("[r]") ? "r" : "\u00e4ss";
    EXPECT_EQ(convert_note_images("n.md", "![t][" + label + "]\n\n" + definition, {{"p.png", "p"}}, assets,
                                  report, NoteSourceKind::Vault),
              "![t](<obsidian-" + content_hash_hex("p.png") + ".png>)\n\n" + definition)
        << definition;
    EXPECT_TRUE(report.unresolved_images.empty()) << definition;
  }
  {
    // A title on the line after the destination is the picture's title.
    std::map<std::string, std::string> assets;
    VaultImportReport report;
    EXPECT_EQ(convert_note_images("n.md", "![t][r]\n\n[r]: p.png\n  \"a b\"", {{"p.png", "p"}}, assets,
                                  report, NoteSourceKind::Vault),
              "![t](<obsidian-" + content_hash_hex("p.png") + ".png> \"a b\")\n\n[r]: p.png\n  \"a b\"");
  }
  for (const auto& [text, alt] : cases) {
    for (const auto kind : {NoteSourceKind::Vault, NoteSourceKind::NotionExport}) {
      std::map<std::string, std::string> assets;
      VaultImportReport report;
      const std::string name = std::string(kind == NoteSourceKind::Vault ? "obsidian-" : "notion-") +
                               content_hash_hex("p.png") + ".png";
      EXPECT_EQ(convert_note_images("n.md", text, {{"p.png", "p"}}, assets, report, kind),
                "![" + alt + "](<" + name + ">)")
          << text;
      EXPECT_TRUE(report.unresolved_images.empty());
    }
  }
}

class VaultImportTest : public commands::testing::WorldCommandTest {};

TEST_F(VaultImportTest, ASmallVaultMapsEveryNoteWithItsReportAssetsAndFolders) {
  const fs::path vault = root() / "Lore";
  fs::create_directories(vault / "People" / "Crew");
  fs::create_directories(vault / ".obsidian");
  write_text(vault / ".obsidian" / "app.json", "{}");
  write_text(vault / ".DS_Store", "x");
  write_text(vault / "map.png", kPng);
  write_text(vault / "People" / "Ann.md",
             "---\naliases: [Annie]\ntags: crew\nstatus: alive\n---\n# Ann\nSails to [[places|the harbour]] "
             "with [[Crew/Bo]].\n![Map](../map.png) ![Chart](chart.png)\n");
  write_text(vault / "People" / "Crew" / "Bo.md",
             "---\ntags: [1]\nrank: a\nrank: b\n---\nBo, of [[Nowhere]].\n");
  write_text(vault / "places.md", "---\n- not a mapping\n---\nHome of [[Ann]] ![shore](map.png).\n");
  write_text(vault / "notes.txt", "plain");

  auto mapping = read_obsidian_vault(vault);
  ASSERT_TRUE(mapping) << mapping.error();
  EXPECT_EQ(json::write_pretty(mapping->report), R"({
  "notes": [
    "People/Ann.md",
    "People/Crew/Bo.md",
    "places.md"
  ],
  "excluded": [
    ".DS_Store",
    ".obsidian"
  ],
  "unresolvedImages": [
    "People/Ann.md"
  ],
  "convertedLinks": 3,
  "properties": [
    {
      "note": "People/Ann.md",
      "field": "aliases",
      "action": "aliases",
      "values": [
        "Annie"
      ]
    },
    {
      "note": "People/Ann.md",
      "field": "tags",
      "action": "tags",
      "values": [
        "crew"
      ]
    },
    {
      "note": "People/Ann.md",
      "field": "status",
      "action": "retained",
      "values": []
    },
    {
      "note": "People/Crew/Bo.md",
      "field": "tags",
      "action": "retained",
      "values": []
    },
    {
      "note": "People/Crew/Bo.md",
      "field": "rank",
      "action": "duplicate",
      "values": []
    },
    {
      "note": "People/Crew/Bo.md",
      "field": "rank",
      "action": "duplicate",
      "values": []
    },
    {
      "note": "places.md",
      "field": "",
      "action": "invalid",
      "values": []
    }
  ],
  "unresolvedLinks": [
    {
      "note": "People/Crew/Bo.md",
      "target": "Nowhere",
      "reason": "missing"
    }
  ]
})");
  EXPECT_EQ(mapping->folders,
            (std::vector<std::string>{"world", "world/obsidian-source", "world/obsidian-source/People",
                                      "world/obsidian-source/People/Crew"}));
  const std::string picture = "world/obsidian-" + content_hash_hex("map.png") + ".png";
  std::vector<std::string> keys;
  for (const auto& [key, bytes] : mapping->assets) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      picture, "world/obsidian-source/People/Ann.md",
                      "world/obsidian-source/People/Crew/Bo.md", "world/obsidian-source/map.png",
                      "world/obsidian-source/notes.txt", "world/obsidian-source/places.md"}));
  EXPECT_EQ(mapping->assets.at(picture), kPng);
  EXPECT_EQ(mapping->assets.at("world/obsidian-source/People/Ann.md"),
            read_text(vault / "People" / "Ann.md"));

  auto world = json::parse(mapping->world_json);
  ASSERT_TRUE(world) << world.error();
  EXPECT_EQ((*world)["id"].as_string(), "obsidian-" + content_hash_hex(vault.string()));
  EXPECT_EQ((*world)["name"].as_string(), "Lore");
  EXPECT_EQ((*world)["schemaVersion"].as_uint(), 37u);
  EXPECT_EQ((*world)["createdAt"].as_string(), "");
  const auto& entities = (*world)["entities"].as_array();
  ASSERT_EQ(entities.size(), 3u);
  const std::string ann_id = obsidian_entry_id("People/Ann.md");
  std::vector<std::string> written;
  for (const auto& member : entities[0].as_object().raw_members()) written.push_back(member.first);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"aliases", "body", "id", "kind", "name", "tags"}));
  EXPECT_EQ(entities[0]["id"].as_string(), ann_id);
  EXPECT_EQ(entities[0]["kind"].as_string(), "lore");
  EXPECT_EQ(entities[0]["name"].as_string(), "People/Ann");
  EXPECT_EQ(json::write_compact(entities[0]["aliases"]), R"(["Annie"])");
  EXPECT_EQ(json::write_compact(entities[0]["tags"]), R"(["crew"])");
  EXPECT_EQ(entities[0]["body"].as_string(),
            "---\naliases: [Annie]\ntags: crew\nstatus: alive\n---\n# Ann\nSails to [[" +
                obsidian_entry_id("places.md") + "|the harbour]] with [[" +
                obsidian_entry_id("People/Crew/Bo.md") +
                "|Crew/Bo]].\n![Map](../map.png) ![Chart](chart.png)\n");
  EXPECT_EQ(entities[1]["name"].as_string(), "People/Crew/Bo");
  EXPECT_EQ(entities[2]["body"].as_string(), "---\n- not a mapping\n---\nHome of [[" + ann_id +
                                                 "|Ann]] ![shore](<" + picture.substr(6) + ">).\n");

  // Python reads the World's text as JSON written with two blanks of indentation.
  write_text(root() / "mapped.json", mapping->world_json);
  EXPECT_EQ(test_support::run_python_script(
                std::string(SORVEL_SOURCE_DIR) + "/tests/world/markdown/judge_pretty_json.py",
                (root() / "mapped.json").string()),
            "ok\n");

  // Elsewhere, the vault is another World with the same entry ids.
  fs::rename(vault, root() / "Moved");
  auto moved = read_obsidian_vault(root() / "Moved");
  ASSERT_TRUE(moved);
  auto moved_world = json::parse(moved->world_json);
  EXPECT_NE((*moved_world)["id"], (*world)["id"]);
  EXPECT_EQ((*moved_world)["entities"][0]["id"], entities[0]["id"]);
}

TEST_F(VaultImportTest, EachRefusalAnswersItsSentence) {
  const auto vault = [&](const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path folder = root() / name;
    for (const auto& [path, bytes] : files) {
      fs::create_directories((folder / path).parent_path());
      write_text(folder / path, bytes);
    }
    fs::create_directories(folder);
    return folder;
  };
  EXPECT_EQ(read_obsidian_vault(vault("Text", {{"readme.txt", "x"}})).error(),
            "That folder contains no supported UTF-8 Markdown notes (.md).");
  EXPECT_EQ(read_obsidian_vault(vault("Bytes", {{"a.md", "ok"}, {"b/c.MD", "\xff"}})).error(),
            "Obsidian note is not UTF-8: b/c.MD");
  EXPECT_EQ(
      read_obsidian_vault(vault("Deep", {{"a.md", "---\n" + std::string(131'073, '#') + "\n---\n"}})).error(),
      "Obsidian properties exceed 128 KiB in one note.");
  EXPECT_EQ(read_obsidian_vault(vault("Named", {{"a.md", "x"}}) / ".").error(),
            "Choose a named Obsidian vault folder.");

  // 10,000 review rows in all are accepted; one more fails.
  std::map<std::string, std::string> notes;
  for (int n = 0; n < 10; ++n) {
    std::string text = "---\n";
    for (int k = 0; k < 1'000; ++k) text += "k" + std::to_string(k) + ": v\n";
    notes["n" + std::to_string(n) + ".md"] = text + "---\n";
  }
  EXPECT_TRUE(read_obsidian_vault(vault("Rows", notes)));
  notes["z.md"] = "---\none: more\n---\n";
  EXPECT_EQ(read_obsidian_vault(vault("MoreRows", notes)).error(),
            "Obsidian vault exceeds 10,000 property review rows.");

  // Control characters are written as six-byte escapes: three full notes pass 32 MiB of JSON.
  std::map<std::string, std::string> large;
  for (const char* name : {"a.md", "b.md", "c.md"}) large[name] = std::string(2'097'152, '\x01');
  EXPECT_EQ(read_obsidian_vault(vault("Large", large)).error(),
            "Mapped Obsidian World exceeds 32 MiB. Import a smaller vault copy.");
}

}  // namespace
}  // namespace sorvel::persistence
