// The World's checked keys are read by their own readers on every road: JSON text (the World's
// key form and positional form), a value handed over, borrowed, and tracked. Each road refuses a
// bad value with the key's own sentence, the text road placing it where the value ends; null is
// none for the optional parts and refused for the lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "model/world/boards/board_records.hpp"
#include "model/world/building/theme.hpp"
#include "model/world/building/wiki_layouts.hpp"
#include "model/world/building/writing_links.hpp"
#include "model/world/knowledge/assistance_decisions.hpp"
#include "model/world/knowledge/knowledge_checks.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world/theme/theme_checks.hpp"

namespace sorvel::model {
namespace {

// The World's four required keys in an object left open: a test appends a comma and one more key,
// then the closing brace. With the brace alone it is the smallest World these tests read.
const std::string kHead = R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u")";

// A text that fails to parse is recorded as a test failure and gives a null value, so the caller
// carries on instead of reading a value that is not there.
json::Value parsed(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? std::move(v).value() : json::Value();
}

// Success becomes the empty string, so results of different types can be compared as plain text.
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? std::string() : r.error();
}

// The key's readers, each answering "" or its refusal.
struct Readers {
  std::string (*text)(const std::string&);
  std::string (*taken)(json::Value&&);
  std::string (*borrowed)(const json::Value&);
  std::string (*tracked)(const json::Value&, json::UnknownKeySink&);
};

// The five readers are template arguments, so the lambdas below capture nothing and convert to the
// plain pointers in Readers. Each parameter's exact signature also picks the right overload when
// one name, such as read_world_theme, is given five times.
template <class T, Result<T> (*A)(json::TextCursor&), Result<T> (*B)(json::TextCursor&),
          Result<T> (*C)(json::Value&&), Result<T> (*D)(const json::Value&),
          Result<T> (*E)(const json::Value&, json::UnknownKeySink&)>
constexpr Readers readers() {
  return Readers{[](const std::string& text) {
                   const std::string a = error_of(json::read_whole_text<T, A>(text));
                   // Both text readers must give the same sentence and the same place. The
                   // comparison tells something only where A and B differ, as for knowledge,
                   // writingLinks and bible; the other keys pass one function twice.
                   EXPECT_EQ(a, error_of(json::read_whole_text<T, B>(text)));
                   return a;
                 },
                 [](json::Value&& v) { return error_of(C(std::move(v))); },
                 [](const json::Value& v) { return error_of(D(v)); },
                 [](const json::Value& v, json::UnknownKeySink& keys) { return error_of(E(v, keys)); }};
}

struct Key {
  const char* key;
  // Counted from zero, and at most 26, the last index of the table in positional().
  std::size_t position;  // in the positional form
  Readers read;
  std::string refused;  // a value the key's rule refuses
  std::string message;
  bool optional;  // null is none (else the list refuses it)
};

std::vector<Key> keys() {
  const std::string colors =
      R"("colors":{"background":"#ffffff","surface":"#ffffff","text":"#000000","muted":"#000000",)"
      R"("accent":"#000000"})";
  // Each refused value is well-formed JSON, so the failure comes from a rule of the key and not
  // from the parser. The boards, for example, name each other as parent, a over b and b over a,
  // and the two writing links share the book "b".
  return {
      {"theme", 1,
       readers<std::optional<WorldTheme>, read_world_theme, read_world_theme, read_world_theme,
               read_world_theme, read_world_theme>(),
       R"({"version":2,"preset":"paper","bodyFont":"sans","headingFont":"sans",)" + colors +
           R"(,"includeInReaderExport":false})",
       std::string(domain::kUnsupportedTheme), true},
      {"wikiPages", 2,
       readers<std::vector<WikiPageLayout>, read_wiki_layouts_a, read_wiki_layouts_a, read_wiki_layouts_c,
               read_wiki_layouts_d, read_wiki_layouts_e>(),
       R"([{"blocks":[]},{"blocks":[]}])", std::string(kWikiPagesRefused), false},
      {"assistanceDecisions", 3,
       readers<std::vector<WorldAssistanceDecision>, read_assistance_decisions, read_assistance_decisions,
               read_assistance_decisions, read_assistance_decisions, read_assistance_decisions>(),
       R"([{"id":"a","worldId":"w","scope":"audit","scopeId":"s","findingId":"f","reason":"r",)"
       R"("decision":"dismissed"}])",
       std::string(kAssistanceDecisionRefused), false},
      {"knowledge", 4,
       readers<std::optional<WorldKnowledge>, read_world_knowledge_a, read_world_knowledge_b,
               read_world_knowledge_c, read_world_knowledge_d, read_world_knowledge_e>(),
       R"({"propositions":[],"records":[],"decisions":[{"id":"d","findingId":"f","reason":" "}]})",
       std::string(kKnowledgeDecisionRefused), true},
      {"writingLinks", 7,
       readers<std::vector<WorldLinkPreferences>, read_writing_links_a, read_writing_links_b,
               read_writing_links_c, read_writing_links_d, read_writing_links_e>(),
       R"([{"bookId":"b","mode":"off","rules":[]},{"bookId":"b","mode":"off","rules":[]}])",
       std::string(kWritingLinkBookRefused), false},
      {"boards", 24,
       readers<std::vector<WorldBoard>, read_world_boards, read_world_boards, read_world_boards,
               read_world_boards, read_world_boards>(),
       R"([{"id":"a","name":"A","experience":{"parentBoardId":"b"}},)"
       R"({"id":"b","name":"B","experience":{"parentBoardId":"a"}}])",
       "Canvas rooms cannot contain a parent cycle or more than 64 nested rooms.", false},
      {"bible", 26,
       readers<std::optional<SeriesBible>, read_series_bible_a, read_series_bible_b, read_series_bible_c,
               read_series_bible_d, read_series_bible_e>(),
       R"({"sections":[{"id":"s","title":"t","body":"b","derivation":{"horizon":null,"sources":[]}}]})",
       "Bible derivation is missing its composition choices.", true},
  };
}

// The positional World holding `value` at `position`, every other field at its empty value.
std::string positional(std::size_t position, const std::string& value) {
  // Indexes 10 to 13 hold the four required strings. The entries stand in the record's order, so a
  // field added or moved there shifts both this table and the positions in keys().
  std::vector<std::string> at = {"null",  "null",  "[]", "[]",     "null",   "null",   "[]",
                                 "[]",    "[]",    "[]", R"("i")", R"("n")", R"("c")", R"("u")",
                                 R"("")", R"("")", "[]", "[]",     "{}",     "null",   "[]",
                                 "[]",    "[]",    "[]", "[]",     "[]",     "null"};
  // The array is cut after the tested value, but never before index 13, or a required field would
  // be missing. Theme at 1 gives 14 elements, boards at 24 gives 25 and bible at 26 gives all 27.
  // A position past 26 would pad with empty strings, which are not JSON.
  at.resize(std::max<std::size_t>(position + 1, 14));
  at[position] = value;
  std::string out = "[";
  for (std::size_t i = 0; i < at.size(); ++i) out += (i ? "," : "") + at[i];
  return out + "]";
}

// The text road's answer is the measure for the three value roads, and it is returned with its
// place so that the caller can check the column too.
std::string world_error_on_every_road(const std::string& text) {
  const std::string from_text = error_of(world_from_json_text(text));
  // A parsed value no longer knows its place in the text, so the place is cut off before
  // comparing. The last occurrence is sought, and when there is none, as on success, rfind gives
  // npos and the whole string is kept.
  const std::string plain = from_text.substr(0, from_text.rfind(" at line "));
  // One parsed value serves the two borrowing roads. The consuming road parses its own copy, since
  // it may leave its argument emptied.
  json::Value value = parsed(text);
  EXPECT_EQ(error_of(deserialize_world_value_ref(value)), plain) << text;
  json::UnknownKeyPointers unknown;
  EXPECT_EQ(error_of(deserialize_world_value_e(value, unknown)), plain) << text;
  EXPECT_EQ(error_of(deserialize_world_value(parsed(text))), plain) << text;
  return from_text;
}

TEST(WorldKeyReaders, EachRoadRefusesWithTheKeysSentenceWhereItsValueEnds) {
  for (const Key& k : keys()) {
    const std::string prefix = kHead + ",\"" + k.key + "\":";
    const std::string text = prefix + k.refused + "}";
    // The column is that of the value's last character, counted from 1, so the closing brace is
    // left out. For wikiPages the prefix has 65 characters and the refused value 29, which gives
    // column 94.
    const std::string at_end = " at line 1 column " + std::to_string(prefix.size() + k.refused.size());
    EXPECT_EQ(world_error_on_every_road(text), k.message + at_end) << k.key;
    // Only the sentence and the line are compared here, because the column depends on the
    // placeholders standing before the value.
    EXPECT_EQ(world_error_on_every_road(positional(k.position, k.refused)).rfind(k.message + " at line 1", 0),
              0u)
        << k.key;
    // The key's own readers give the same sentence; alone, the text stops at the value's end.
    EXPECT_EQ(k.read.text(k.refused), k.message + " at line 1 column " + std::to_string(k.refused.size()))
        << k.key;
    // Each call parses the text afresh, so no reader sees a value that an earlier one has changed
    // or taken.
    EXPECT_EQ(k.read.taken(parsed(k.refused)), k.message) << k.key;
    EXPECT_EQ(k.read.borrowed(parsed(k.refused)), k.message) << k.key;
    json::UnknownKeyPointers unknown;
    EXPECT_EQ(k.read.tracked(parsed(k.refused), unknown), k.message) << k.key;
  }
}

// The refusal for a list is the general type error, not the key's own sentence, so null never gets
// as far as the rule tested above.
TEST(WorldKeyReaders, NullIsNoneForAPartAndRefusedForAList) {
  for (const Key& k : keys()) {
    const std::string prefix = kHead + ",\"" + k.key + "\":";
    const std::string text = prefix + "null}";
    json::UnknownKeyPointers unknown;
    if (k.optional) {
      auto world = world_from_json_text(text);
      // This must stop the test on failure, because the next line dereferences the result.
      ASSERT_TRUE(world.ok()) << k.key << ": " << world.error();
      // Written out again, a World with the key given as null equals one without the key, so null
      // leaves no trace in the saved text.
      EXPECT_EQ(world_to_pretty_json(*world), world_to_pretty_json(*world_from_json_text(kHead + "}")));
      EXPECT_EQ(world_error_on_every_road(text), "") << k.key;
      // The leading space checks that the text reader skips white space before it looks for null.
      // A default json::Value is null, which serves the three value readers.
      for (const std::string& e : {k.read.text(" null"), k.read.taken(json::Value()),
                                   k.read.borrowed(json::Value()), k.read.tracked(json::Value(), unknown)})
        EXPECT_EQ(e, "") << k.key;
      // Given as null and then again, the key is still repeated.
      EXPECT_EQ(error_of(world_from_json_text(prefix + "null,\"" + k.key + "\":null}"))
                    .rfind(std::string("duplicate field `") + k.key + "`", 0),
                0u)
          << k.key;
    } else {
      const std::string refused = "invalid type: null, expected a sequence";
      // The 4 is the length of null. For wikiPages that is 65 + 4, column 69.
      EXPECT_EQ(world_error_on_every_road(text),
                refused + " at line 1 column " + std::to_string(prefix.size() + 4))
          << k.key;
      // Read alone, the text has no prefix, so the column is just the length of null.
      EXPECT_EQ(k.read.text("null"), refused + " at line 1 column 4") << k.key;
      EXPECT_EQ(k.read.borrowed(json::Value()), refused) << k.key;
      EXPECT_EQ(k.read.taken(json::Value()), refused) << k.key;
      EXPECT_EQ(k.read.tracked(json::Value(), unknown), refused) << k.key;
    }
  }
}

}  // namespace
}  // namespace sorvel::model
