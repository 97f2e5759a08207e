// The author's texts as literal Markdown, the image links of a portable World's pages, and the
// readable Markdown view's file names and links.
#include <gtest/gtest.h>

#include "json/record.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/bible_markdown/bible_markdown_text.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"
#include "src/persistence/world/store/world_markdown_view.hpp"

namespace sorvel::persistence {
namespace {

// Pins exact results along the way from stored text to finished page: escaping, image links, file
// names, entry links and whole pages. The early tests feed literal strings to the small text
// functions, and the later ones mostly build a World in memory and look up pages by path in what
// write_world_entity_view returns. A page's name is settled in two steps, a base made from name
// and identifier and then a stem that is unique among the entries, and links are written with that
// stem. A changed slug rule therefore shows in the page tests too. Nothing here touches the disk.
struct TextCase {
  std::string input;
  std::string expected;
};

// Single line breaks of any style become a backslash and a line feed, Markdown's hard break, while
// a blank line still parts paragraphs. A leading byte order mark and outer white space go.
TEST(BibleMarkdownText, BlockTextsReadBackAsThemselves) {
  // List marks are escaped only where they would start a list: "1. Intro" changes, "1.5 pints"
  // does not. Leading spaces and tabs on later lines become character references, because a parser
  // would strip them; the dash after them then no longer starts its line and needs no backslash.
  const std::vector<TextCase> cases = {
      {"Alpha\r\nBeta", "Alpha\\\nBeta"},
      {"Alpha\rBeta", "Alpha\\\nBeta"},
      {"Alpha\n\nBeta", "Alpha\n\nBeta"},
      {"\xEF\xBB\xBF  \n Alpha \n\t\n", "Alpha"},
      {"1. Intro", "1\\. Intro"},
      {"1.5 pints", "1.5 pints"},
      {"7)", "7\\)"},
      {"- dash\n+ plus\n= equals", "\\- dash\\\n\\+ plus\\\n\\= equals"},
      {"x\n  - kept", "x\\\n&#32;&#32;- kept"},
      {"x\n    code\n\tTab", "x\\\n&#32;&#32;&#32;&#32;code\\\n&#9;Tab"},
      {"# *bold* _u_ [l](u) <b> a|b ~s~ `c` \\ & !",
       "\\# \\*bold\\* \\_u\\_ \\[l\\](u) \\<b\\> a\\|b \\~s\\~ \\`c\\` \\\\ \\& \\!"},
      {" \n\t", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(markdown_block_text(c.input), c.expected) << c.input;
}

// A leading dash stays bare here, unlike in block text, so the result suits a place where it does
// not begin a line.
TEST(BibleMarkdownText, InlineTextsStayOneLine) {
  EXPECT_EQ(markdown_inline_text("- One\r\nTwo #1 *x* _y_ [z] |"),
            "- One Two \\#1 \\*x\\* \\_y\\_ \\[z\\] \\|");
  // Each break becomes one space, and the \r\n pair above also gives just one.
  EXPECT_EQ(markdown_inline_text("a\rb\nc"), "a b c");
}

TEST(PortableImageLinks, OnlyPicturesOfTheWorldFolderAreLinked) {
  EXPECT_TRUE(is_safe_asset_name("map one.png"));
  // The bytes C2 85 are U+0085, a control character beyond ASCII, so the check has to look past
  // single low bytes. The last name is 256 bytes long.
  for (const std::string& name :
       std::vector<std::string>{"", " ", ".", "..", "a/b.png", "a:b.png", "a\\b.png", "a\x01.png",
                                std::string("a\xC2\x85.png"), std::string(256, 'a')}) {
    EXPECT_FALSE(is_safe_asset_name(name)) << name;
  }
  // The alt text is escaped with backslashes but the target with percent codes: the space becomes
  // %20 and the parentheses %28 and %29.
  EXPECT_EQ(world_image_markdown("Map (old).png", "The [map]", "../world/"),
            "![The \\[map\\]](<../world/Map%20%28old%29.png>)");
  // A name that fails the check gives a sentence instead of an image, with its punctuation escaped
  // so that the address stays plain text.
  EXPECT_EQ(world_image_markdown("https://x.org/a.png", "A", "world/"),
            "Image reference retained in world.json: https\\:\\/\\/x\\.org\\/a\\.png");
}

TEST(PortableImageLinks, ImagesInTextArePointedUnderThePrefix) {
  // The title is always written back in double quotes, so quotes and ampersands inside it turn
  // into character references.
  EXPECT_EQ(rewrite_markdown_image_links("See ![A *b*](map.png \"T & \\\"q\\\"\") here", "../world/"),
            "See ![A b](<../world/map.png> \"T &amp; &quot;q&quot;\") here");
  EXPECT_EQ(rewrite_markdown_image_links("![x](<my map.png>)", "world/"), "![x](<world/my%20map.png>)");
  // Addresses, paths and code are left alone.
  for (const std::string& kept :
       std::vector<std::string>{"![x](https://a.org/p.png)", "![x](../p.png)", "`![x](p.png)`",
                                "```\n![x](p.png)\n```\n", "![x] (p.png)", "\\![x](p.png)"}) {
    EXPECT_EQ(rewrite_markdown_image_links(kept, "world/"), kept);
  }
}

// The image's words lose their markup (emphasis, code, links, nested pictures) and are escaped;
// line breaks in them become line feeds; the target goes under the prefix percent-encoded.
TEST(PortableImageLinks, ImageTextAndTargetsAsRewritten) {
  // Targets are encoded byte by byte, so é gives %C3%A9. A path with a folder and an empty target
  // come back unchanged. A reference image is written out inline, and its definition stays where
  // it was.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"![A map](map.png \"The map\")", "![A map](<media/map.png> \"The map\")"},
      {"![x](m.png 'say \"hi\"')", "![x](<media/m.png> \"say &quot;hi&quot;\")"},
      {"![North-west](<old map.png>)", "![North\\-west](<media/old%20map.png>)"},
      {"![**bold** and _it_ `c*d`](a.png)", "![bold and it c\\*d](<media/a.png>)"},
      {"![a [link](https://x.org) ![inner](i.png)](a.png)", "![a link inner](<media/a.png>)"},
      {"![two\nlines](a.png)", "![two\nlines](<media/a.png>)"},
      {"![snake_case_name](a.png)", "![snake\\_case\\_name](<media/a.png>)"},
      {"![é](é.png)", "![é](<media/%C3%A9.png>)"},
      {"# Heading\n\n[[Wiki]] and <b>html</b> ![x](sub/a.png) ![y]()",
       "# Heading\n\n[[Wiki]] and <b>html</b> ![x](sub/a.png) ![y]()"},
      // As CommonMark reads it: none in indented code or raw HTML, a reference image is one.
      {"Text\n\n    ![x](a.png)\n", "Text\n\n    ![x](a.png)\n"},
      {"<div>\n![x](a.png)\n</div>\n", "<div>\n![x](a.png)\n</div>\n"},
      {"<span title=\"![x](a.png)\">", "<span title=\"![x](a.png)\">"},
      {"See ![x][r].\n\n[r]: a.png\n", "See ![x](<media/a.png>).\n\n[r]: a.png\n"},
      // The alt text as the parser reads it: literal brackets and asterisks stay, references
      // arrive decoded, raw HTML adds nothing, an autolink gives its address.
      {"![Chart [2020]](a.png)", "![Chart \\[2020\\]](<media/a.png>)"},
      {"![5 * 3](a.png)", "![5 \\* 3](<media/a.png>)"},
      {"![A &amp; B &#233;](a.png)", "![A \\& B \xC3\xA9](<media/a.png>)"},
      {"![a <b>bold</b> c](a.png)", "![a bold c](<media/a.png>)"},
      {"![see <https://x.org>](a.png)", "![see https\\:\\/\\/x\\.org](<media/a.png>)"},
      {"![a ![i](i.png) b](a.png) ![c](i.png)", "![a i b](<media/a.png>) ![c](<media/i.png>)"},
      // A picture in a link is no inner link; a link in a link leaves the outer bracket text.
      {"[![in](a.png)](https://x.org)", "[![in](<media/a.png>)](https://x.org)"},
      {"[a [b](c) ![i](a.png)](d)", "[a [b](c) ![i](<media/a.png>)](d)"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rewrite_markdown_image_links(in, "media/"), out) << in;
  EXPECT_EQ(escape_markdown_text("**"), "\\*\\*");
  EXPECT_EQ(escape_markdown_text("Ærø 12\tx"), "Ærø 12\tx");
  // Letters, digits and the marks - . _ ~ pass as they are. The slash is encoded as well, so a
  // name cannot turn into a path.
  EXPECT_EQ(percent_encode_asset_name("A-z.0_~"), "A-z.0_~");
  EXPECT_EQ(percent_encode_asset_name("a+b/c"), "a%2Bb%2Fc");
  // Spaces at the ends are accepted, although a name of nothing but a space is refused above.
  EXPECT_TRUE(is_safe_asset_name("  Karte Ærø .png "));
  EXPECT_FALSE(is_safe_asset_name("a\tb.png"));
}

TEST(WorldMarkdownView, SlugsAndStems) {
  // Each run of spaces and punctuation shrinks to one hyphen, the ends are trimmed, and the
  // identifier follows: "Ærø-Nord" and "e-1".
  EXPECT_EQ(entity_file_name("  Ærø / Nord  ", "e-1"), "Ærø-Nord-e-1");
  // With no usable character left, the name falls back to "unnamed"; an empty identifier becomes
  // "missing-id".
  EXPECT_EQ(entity_file_name("?!", "e-2"), "unnamed-e-2");
  EXPECT_EQ(entity_file_name("Anna", ""), "Anna-missing-id");
  EXPECT_EQ(file_name_slug("--a__b--", "f"), "a-b");

  // The first two entries differ only in case, so their files would be one on a file system that
  // ignores case.
  model::WorldEntity a, b, c;
  a.id = "x";
  a.name = "Anna";
  b.id = "X";
  b.name = "anna";
  c.id = "y";
  c.name = "Bo";
  const std::vector<model::WorldEntity> entities = {a, b, c};
  std::vector<std::string> bases;
  std::map<std::string, std::size_t> counts;
  for (const auto& e : entities) bases.push_back(entity_file_name(e.name, e.id));
  // Counts are keyed by the lower-case base. Anna-x and anna-X share "anna-x" with a count of 2,
  // so both get a hash of their own identifier; Bo is alone and keeps the plain base.
  counts["anna-x"] = 2;
  counts["bo-y"] = 1;
  const auto stems = assign_entity_file_stems(entities, bases, counts);
  EXPECT_EQ(stems[0].second, "Anna-x-" + content_hash_hex("x"));
  EXPECT_EQ(stems[1].second, "anna-X-" + content_hash_hex("X"));
  EXPECT_EQ(stems[2].second, "Bo-y");
}

// Names of any length give pages whose file names fit every common file system, cut between
// characters, and still tell entries apart.
TEST(WorldMarkdownView, LongNamesKeepFileNamesWithinTheLimit) {
  std::string long_name;
  // 200 rounds of three letters make a name of 1,200 bytes.
  for (int i = 0; i < 200; ++i) long_name += "ÆøÅ";  // two bytes each
  model::World world;
  world.name = "W";
  // The third identifier is 300 bytes, so cutting the name alone would not bring that file name
  // within the limit.
  for (const std::string& id : std::vector<std::string>{"first", "second", std::string(300, 'i')}) {
    model::WorldEntity e;
    e.id = id;
    e.name = long_name;
    world.entities.push_back(e);
  }
  auto view = write_world_entity_view(world);
  ASSERT_TRUE(view) << view.error();
  // Three entries and the README. Pages are keyed by path, so two names cut down to the same text
  // could not both be counted.
  EXPECT_EQ(view->size(), 4u);
  for (const auto& [path, text] : *view) {
    // README.md has no slash: rfind gives npos, adding one wraps to zero, and the whole path is
    // taken.
    const std::string file = path.substr(path.rfind('/') + 1);
    EXPECT_LE(file.size(), kEntityFileNameLimit) << file;
    EXPECT_EQ(file.substr(file.size() - 3), ".md");
    // Valid UTF-8: no character cut in two.
    EXPECT_TRUE(entity_json_text(file)) << file;
  }
}

TEST(WorldMarkdownView, LinksToEntriesUseTheirPages) {
  model::WorldEntity abc;
  abc.id = "abc";
  abc.name = "Anna";
  const std::vector<model::WorldEntity> entities = {abc};
  const std::map<std::string, std::string> stems = {{"abc", "Anna-abc"}};
  // Only a closed link with a label and an exactly matching identifier changes. The first bar ends
  // the identifier, so "b|c" stays whole as the label.
  EXPECT_EQ(rewrite_entry_links("Meet [[abc|Anna]], [[abc]], [[ABC|A]], [[zzz|Z]] and [[abc|b|c]] [[abc|",
                                entities, stems, "../world/"),
            "Meet [[Anna-abc|Anna]], [[abc]], [[ABC|A]], [[zzz|Z]] and [[Anna-abc|b|c]] [[abc|");
}

TEST(WorldMarkdownView, PagesCarryFrontMatterParentAndFields) {
  auto world = json::read_record<model::World>(
      std::string(R"({"id":"w","name":" Saga ","createdAt":"2026-01-01T00:00:00Z",
    "updatedAt":"2026-01-01T00:00:00Z","boards":[{"id":"b","name":"North","nodes":[
    {"id":"n1","kind":"note","x":0,"y":0},{"id":"n2","kind":"note","x":0,"y":0},{"id":"n3","kind":"note","x":0,"y":0}],"edges":[]}],
    "entities":[{"id":"p","kind":"place","name":"Keep"},
    {"id":"c","kind":"character","name":"Ann","aliases":[],"parentId":"p","pinned":true,"fields":{"b":"[[p|home]]","a":"one"}},
    {"id":"d","kind":"character","name":"Dan","parentId":"nobody"}]})"));
  ASSERT_TRUE(world) << world.error();
  auto view = write_world_entity_view(*world);
  ASSERT_TRUE(view) << view.error();
  // Fields come out sorted by name, a before b, though the record gives b first. The link inside
  // field b is rewritten to the parent's page as well.
  EXPECT_EQ(view->at("entities/Ann-c.md"),
            "---\nid: \"c\"\nkind: \"character\"\nname: \"Ann\"\naliases: []\npinned: true\nparentId: "
            "\"p\"\n---\n\n"
            "# Ann\n\nParent: [[Keep-p|Keep]]\n\n## a\n\none\n\n## b\n\n[[Keep-p|home]]\n");
  // An unknown parent gives no Parent line, yet the front matter keeps the stored identifier.
  EXPECT_EQ(view->at("entities/Dan-d.md").find("Parent:"), std::string::npos);
  EXPECT_NE(view->at("entities/Dan-d.md").find("parentId: \"nobody\""), std::string::npos);
  const std::string& readme = view->at("README.md");
  // rfind from position 0 can match only at the start, so this tests a prefix. The World's name "
  // Saga " is trimmed for the heading.
  EXPECT_EQ(readme.rfind("# Saga\n\n## Boards\n\n- North (3 cards, 0 connections)\n\n`world.json`", 0), 0u)
      << readme;

  // Two entries of one identifier (a World read before its identities are repaired) keep a
  // page each, under their own names; the parent line names the first of them.
  model::World twice = *world;
  // Dan becomes a second entry with identifier p. The names Keep and Moor still differ, so neither
  // stem needs a hash.
  twice.entities[2].id = "p";
  twice.entities[2].name = "Moor";
  auto both = write_world_entity_view(twice);
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(both->count("entities/Keep-p.md"), 1u);
  EXPECT_EQ(both->count("entities/Moor-p.md"), 1u);
  EXPECT_NE(both->at("entities/Ann-c.md").find("Parent: [[Keep-p|Keep]]"), std::string::npos);

  const ViewBranchNotice branch{"Branch: What if?", "This is not canon."};
  auto marked = write_world_entity_view(*world, &branch);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->at("README.md").rfind("> Branch\\: What if\\?\n>\n> This is not canon.\n\n# Saga\n", 0),
            0u);
  // On an entry page the notice follows the front matter, which has to open the file to be read as
  // such.
  EXPECT_NE(marked->at("entities/Ann-c.md")
                .find("---\n\n> Branch\\: What if\\?\n>\n> This is not canon.\n\n# Ann\n"),
            std::string::npos);
}

}  // namespace
}  // namespace sorvel::persistence
