// Reading one note: the link rewriter and what it protects, the front matter, and how a note's
// properties become an entry.
#include <gtest/gtest.h>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/world/markdown/front_matter.hpp"
#include "src/persistence/world/markdown/import/note_mapping.hpp"
#include "src/persistence/world/markdown/links/markdown_links.hpp"
#include "tests/support/icu_default_locale.hpp"

namespace sorvel::persistence {
namespace {

// Every link the rewriter hands over, answered as "<target|label>".
std::string marked(std::string_view note) {
  // The callback answers each link with a replacement, so a link that stands unchanged in the
  // output was never handed over. That is how the tables below tell a protected link from a
  // rewritten one.
  auto out = rewrite_links_for_import(note, [](const std::string& target, const std::string& label) {
    return std::optional<std::string>("<" + target + "|" + label + ">");
  });
  // EXPECT lets the helper go on to return a string; a refused rewrite gives an empty one, so the
  // caller's comparison fails as well, with the error already logged.
  EXPECT_TRUE(out) << out.error();
  return out ? *out : std::string();
}

TEST(NoteLinks, OnlyLinksOutsideCodeMathHtmlPicturesAndOtherLinksAreRewritten) {
  // In the sixth row the note reads \[[a]] \\[[b]]: one backslash escapes the bracket, while two
  // make a literal backslash and leave [[b]] a link. A link to a .md file is handed over with its
  // percent escapes decoded and its label as plain text. Real formatting in the label, a title, a
  // drive letter, a broken escape or another file ending keeps it as written, but a star or
  // underscore that formats nothing, as in 2 * 3, does not.
  const std::pair<const char*, const char*> cases[] = {
      {"see [[a|b]] now", "see <a|b> now"},
      {"`[[a]]` and $[[a]]$ and <span title=\"[[a]]\">", "`[[a]]` and $[[a]]$ and <span title=\"[[a]]\">"},
      {"```\n[[a]]\n```\n[[b]]", "```\n[[a]]\n```\n<b|b>"},
      {"    [[a]]\n\n[[b]]", "    [[a]]\n\n<b|b>"},
      {"$$\n[[a]]\n$$\n", "$$\n[[a]]\n$$\n"},
      {"\\[[a]] \\\\[[b]]", "\\[[a]] \\\\<b|b>"},
      {"![[pic.png]] ![x]([[a]].png)", "![[pic.png]] ![x]([[a]].png)"},
      {"[[a|b|c]]", "<a|b|c>"},
      {"[[a\nb]] [[c[d]] [[e]]", "[[a\nb]] [[c[d]] <e|e>"},
      {"[see [[a]]](http://x.org)", "[see [[a]]](http://x.org)"},
      {"[text `code` [[a]]](x.md) [[b]]", "[text `code` [[a]]](x.md) <b|b>"},
      {"[$m$ [[a]]](x.md)", "[$m$ [[a]]](x.md)"},
      {"[A](Some%20Note.md) [B](Note.MD)", "<Some Note.md|A> <Note.MD|B>"},
      {"[Ann_Smith](Ann_Smith.md) [2 * 3](m.md) [a~b](c.md)",
       "<Ann_Smith.md|Ann_Smith> <m.md|2 * 3> <c.md|a~b>"},
      {"[A](a.md \"t\") [*B*](b.md) [C](c:/d.md) [D](bad%2.md) [E](e.txt)",
       "[A](a.md \"t\") [*B*](b.md) [C](c:/d.md) [D](bad%2.md) [E](e.txt)"},
      {"[A][r] [r][] [r]\n\n[r]: a.md \"t\"", "[A][r] [r][] [r]\n\n[r]: a.md \"t\""},
      {"[r]: [[a]]\n\n[[b]]", "[r]: [[a]]\n\n<b|b>"},
  };
  for (const auto& [note, expected] : cases) EXPECT_EQ(marked(note), expected) << note;
}

// The parser ends a link it never opened after this picture; the text after it was written
// through a link that did not exist.
TEST(NoteLinks, AnEndOfALinkNeverOpenedLeavesTheRestOfTheNoteAsItIs) {
  // Both notes carry a real link after the odd picture, and it must still be found at its right
  // place: a wiki link in the first, a .md link directly after the stray end in the second.
  EXPECT_EQ(marked("![]([)](). [[a]]"), "![]([)](). <a|a>");
  EXPECT_EQ(marked("![]([)]()[x](y.md)"), "![]([)]()<y.md|x>");
}

TEST(NoteLinks, TheTenThousandAndFirstLinkOfANoteEndsTheRewrite) {
  std::string note;
  // Ten thousand links are the most a note may hold. The callback answers nullopt for each, so the
  // limit counts links found, not links replaced.
  for (int i = 0; i < 10'000; ++i) note += "[[x]] ";
  EXPECT_TRUE(
      rewrite_links_for_import(note, [](const std::string&, const std::string&) { return std::nullopt; }));
  note += "[[x]]";
  auto over =
      rewrite_links_for_import(note, [](const std::string&, const std::string&) { return std::nullopt; });
  // ASSERT stops the test here, since error() may be read only from a refused result.
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Import exceeds 10,000 links in one note.");
}

TEST(NoteLinks, ExportWritesEntryIdsAsFileStemsAndLeavesUnknownIdsAlone) {
  // The map leads from entry id to file stem. A link without a label gets its old id as the label,
  // so [[ann]] still reads "ann" after its target changes. An id missing from the map and an
  // ordinary Markdown link pass through untouched, even when the latter's destination is ann.
  auto out =
      rewrite_links_for_export("[[ann|Ann]] [[ann]] [[zed|Z]] [x](ann)", {{"ann", "Ann-0123456789ab"}});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "[[Ann-0123456789ab|Ann]] [[Ann-0123456789ab|ann]] [[zed|Z]] [x](ann)");
}

TEST(NoteLinks, ProtectedSpansMergeWhereTheyTouch) {
  ProtectedSpans spans;
  // 0–5 and 5–9 share the edge 5 and become 0–9. The later 2–3 starts before the last span and
  // lies wholly inside it, so it adds nothing, and the empty 12–12 is dropped.
  add_protected_span(spans, 0, 5);
  add_protected_span(spans, 5, 9);
  add_protected_span(spans, 2, 3);
  add_nonempty_protected_span(spans, 12, 12);
  EXPECT_EQ(spans, (ProtectedSpans{{0, 9}}));
  // %2F becomes a slash and %c3%a9 the two UTF-8 bytes of é. A cut-off escape gives no answer, and
  // neither does %ff, which decodes to a byte that UTF-8 never uses.
  EXPECT_EQ(percent_decode_link("a%2Fb%c3%a9"), "a/b\xc3\xa9");
  EXPECT_EQ(percent_decode_link("a%2"), std::nullopt);
  EXPECT_EQ(percent_decode_link("%ff"), std::nullopt);
}

// Folds both outcomes into one string, the properties as compact JSON with the body after a bar,
// or the error behind a prefix, so a single table can hold accepted and refused notes.
std::string split_answer(std::string_view text) {
  auto split = split_note_front_matter(text);
  if (!split) return "error: " + split.error();
  return json::write_compact(json::Value(split->properties)) + " | " + split->body;
}

TEST(FrontMatter, PlainValuesListsAndFieldsAreReadAndEverythingElseRefused) {
  std::string deep = "---\na:";
  for (int i = 0; i < 15; ++i) deep += " [";  // with the top mapping, sixteen open levels
  // Copied before deep gets its closing brackets, so this text opens sixteen lists, which with the
  // top mapping makes seventeen levels, one too many.
  std::string deeper = deep + " [";
  deep += std::string(15, ']') + "\n---\n";
  deeper += std::string(16, ']') + "\n---\n";
  // Scalars stay text whatever they look like: true, 12 and null come back as strings. Two byte
  // order marks in a row are skipped, and a line of three dots closes the block as dashes do. An
  // empty block is valid, but one holding nothing except a comment is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF---\ntitle: A\n---\nBody", R"({"title":"A"} | Body)"},
      {"---\r\nt: [true, 12, null]\r\n...\r\nB", R"({"t":["true","12","null"]} | B)"},
      {"---\n---\n", "{} | "},
      {"---\n\f\n\u00a0\u3000\n---\nB", "{} | B"},  // blank by Unicode white space
      {"No front matter\n---\n", "{} | No front matter\n---\n"},
      {"---\n# only a comment\n---\n", "error: Incomplete front matter"},
      {"---\nword\n---\n", "error: Front matter must contain named properties."},
      {"---\na: 1\n", "error: Close front matter with a line containing ---."},
      {"---\na: &x 1\nb: *x\n---\n",
       "error: Use plain values, lists and fields; YAML aliases, anchors and tags are unsupported."},
      {"---\na: !!str 1\n---\n",
       "error: Use plain values, lists and fields; YAML aliases, anchors and tags are unsupported."},
      {"---\na: 1\na: 2\n---\n", "error: Duplicate property: a"},
      {deep, R"({"a":[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]} | )"},
      {deeper, "error: Front matter exceeds 16 nested levels."},
      {"---\na: [1\n---\n", "error: Invalid front matter: "},
  };
  for (const auto& [text, expected] : cases) {
    const std::string answer = split_answer(text);
    // An expected text ending in a colon and a space is compared as a prefix, because the words
    // after it come from the YAML parser. The other rows must match in full.
    if (expected.ends_with(": "))
      EXPECT_TRUE(answer.starts_with(expected)) << answer;
    else
      EXPECT_EQ(answer, expected) << text;
  }
  // With the key, the colon, the space and both quotes the property line is 131,075 bytes, just
  // past the 131,072 of 128 KiB.
  const std::string big = "---\na: \"" + std::string(131'070, 'x') + "\"\n---\n";
  EXPECT_EQ(split_answer(big), "error: Front matter exceeds 128 KiB.");
}

TEST(NoteMapping, NamesAndKindsComeFromTheNoteItsFoldersOrTheEntry) {
  Issues issues;
  // The first heading gives the name, without its carriage return. In the next check the name
  // property is blank and #Tag has no space after the mark, so neither counts, and the file name
  // is used with both .md endings removed.
  EXPECT_EQ(note_entry_name({}, "text\n# Harbour\r\n# Later", nullptr, "places/h.md"), "Harbour");
  EXPECT_EQ(note_entry_name(json::Object{{"name", json::Value("  ")}}, "#Tag\n", nullptr, "a/Alice.md.md"),
            "Alice");
  // The folder Characters gives "person". A kind property comes trimmed and may be a word of the
  // author's own, but one with a tab inside is passed over for the folder, here Places.
  EXPECT_EQ(note_entry_kind(std::nullopt, {}, "Notes/Characters/Ann.md", nullptr, issues), "person");
  EXPECT_EQ(
      note_entry_kind(std::nullopt, json::Object{{"kind", json::Value(" Dragon ")}}, "x.md", nullptr, issues),
      "Dragon");
  EXPECT_EQ(note_entry_kind(std::nullopt, json::Object{{"kind", json::Value("a\tb")}}, "Places/x.md", nullptr,
                            issues),
            "place");
  // The one issues list runs through all the calls above, so this shows that passing over a bad
  // kind property reports nothing. An issue appears when no source gives a kind, and the answer is
  // then an empty string.
  EXPECT_TRUE(issues.empty());
  EXPECT_EQ(note_entry_kind(std::nullopt, {}, "x.md", nullptr, issues), "");
  EXPECT_EQ(issues, Issues{"Choose an entry kind."});
  // "People" is turned into the built-in "person", while "character" as a kind word stays as it
  // is, though a folder named Characters means person. A word of 513 letters is refused.
  EXPECT_EQ(normalize_entry_kind("People"), "person");
  EXPECT_EQ(normalize_entry_kind("character"), "character");
  EXPECT_EQ(normalize_entry_kind(std::string(513, 'a')), std::nullopt);
}

// Kind words are lowered the same in every locale: in a Turkish one "I" would lower to a
// dotless "ı", and "Items" would stop meaning things.
TEST(NoteMapping, KindWordsAreMatchedTheSameInATurkishLocale) {
  test_support::with_icu_default_locale(icu::Locale("tr", "TR"), [] {
    EXPECT_EQ(normalize_entry_kind("Items"), "thing");
    EXPECT_EQ(normalize_entry_kind("ITEM"), "thing");
  });
}

TEST(NoteMapping, PropertiesAreWrittenOrReportedOneIssueEach) {
  domain::MarkdownSourceFiles sources;
  sources.files["notes/a.md"] = "";
  sources.files["pics/p.PNG"] = "png bytes";
  sources.files["notes/t.txt"] = "text";
  // Each property takes a different path: wrong types for summary, aliases, pinned and the field
  // Bad, a negative day and a fractional one, a single word where a list is wanted, and names the
  // entry does not know.
  auto props = json::parse(R"({"summary":["x"],"bornDay":"-40","diedDay":"1.5","tags":"hero",
      "aliases":["a",["b"]],"fields":{"Eyes":"grey","Bad":["x"]},"age":"30","whatTheyWant":"w1","wants":"w2",
      "pinned":"yes","image":"../pics/p.PNG","colour":"red"})");
  // The entry starts with a field of its own, which must survive when the note's fields are merged
  // in.
  json::Object entry{{"fields", json::Value(json::Object{{"Old", json::Value("kept")}})}};
  Issues issues;
  NoteMedia media;
  apply_note_to_entry(entry, "notes/a.md", props->as_object(),
                      "![a](../pics/p.PNG) ![b](t.txt) ![c](none.png)", sources, issues, media);
  const std::string name = "markdown-" + std::string(64, '0');
  // The picture is named by the image property and again in the body, yet it is stored once. The
  // text file and the missing picture add no media.
  ASSERT_EQ(media.size(), 1u);
  const std::string picture = media.begin()->first;
  EXPECT_TRUE(picture.starts_with("markdown-") && picture.ends_with(".png")) << picture;
  EXPECT_EQ(entry.find("body")->as_string(), "![a](" + picture + ") ![b](t.txt) ![c](none.png)");
  EXPECT_EQ(entry.find("image")->as_string(), picture);
  // A day arrives as text and is stored as a whole number, so "-40" becomes -40. A value that
  // fails, such as "1.5", leaves the key out altogether instead of storing a default.
  EXPECT_EQ(entry.find("bornDay")->as_int(), -40);
  EXPECT_EQ(entry.find("diedDay"), nullptr);
  EXPECT_EQ(json::write_compact(*entry.find("tags")), R"(["hero"])");
  // The old field stays beside the new ones, and Bad is left out. The properties age and wants end
  // up here as fields, although whatTheyWant was given too.
  EXPECT_EQ(json::write_compact(*entry.find("fields")),
            R"({"Eyes":"grey","Old":"kept","age":"30","wants":"w2"})");
  // The order is part of the check: the issues of the body's pictures come first, then those of
  // the properties.
  EXPECT_EQ(issues,
            (Issues{"Unsupported image: t.txt", "Missing local image: none.png", "summary must be text.",
                    "diedDay must be a whole day number.", "aliases must be a list of text values.",
                    "Field Bad must contain text.", "Pinned must be true or false.",
                    "Unmapped property: colour. Move it under fields."}));
  (void)name;
}

TEST(NoteMapping, APictureIsFoundByItsDestinationAsParsed) {
  // A reference in the destination names the file; the text as written does not hold the parsed
  // form, so it stays, though the file is taken.
  domain::MarkdownSourceFiles sources;
  sources.files["a&b.png"] = "png bytes";
  Issues issues;
  NoteMedia media;
  EXPECT_EQ(import_note_images("n.md", "![x](a&amp;b.png)", sources, media, issues), "![x](a&amp;b.png)");
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(issues.empty()) << issues.front();
  EXPECT_EQ(media.size(), 1u);
}

// Only the destination is replaced: a description that repeats the file name keeps its text,
// and a reference picture, whose destination stands in its definition, is left as written.
TEST(NoteMapping, TheDestinationIsReplacedNotADescriptionOrLabelThatRepeatsIt) {
  domain::MarkdownSourceFiles sources;
  sources.files["map.png"] = "png bytes";
  // The stored name follows the picture's bytes and not its path.
  const std::string name = "markdown-" + content_hash_hex("png bytes") + ".png";
  const struct {
    std::string note, imported;
  } rows[] = {
      {"![map.png](map.png)", "![map.png](" + name + ")"},
      {"![a map.png b](<map.png> \"map.png\")", "![a map.png b](<" + name + "> \"map.png\")"},
      {"![x][map.png]\n\n[map.png]: map.png\n", "![x][map.png]\n\n[map.png]: map.png\n"},
      {"![map.png]\n\n[map.png]: map.png\n", "![map.png]\n\n[map.png]: map.png\n"},
  };
  // Issues and media are fresh for each row, so the one media item must come from that row. This
  // holds for the two reference pictures too, whose file is taken though their text does not
  // change.
  for (const auto& row : rows) {
    Issues issues;
    NoteMedia media;
    EXPECT_EQ(import_note_images("n.md", row.note, sources, media, issues), row.imported) << row.note;
    EXPECT_TRUE(issues.empty()) << row.note;
    EXPECT_EQ(media.size(), 1u) << row.note;
  }
}

// A picture inside another picture's description is a picture too: its file comes in and its
// destination is replaced, as the outer picture's is.
TEST(NoteMapping, APictureInsideAnotherIsImportedToo) {
  domain::MarkdownSourceFiles sources;
  sources.files["in.png"] = "inner";
  sources.files["out.png"] = "outer";
  const std::string in = "markdown-" + content_hash_hex("inner") + ".png";
  const std::string out = "markdown-" + content_hash_hex("outer") + ".png";
  Issues issues;
  NoteMedia media;
  // The issues and media carry over through the three calls. The second uses one file for both
  // pictures and needs both destinations replaced; in the third the missing inner picture must not
  // stop the outer one. The single issue at the end shows that the first two calls reported none.
  EXPECT_EQ(import_note_images("n.md", "![![i](in.png)](out.png)", sources, media, issues),
            "![![i](" + in + ")](" + out + ")");
  EXPECT_EQ(media.size(), 2u);
  EXPECT_EQ(import_note_images("n.md", "![![i](out.png)](out.png)", sources, media, issues),
            "![![i](" + out + ")](" + out + ")");
  EXPECT_EQ(import_note_images("n.md", "![![i](gone.png)](out.png)", sources, media, issues),
            "![![i](gone.png)](" + out + ")");
  EXPECT_EQ(issues, Issues{"Missing local image: gone.png"});
}

TEST(NoteMapping, RelativeNotePaths) {
  // A path is read from the note's own folder, so places/ with ../people/Bob.md gives
  // people/Bob.md. Dot steps and doubled slashes fall away. A path that climbs above the top
  // folder or carries a # part gives no answer.
  EXPECT_EQ(resolve_relative_note_path("places/a.md", "../people/Bob.md"), "people/Bob.md");
  EXPECT_EQ(resolve_relative_note_path("a.md", "./b//c.md"), "b/c.md");
  EXPECT_EQ(resolve_relative_note_path("a.md", "../b.md"), std::nullopt);
  EXPECT_EQ(resolve_relative_note_path("a.md", "b.md#x"), std::nullopt);
}

}  // namespace
}  // namespace sorvel::persistence
