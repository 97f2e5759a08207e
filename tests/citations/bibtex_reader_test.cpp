// The BibTeX reader: entry syntax, damaged entries, field mapping, names and value cleaning.
#include "src/domain/citations/bibtex_reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/citations/summary.hpp"

namespace sorvel::domain::references {
namespace {

using testing::summary;

// One run of the reader: the input text and the full summary expected from it. The summary has one
// JSON line per source in file order, then one "! " line per warning, so warnings come after all
// sources even when the damaged entry was the first.
struct ImportCase {
  const char* name;
  std::string text;
  std::string expected;
};

// Expected both for empty text and for text that holds only comment, string and preamble entries,
// because those are skipped and give no source.
const std::string kNoEntries = "! No BibTeX entries could be read from this file.\n";

// The key in the warning is the one written in the file. An entry without a key is reported as
// "<no citekey>" even though its source gets a made-up key such as "deepwork".
std::string malformed(const std::string& key) {
  return "! BibTeX entry \"" + key +
         "\" is malformed (unbalanced braces or a missing value); imported with the fields that could be "
         "read.\n";
}

// Damage never discards an entry in these cases: the fields read before the fault are kept, a
// warning names the entry, and reading goes on with the next one.
TEST(BibtexReader, EntrySyntax) {
  // Some results follow from simple rules. Text up to the first comma is the key, even when it
  // looks like a field, so that title is lost. An unknown macro joins a value by its name, giving
  // "ABc". An unclosed brace swallows what follows, so "T, year=2000" becomes the title and no
  // year is set. A made-up key takes family name and year ("doe2001"), else the title, else the
  // entry's position ("source2").
  const ImportCase cases[] = {
      {"upper case and parentheses", "@ARTICLE(k1, TITLE = {T}, Journal = \"J\", YEAR = 1999)",
       R"({"id":"","kind":"article-journal","citekey":"k1","title":"T","containerTitle":"J","issuedYear":1999})"
       "\n"},
      {"byte-order mark, free text and an e-mail address before the entry; a percent sign comments nothing "
       "out",
       "\xEF\xBB\xBFnotes: write to me@example.com {soon}\n% @book{x, title={X}}",
       R"({"id":"","kind":"book","citekey":"x","title":"X"})"
       "\n"},
      {"comment with nested braces, and a comment word with no delimiter",
       "@comment{a {b} c} @comment then @misc{m, title={M}}",
       R"({"id":"","kind":"other","citekey":"m","title":"M"})"
       "\n"},
      {"string macros are skipped, not expanded",
       "@string{jn = {Journal}} @article{a, journal = jn, title={A}}",
       R"({"id":"","kind":"article-journal","citekey":"a","title":"A","containerTitle":"jn"})"
       "\n"},
      {"concatenation", "@misc{c, title = \"A\" # {B} # c}",
       R"({"id":"","kind":"other","citekey":"c","title":"ABc"})"
       "\n"},
      {"quotes inside braces and braces inside quotes",
       "@misc{q, title = {Say \"hi\"}, note = \"a {\"}b{\"} c\"}",
       R"({"id":"","kind":"other","citekey":"q","title":"Say \"hi\"","note":"a \"b\" c"})"
       "\n"},
      {"entry starting with a field", "@book{title = \"T\", year = 2000}",
       R"({"id":"","kind":"book","citekey":"title = \"T\"","title":"","issuedYear":2000})"
       "\n"},
      {"missing closing brace at the end", "@book{k, title={T}",
       R"({"id":"","kind":"book","citekey":"k","title":"T"})"
       "\n" +
           malformed("k")},
      {"empty key and a missing closing brace", "@book{, title={Deep Work}",
       R"({"id":"","kind":"book","citekey":"deepwork","title":"Deep Work"})"
       "\n" +
           malformed("<no citekey>")},
      {"field without an equals sign ends the entry",
       "@book{k, title={T}, oops, year=2000}\n@misc{n, title={N}}",
       R"({"id":"","kind":"book","citekey":"k","title":"T"})"
       "\n"
       R"({"id":"","kind":"other","citekey":"n","title":"N"})"
       "\n" +
           malformed("k")},
      {"a value left out", "@book{k, title=, year=2000}",
       R"({"id":"","kind":"book","citekey":"k","title":""})"
       "\n" +
           malformed("k")},
      {"an unbalanced brace stops at the next entry's line, which is read too",
       "@book{k, title={{T, year=2000}\n  @book{l, title={L}}",
       R"({"id":"","kind":"book","citekey":"k","title":"T, year=2000"})"
       "\n"
       R"({"id":"","kind":"book","citekey":"l","title":"L"})"
       "\n" +
           malformed("k")},
      {"an unbalanced brace with no entry after it runs to the end", "@book{k, title={{T, a @ b}",
       R"({"id":"","kind":"book","citekey":"k","title":"T, a @ b"})"
       "\n" +
           malformed("k")},
      {"only skipped entries", "@comment{x} @string(a = \"b\") @preamble{\"\\makeatletter\"}", kNoEntries},
      {"nothing at all", "", kNoEntries},
      {"made-up keys: author and year, then the ordinal",
       "@book{, author={Doe, Jane}, year={2001}} @misc{, note={x}} @misc{,}",
       R"({"id":"","kind":"book","citekey":"doe2001","title":"","authors":[{"family":"Doe","given":"Jane"}],"issuedYear":2001})"
       "\n"
       R"({"id":"","kind":"other","citekey":"source2","title":"","note":"x"})"
       "\n"
       R"({"id":"","kind":"other","citekey":"source3","title":""})"
       "\n"},
  };
  for (const ImportCase& c : cases) {
    // Comparing the whole summary also catches an extra source, a lost warning or a changed order,
    // which checks of single fields would miss.
    EXPECT_EQ(summary(read_bibtex_entries(c.text)), c.expected) << c.name;
  }
}

// One entry repeats fields and uses aliases, to pin which value wins and where it lands: school
// becomes the publisher, location the place, number the issue and urldate the access date.
TEST(BibtexReader, FieldsReachTheirKeys) {
  // The author list mixes a braced group, a double blank, an upper-case AND and a line break
  // before "and", and must still give five contributors.
  const std::string text = R"(@InCollection{weil,
  author = {Weil, Simone and {Groupe and Cie} and John  Smith AND Ann
and Bo},
  editor = {A. Editor}, editor = {Second Editor},
  translator = {Craufurd, Emma, Jr.},
  title = {}, title = {Reflexions}, title = {Ignored},
  series = {Series first}, booktitle = {Attente},
  school = {ENS}, location = {Paris}, volume = 2, number = {3}, pages = {71--80---x},
  edition = {3rd}, doi = {10.1/x}, howpublished = {\url{https://e.org/a\_b}},
  urldate = {2024-05-01}, isbn = {978}, annote = {first note}, note = {second note},
  year = {c. 1850}, year = {n.d.}, month = {Sept.}, day = {+7},
  keywords = {ignored}
})";
  // Repeated text fields keep the first value that is not empty: the title is "Reflexions", not
  // the empty one before it or "Ignored" after it. Names work the other way, as the second editor
  // replaces the first. "Sept." becomes 9 and "+7" becomes 7, while the two year values leave no
  // issuedYear at all. Keywords are dropped without a warning.
  EXPECT_EQ(
      summary(read_bibtex_entries(text)),
      R"({"id":"","kind":"chapter","citekey":"weil","title":"Reflexions",)"
      R"("authors":[{"family":"Weil","given":"Simone"},{"literal":"Groupe and Cie"},{"family":"Smith","given":"John"},)"
      R"({"family":"Ann"},{"family":"Bo"}],"editors":[{"family":"Editor","given":"Second"}],)"
      R"("translators":[{"family":"Craufurd","given":"Emma"}],"containerTitle":"Series first","publisher":"ENS",)"
      R"("place":"Paris","issuedMonth":9,"issuedDay":7,"volume":"2","issue":"3","pages":"71–80—x","edition":"3rd",)"
      R"("doi":"10.1/x","url":"https://e.org/a_b","accessed":"2024-05-01","isbn":"978","note":"first note"})"
      "\n");
}

// Several types share a kind, so the type cannot be recovered from a source. A type without a kind
// of its own, such as dataset, still gives a source of kind "other".
TEST(BibtexReader, EntryTypesGiveKinds) {
  const std::pair<const char*, const char*> types[] = {
      {"booklet", "book"},
      {"proceedings", "book"},
      {"conference", "chapter"},
      {"inproceedings", "chapter"},
      {"newspaper", "article-newspaper"},
      {"magazine", "article-magazine"},
      {"online", "webpage"},
      {"electronic", "webpage"},
      {"mastersthesis", "thesis"},
      {"techreport", "report"},
      {"unpublished", "manuscript"},
      {"chapter", "chapter"},
      {"post", "webpage"},
      {"interview", "interview"},
      {"manuscript", "manuscript"},
      {"misc", "other"},
      {"dataset", "other"},
  };
  for (const auto& [type, kind] : types) {
    auto r = read_bibtex_entries(std::string("@") + type + "{k, title={T}}");
    // This must be an ASSERT: it leaves the test when the list is empty, before the next line
    // indexes it.
    ASSERT_EQ(r.sources.size(), 1u) << type;
    EXPECT_EQ(model::source_kind_name(r.sources[0].kind), kind) << type;
  }
}

TEST(BibtexReader, ValuesAreCleaned) {
  const std::pair<const char*, const char*> cases[] = {
      {"1--10", "1–10"},
      {"a---b", "a—b"},
      {"a----b", "a—-b"},
      {"a-----b", "a—–b"},
      {"Smith \\& Sons", "Smith & Sons"},
      {"\\#1 \\$ \\% \\_", "#1 $ % _"},
      {"Caf\\'{e}", "Caf\\'e"},
      {"A~B", "A~B"},
      {"  {The}\n\t Title  ", "The Title"},
      {"end\\", "end\\"},
      {"\\url{https://example.org/a_b}", "https://example.org/a_b"},
      {"see \\emph{Nature} \\LaTeX", "see Nature \\LaTeX"},
      {"The \\LaTeX{} Companion", "The \\LaTeX Companion"},
  };
  for (const auto& [raw, clean] : cases) EXPECT_EQ(clean_bibtex_value(raw), clean) << raw;
}

TEST(BibtexReader, NamesAreSplit) {
  // Parts that are not set are left out of the JSON, so {} stands for a contributor with no name.
  const auto names = [](const char* raw) { return json::write_compact(split_bibtex_names(raw)); };
  EXPECT_EQ(names("Doe, Jane and John Smith"),
            R"([{"family":"Doe","given":"Jane"},{"family":"Smith","given":"John"}])");
  // Braces hide the "and" from the splitter and also mark the name as literal, so it is not
  // divided into family and given.
  EXPECT_EQ(names("{Barnes and Noble}"), R"([{"literal":"Barnes and Noble"}])");
  // "others" gets no special meaning; it becomes a contributor with that family name, in the case
  // the file used.
  EXPECT_EQ(names("Ann Lee and others"), R"([{"family":"Lee","given":"Ann"},{"family":"others"}])");
  EXPECT_EQ(names("Ann Lee AND Others"), R"([{"family":"Lee","given":"Ann"},{"family":"Others"}])");
  // An empty piece is a contributor without a name, in its place.
  EXPECT_EQ(names("A and  and B"), R"([{"family":"A"},{},{"family":"B"}])");
  // A tab or a line break around "and" separates names as a space does (files wrap long lists).
  EXPECT_EQ(names("A\tand B"), R"([{"family":"A"},{"family":"B"}])");
  EXPECT_EQ(names("Braams, Johannes and\n  Carlisle, David and Jeffrey, Alan"),
            R"([{"family":"Braams","given":"Johannes"},{"family":"Carlisle","given":"David"},)"
            R"({"family":"Jeffrey","given":"Alan"}])");
  // A stray closing brace also hides the separators after it, until the opening brace evens the
  // count. The first piece is then "and X and" once cleaned, and its last word becomes the family
  // name.
  EXPECT_EQ(names("} and X and { and Y"), R"([{"family":"and","given":"and X"},{"family":"Y"}])");
  // Empty text gives a list of one nameless contributor, not an empty list.
  EXPECT_EQ(names(""), "[{}]");
  // A blank beside a braced name keeps it one literal name, not a person split at its last word.
  EXPECT_EQ(names("Doe and  {Barnes and Noble} "), R"([{"family":"Doe"},{"literal":"Barnes and Noble"}])");
}

// A piece made only of braced groups is literal. Otherwise a comma ends the family name, the next
// part is the given name and a third part such as "Jr." is dropped; without a comma the last word
// is the family name.
TEST(BibtexReader, OneNamePieceIsOneContributor) {
  const std::pair<const char*, const char*> cases[] = {
      {" {Acme Corp} ", R"({"literal":"Acme Corp"})"},
      {"{Acme} {Corp}", R"({"literal":"Acme Corp"})"},
      {"{Smith \\& Sons}", R"({"literal":"Smith & Sons"})"},
      {"van {Beethoven}, Ludwig", R"({"family":"van Beethoven","given":"Ludwig"})"},
      {"Doe, Jane, Jr.", R"({"family":"Doe","given":"Jane"})"},
      {"Jane  Q.\nDoe", R"({"family":"Doe","given":"Jane Q."})"},
      {"others", R"({"family":"others"})"},
      {"  ", "{}"},
  };
  for (const auto& [piece, contributor] : cases)
    EXPECT_EQ(json::write_compact(contributor_from_bibtex_name(piece)), contributor) << piece;
}

TEST(BibtexReader, RecognisesEntryHeads) {
  // A skipped entry counts as a head too, so a true result does not promise that the reader will
  // find a source.
  EXPECT_TRUE(looks_like_bibtex("@comment{only}"));
  // The head may stand after other text, have a blank before its delimiter and lack a closing one.
  EXPECT_TRUE(looks_like_bibtex("x @Book (k,"));
  // Each fails for its own reason: a period follows the letters, no letters follow the sign, or a
  // digit comes first.
  EXPECT_FALSE(looks_like_bibtex("mail me@example.com or @ {x} or @1{x}"));
}

}  // namespace
}  // namespace sorvel::domain::references
