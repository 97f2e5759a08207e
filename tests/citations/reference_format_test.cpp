// Format detection, the RIS and CSL-JSON readers, citation keys made unique, and bibliography
// order.
#include "src/domain/citations/reference_format.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "json/utf8/lenient_utf8.hpp"
#include "json/text.hpp"
#include "src/domain/citations/csl_json_reader.hpp"
#include "src/domain/citations/ris_reader.hpp"
#include "src/domain/citations/source_order.hpp"
#include "tests/citations/summary.hpp"

namespace sorvel::domain::references {
namespace {

using testing::summary;

std::string detected(std::string_view text) {
  auto r = detect_reference_format(text);
  return r ? summary(std::move(r).value()) : "error: " + r.error();
}

const std::string kUnrecognised = "error: Unrecognised reference format: expected CSL-JSON, BibTeX or RIS.";

TEST(ReferenceFormat, DetectsEachFormat) {
  EXPECT_EQ(detected("\xEF\xBB\xBF\xEF\xBB\xBF\n\n  [{\"title\": \"T\", \"id\": \"k\"}]"),
            R"({"id":"","kind":"other","citekey":"k","title":"T"})"
            "\n");
  EXPECT_EQ(detected("[{\"name\": 1}]"), kUnrecognised);
  EXPECT_EQ(detected(" \n\t"), kUnrecognised);
  EXPECT_EQ(detected("plain words"), kUnrecognised);
  // JSON-looking text without the two keys goes on to the BibTeX test.
  EXPECT_EQ(detected("[1, 2] @misc{m, title={M}}"), R"({"id":"","kind":"other","citekey":"m","title":"M"})"
                                                    "\n");
  EXPECT_EQ(detected("junk\nTY  - BOOK\nTI  - R\n"), R"({"id":"","kind":"book","citekey":"r","title":"R"})"
                                                     "\n");
  // A byte-order mark before RIS text hides no TY line.
  EXPECT_EQ(detected("\xEF\xBB\xBFTY  - BOOK\r\nTI  - R\r\nER  - \r\n"),
            R"({"id":"","kind":"book","citekey":"r","title":"R"})"
            "\n");
  EXPECT_EQ(detected("{\"title\": "),
            "error: CSL-JSON is not valid JSON: EOF while parsing a value at line 1 column 10");
}

// A Latin-1 file read as bytes: each bad byte becomes U+FFFD, so the source stays valid text.
TEST(ReferenceFormat, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(detected("TY  - BOOK\nTI  - Caf\xE9 \xC3\nER  -\n"),
            "{\"id\":\"\",\"kind\":\"book\",\"citekey\":\"caf\",\"title\":\"Caf\xEF\xBF\xBD \xEF\xBF\xBD\"}\n");
  // A surrogate's three bytes are each replaced; a whole four-byte character is kept.
  EXPECT_EQ(json::lenient_utf8("a\xF0\x9F\x98\x80" "b\xED\xA0\x80"),
            "a\xF0\x9F\x98\x80" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ReferenceFormat, CitekeysAreMadeUnique) {
  EXPECT_EQ(detected("@book{smith2020, title={A}} @book{smith2020, title={B}} @book{smith2020, title={C}} "
                     "@book{smith2020a, title={D}} @book{ , title={}}"),
            R"({"id":"","kind":"book","citekey":"smith2020","title":"A"})"
            "\n"
            R"({"id":"","kind":"book","citekey":"smith2020a","title":"B"})"
            "\n"
            R"({"id":"","kind":"book","citekey":"smith2020b","title":"C"})"
            "\n"
            R"({"id":"","kind":"book","citekey":"smith2020aa","title":"D"})"
            "\n"
            R"({"id":"","kind":"book","citekey":"source5","title":""})"
            "\n");
  std::vector<model::Source> sources(2);
  sources[0].citekey = " ";
  make_citekeys_unique(sources);
  EXPECT_EQ(sources[0].citekey, "source");
  EXPECT_EQ(sources[1].citekey, "sourcea");
}

// Thousands of records sharing one key (one BibTeX key, or RIS records of one author and year)
// get the same keys as ever: the key, then the key with "a", "b", ... "z", "aa", ..., skipping
// any suffixed key an earlier record already holds. The count runs into the tens of thousands so
// that a search starting again from "a" for every repeat would not finish within the test's
// limit.
std::string with_suffix(const std::string& key, std::size_t n) {
  std::string suffix;
  for (; n > 0; n /= 26) suffix.insert(suffix.begin(), static_cast<char>('a' + --n % 26));
  return key + suffix;
}

TEST(ReferenceFormat, ThousandsOfRepeatsOfOneKeyGetTheirSuffixesInOrder) {
  for (const std::size_t count : {std::size_t{5000}, std::size_t{40000}}) {
    // An earlier "smith2020b" takes that suffix first, so the repeats skip it.
    std::string bibtex = "@book{smith2020b, title={Held}}\n";
    for (std::size_t i = 0; i < count; ++i) bibtex += "@book{smith2020, title={T}}\n";
    auto result = detect_reference_format(bibtex);
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->sources.size(), count + 1);
    EXPECT_EQ(result->sources[0].citekey, "smith2020b");
    EXPECT_EQ(result->sources[1].citekey, "smith2020");
    EXPECT_EQ(result->sources[2].citekey, "smith2020a");
    for (std::size_t i = 3; i <= count; ++i) {
      ASSERT_EQ(result->sources[i].citekey, with_suffix("smith2020", i)) << "record " << i << " of " << count;
    }
  }
  std::string ris;
  for (int i = 0; i < 20000; ++i) ris += "TY  - BOOK\nAU  - Austen, Jane\nPY  - 1813\nTI  - T\nER  - \n";
  auto result = detect_reference_format(ris);
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->sources.size(), 20000u);
  for (std::size_t i = 0; i < result->sources.size(); ++i) {
    ASSERT_EQ(result->sources[i].citekey, with_suffix("austen1813", i)) << "record " << i;
  }
}

// The rule as written: each key already taken gets the first suffix, tried from "a", that makes
// it new. A mix of repeated keys, keys that already carry suffixes and blank keys, in a fixed
// pseudo-random order, gets exactly those keys.
TEST(ReferenceFormat, KeysMadeUniqueFollowTheFirstFreeSuffixRule) {
  const std::vector<std::string> stems{"smith2020", "smith2020a", "smith2020b", "smith2020aa", "jones", "",
                                       " ", "jonesa", "source", "sourcea"};
  std::vector<model::Source> sources(3000);
  unsigned state = 12345;
  for (auto& source : sources) {
    state = state * 1103515245u + 12345u;
    source.citekey = stems[(state >> 16) % stems.size()];
  }
  std::vector<std::string> expected;
  std::set<std::string> taken;
  for (const auto& source : sources) {
    std::string key = source.citekey.find_first_not_of(' ') == std::string::npos ? "source" : source.citekey;
    if (taken.count(key)) {
      std::size_t n = 1;
      while (taken.count(with_suffix(key, n))) ++n;
      key = with_suffix(key, n);
    }
    taken.insert(key);
    expected.push_back(key);
  }
  make_citekeys_unique(sources);
  for (std::size_t i = 0; i < sources.size(); ++i) ASSERT_EQ(sources[i].citekey, expected[i]) << "source " << i;
}

TEST(RisReader, RecordsAndTheirFields) {
  const std::string text =
      "TY  - chap\r\nAU  - Van der Berg, Anna\r\nA1  - ,\r\nED  - Jean van Damme\r\nA4  - Tr, Ann\r\n"
      "TI  - A long\r\n  title  \r\nT1  - ignored\r\nBT  - Book\r\nPB  - Pub\r\nCY  - Leiden\r\nVL  - 4\r\n"
      "CP  - 2\r\nSP  - 12\r\nEP  - 19\r\nPY  - 2019\r\nDA  - 2018/05/17\r\nY2  - 2024/3/5\r\nDO  - 10/x\r\n"
      "L1  - http://l\r\nSN  - 978\r\nET  - 2\r\nAB  - abstract\r\nN1  - note\r\nZZ  - ignored\r\nER  - \r\n"
      "TY  - JOUR\nTI  - First\nEP  - 3\nTY  - WEB\nTI  - Second\nID  - kept\n";
  EXPECT_EQ(
      summary(read_ris_records(text)),
      R"({"id":"","kind":"chapter","citekey":"vanderberg2019","title":"A long title",)"
      R"("authors":[{"family":"Van der Berg","given":"Anna"}],"editors":[{"family":"Damme","given":"Jean van"}],)"
      R"("translators":[{"family":"Tr","given":"Ann"}],"containerTitle":"Book","publisher":"Pub",)"
      R"("place":"Leiden","issuedYear":2019,"issuedMonth":5,"issuedDay":17,"volume":"4","issue":"2","pages":"12-19",)"
      R"("edition":"2","doi":"10/x","url":"http://l","accessed":"2024-03-05","isbn":"978","note":"abstract"})"
      "\n"
      R"({"id":"","kind":"webpage","citekey":"kept","title":"First"})"
      "\n");
}

// Every RIS type of the table, whatever its letter case: the value is upper-cased in full (a
// dotless "ı" is a capital I), and an unknown type is a generic source without a warning.
TEST(RisReader, TypesGiveKinds) {
  const std::pair<const char*, const char*> types[] = {
      {"BOOK", "book"},          {"ebook", "book"},
      {" EdBook ", "book"},      {"CHAP", "chapter"},
      {"ECHAP", "chapter"},      {"JOUR", "article-journal"},
      {"EJOUR", "article-journal"}, {"NEWS", "article-newspaper"},
      {"MGZN", "article-magazine"}, {"ELEC", "webpage"},
      {"BLOG", "webpage"},       {"WEB", "webpage"},
      {"ICOMM", "webpage"},      {"THES", "thesis"},
      {"RPRT", "report"},        {"UNPB", "manuscript"},
      {"MANSCPT", "manuscript"}, {"INTV", "interview"},
      {"\u0131ntv", "interview"}, {"MPCT", "motion-picture"},
      {"VIDEO", "motion-picture"}, {"PCOMM", "personal-communication"},
      {"GEN", "other"},          {"", "other"},
  };
  for (const auto& [type, kind] : types) {
    const ReferenceImport read = read_ris_records("TY  - " + std::string(type) + "\nTI  - T\nER  - ");
    ASSERT_EQ(read.sources.size(), 1u) << type;
    EXPECT_EQ(json::write_compact(read.sources[0].kind), "\"" + std::string(kind) + "\"") << type;
    EXPECT_TRUE(read.warnings.empty()) << type;
  }
}

TEST(RisReader, WarningsAndDates) {
  EXPECT_EQ(summary(read_ris_records("AU  - \nER  -\nID  - x\nER  - ")),
            R"({"id":"","kind":"other","citekey":"source1","title":""})"
            "\n"
            R"({"id":"","kind":"other","citekey":"x","title":""})"
            "\n! RIS record 1 has no TY line; imported as a generic source.\n"
            "! RIS record 1 has no title; imported as an untitled source.\n"
            "! RIS \"x\" has no TY line; imported as a generic source.\n"
            "! RIS \"x\" has no title; imported as an untitled source.\n");
  EXPECT_EQ(summary(read_ris_records("nothing\nTY\n")), "! No RIS records could be read from this file.\n");

  struct DateCase {
    const char* value;
    std::string expected;
  };
  const DateCase dates[] = {
      {"2020/05/17", "2020-05-17"},
      {"2020/13/40", "2020"},
      {"Spring 1999", "1999"},
      {"2021/Mar/03", "2021-03-03"},
      {"2021/3", "2021-03"},
      {"812", "0812"},
      {"+2020/5/0", "2020-05"},
      {"2020/May 5th/9", "2020-05-09"},
      {"n.d.", ""},
  };
  for (const auto& d : dates) EXPECT_EQ(format_accessed_date(parse_ris_date(d.value)), d.expected) << d.value;
  EXPECT_EQ(format_accessed_date(parse_ris_date("2021/Mar/03", false)), "2021");
  // The four digits do not count the sign.
  EXPECT_EQ(format_accessed_date(ReferenceDate{-5, 1, std::nullopt}), "-0005-01");
}

TEST(CslJsonReader, Dates) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"date-parts": [["2020", 2]]})", "2020/2/-"},
      {R"({"date-parts": [[" -44 ", "+3", 31]]})", "-44/3/31"},
      {R"({"date-parts": [["+-5", 2]]})", "-/2/-"},
      // A year keeps the low 32 bits of its integer; a month or day must be 1 to 12 or 31 as it is.
      {R"({"date-parts": [["4294969316", "4294967297", "4294967299"]]})", "2020/-/-"},
      {R"({"date-parts": [["99999999999999999999999"]]})", "-159383553/-/-"},
      // Raw text is read like an RIS date, its month by number only.
      {R"({"raw": "2020-(02)-03"})", "2020/2/3"},
      {R"({"raw": "2020/Feb/03"})", "2020/-/3"},
      {R"({"raw": 5, "literal": "1999"})", "-/-/-"},
      {R"({"literal": "c. 1999"})", "1999/-/-"},
      {R"("2020")", "-/-/-"},
  };
  for (const auto& [value, expected] : cases) {
    const ReferenceDate d = parse_csl_date(json::parse(value).value());
    const auto part = [](const auto& n) { return n ? std::to_string(*n) : std::string("-"); };
    EXPECT_EQ(part(d.year) + "/" + part(d.month) + "/" + part(d.day), expected) << value;
  }
}

TEST(RisReader, TagLines) {
  EXPECT_TRUE(parse_ris_line("TY  - BOOK"));
  EXPECT_TRUE(parse_ris_line("A1-x"));
  EXPECT_FALSE(parse_ris_line("ty  - BOOK"));
  EXPECT_FALSE(parse_ris_line("TY"));
  EXPECT_FALSE(parse_ris_line("TY  x"));
  EXPECT_EQ(parse_ris_line("T1 \t-  The  Title ")->value, "The  Title");
}

TEST(CslJsonReader, RecordsAndWarnings) {
  const std::string text = R"([
    {"id": "a", "type": "document", "title": "Doc", "author": ["World Health Organization", "  ", 3, {"given": " "}],
     "issued": {"date-parts": [["2020", 2, 40]]}, "containerTitle": "CT", "number": 7, "pages": "1-2",
     "doi": "10/d", "accessed": {"raw": "2024-1-2"}},
    {"id": 12, "type": "dataset", "issued": {"raw": "2020-02-30"}, "title": ["", "Arr"]},
    "not a record",
    {"type": 5, "title": " ", "issued": "2020", "author": [{"family": 1984}, {"family": ["", "Smith"]}]},
    {"title": "Lit", "issued": {"literal": "2020-Feb"}, "editor": "x"}
  ])";
  auto r = read_csl_json_records(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(
      summary(*r),
      R"({"id":"","kind":"other","citekey":"a","title":"Doc","authors":[{"literal":"World Health Organization"}],)"
      R"("containerTitle":"CT","issuedYear":2020,"issuedMonth":2,"issue":"7","pages":"1-2","doi":"10/d","accessed":"2024-01-02"})"
      "\n"
      R"({"id":"","kind":"other","citekey":"12","title":"Arr","issuedYear":2020,"issuedMonth":2,"issuedDay":30})"
      "\n"
      R"({"id":"","kind":"other","citekey":"1984","title":"","authors":[{"family":"1984"},{"family":"Smith"}]})"
      "\n"
      R"({"id":"","kind":"other","citekey":"lit2020","title":"Lit","issuedYear":2020})"
      "\n"
      "! Record 2 (\"12\"): unknown type \"dataset\"; imported as a generic source.\n"
      "! Record 3 is not a CSL-JSON object and could not be imported.\n"
      "! Record 4 (\"\") has no title; imported as an untitled source.\n");
  EXPECT_EQ(read_csl_json_records("3").error(), "CSL-JSON must be a record or an array of records.");
  EXPECT_EQ(summary(read_csl_json_records(R"({"title": "One"})").value()),
            R"({"id":"","kind":"other","citekey":"one","title":"One"})"
            "\n");
}

TEST(CslJsonReader, NamesFromValues) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("  Plato ")", R"({"literal":"Plato"})"},
      {R"("   ")", "none"},
      {R"({"family": 1984})", R"({"family":"1984"})"},
      {R"({"family": 1.5, "given": " Ann "})", R"({"family":"1.5","given":" Ann "})"},
      {R"({"family": ["", "Smith"]})", R"({"family":"Smith"})"},
      {R"({"given": " "})", "none"},
      {R"({"literal": true, "family": null, "given": {}})", "none"},
      {"true", "none"},
      {"[\"a\"]", "none"},
  };
  for (const auto& [value, expected] : cases) {
    auto name = contributor_from_value(json::parse(value).value());
    EXPECT_EQ(name ? json::write_compact(*name) : "none", expected) << value;
  }
}

TEST(SourceOrder, SortKeys) {
  const auto key = [](const char* authors, const char* editors, const char* title) {
    model::Source s;
    s.authors = json::read_text<std::vector<model::Contributor>>(authors).value();
    s.editors = json::read_text<std::vector<model::Contributor>>(editors).value();
    s.title = title;
    return source_sort_key(s);
  };
  EXPECT_EQ(key("[]", "[]", "The Hobbit"), "hobbit");
  EXPECT_EQ(key("[]", "[]", "An Essay"), "essay");
  EXPECT_EQ(key("[]", "[]", "Theory of Colours"), "theory of colours");
  EXPECT_EQ(key("[]", "[]", "A"), "a");
  EXPECT_EQ(key("[]", "[]", "ÉTUDES"), "études");
  EXPECT_EQ(key(R"([{"given":"Ann"}])", "[]", "T"), "ann");
  EXPECT_EQ(key("[]", R"([{"literal":"UNESCO"}])", "T"), "unesco");
  EXPECT_EQ(key(R"([{"literal":"","family":"Smith"}])", R"([{"family":"Ed"}])", "The T"), "t");
  EXPECT_EQ(key(R"([{}])", "[]", "T"), "t");

  model::Source a, b;
  a.title = b.title = "Same";
  a.id = "2";
  b.id = "10";
  EXPECT_TRUE(source_sorts_before(b, a));
  b.title = "Samez";
  EXPECT_TRUE(source_sorts_before(a, b));
}

}  // namespace
}  // namespace sorvel::domain::references
