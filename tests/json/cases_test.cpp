// The 15 rows of test vectors of issue 2's appendix, one table of cases per row, checked against
// the Parts named beside each table. Text-path messages carry " at line L column C".
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/json/read_outcome.hpp"
#include "tests/json/test_records.hpp"

namespace sorvel::json::internal {
// Declared by hand to reach a switch inside the library. It is global to the process: each loop
// below that ends with it true is followed by a reset to false, or later tests would run on the
// forced buffered path.
extern bool g_force_buffered_tags;
}

namespace sorvel::testrec {
namespace {

using json::Value;

struct Case {
  std::string input;
  std::string expected;
};

// `read` is one of the readers, text<T> or value<T>, returning "ok: " with the rewritten value or
// the message. EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the
// input is printed to tell them apart.
void run(const std::vector<Case>& cases, const std::function<std::string(std::string_view)>& read) {
  for (const Case& c : cases) EXPECT_EQ(read(c.input), c.expected) << "input: " << c.input;
}

// Row 1: empty text, missing key at the closing brace, trailing comma.
TEST(Row01Positions, Table) {
  // Columns count the bytes read so far on the line, so empty text fails at column 0.
  EXPECT_EQ(text<Value>(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(text<BookMetadata>("{}"), "missing field `title` at line 1 column 2");
  EXPECT_EQ(text<std::vector<std::int32_t>>("[1,]"), "trailing comma at line 1 column 4");
  run({{"{\"title\":\"a\",}", "trailing comma at line 1 column 14"},
       {"\n\n  {}", "missing field `title` at line 3 column 4"},
       {"{}\n", "missing field `title` at line 1 column 2"},
       {"{\"title\":\"a\"} x", "trailing characters at line 1 column 15"},
       {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
       {"{\"title\" 1}", "expected `:` at line 1 column 10"},
       {"{\"title\":\"a\" \"b\"}", "expected `,` or `}` at line 1 column 14"},
       {"{1:2}", "key must be a string at line 1 column 2"},
       {"{title:\"a\"}", "key must be a string at line 1 column 2"},
       {"{\"title\":\"a\",'b':1}", "key must be a string at line 1 column 14"},
       {"{\"title\":\"a\",[1]:1}", "key must be a string at line 1 column 14"},
       {"{\"title\":\"a\",\"x\":{null:1}}", "key must be a string at line 1 column 19"},
       {"{\"title\":", "EOF while parsing a value at line 1 column 9"},
       {"{\"title\":\"a", "EOF while parsing a string at line 1 column 11"},
       {"{\"title\":\"a\"", "EOF while parsing an object at line 1 column 12"},
       {"{\"title\":nul}", "expected ident at line 1 column 13"},
       {"{\"title\":\"a\\x\"}", "invalid escape at line 1 column 13"},
       {"{\"title\":\"a\nb\"}",
        "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
       {"{\"title\":\"\\ud800\"}", "unexpected end of hex escape at line 1 column 17"},
       {"{\"title\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 16"},
       {"{\"title\":\"\\u12\"}", "invalid escape at line 1 column 16"},
       {"{\"title\":\"\xff\"}", "invalid unicode code point at line 1 column 12"},
       // The value of a key passed over is held to UTF-8 as well, its keys included.
       {"{\"title\":\"t\",\"zz\":\"\xff\"}", "invalid unicode code point at line 1 column 21"},
       {"{\"title\":\"t\",\"zz\":[{\"\xC3\":1}]}", "invalid unicode code point at line 1 column 23"},
       {"{\"title\":\"t\",\"zz\":\"caf\xC3\xA9\"}", "ok: {\"title\":\"t\"}"},
       {"{\"title\":\"\\ud83d\\ude00\"}", "ok: {\"title\":\"\xF0\x9F\x98\x80\"}"},
       {"{\"\\u0074itle\":\"x\"}", "ok: {\"title\":\"x\"}"},
       {"{\"Title\":\"x\"}", "missing field `title` at line 1 column 13"}},
      text<BookMetadata>);
  // After a comma the list needs a value, so text ending there lacks a value, while text ending
  // after an element leaves the list open. `1e400` is refused at its last digit, column 6, before
  // the element type matters.
  run({{"[1,2", "EOF while parsing a list at line 1 column 4"},
       {"[1 2]", "expected `,` or `]` at line 1 column 4"},
       {"[1,", "EOF while parsing a value at line 1 column 3"},
       {"[-]", "invalid number at line 1 column 3"},
       {"[01]", "invalid number at line 1 column 3"},
       {"[1.]", "invalid number at line 1 column 4"},
       {"[1e]", "invalid number at line 1 column 4"},
       {"[1e400]", "number out of range at line 1 column 6"}},
      text<std::vector<std::int32_t>>);
}

// Row 2: integer ranges and forms, both paths.
TEST(Row02Integers, Table) {
  // 4294967295 is the largest u32 and the next number is refused as an integer.
  // 9223372036854775808 is still named as an integer, though too large for i64, while
  // -9223372036854775809 fits no 64-bit integer and is named as a floating point. `-0`, `2.0` and
  // `1e3` count as floating point too, so no integer field takes them, whole or not.
  std::vector<Case> cases = {
      {R"({"u32":4294967295})", "ok: {\"u32\":4294967295,\"u8\":0,\"i64\":0,\"f32\":0.0,\"f64\":0.0}"},
      {R"({"u32":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"u32":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"u32":1e3})", "invalid type: floating point `1000.0`, expected u32"},
      {R"({"u32":-0})", "invalid type: floating point `-0.0`, expected u32"},
      {R"({"u32":2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"u32":1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"u32":"5"})", "invalid type: string \"5\", expected u32"},
      {R"({"u8":300})", "invalid value: integer `300`, expected u8"},
      {R"({"i64":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"i64":-9223372036854775809})",
       "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {R"({"i64":1e20})", "invalid type: floating point `1e20`, expected i64"},
      {R"({"u32":null})", "invalid type: null, expected u32"},
      {R"({"u32":true})", "invalid type: boolean `true`, expected u32"},
      {R"({"u32":[1]})", "invalid type: sequence, expected u32"},
  };
  run(cases, value<Numbers>);
  // The seven bytes of `{"u32":` and ten digits put the end of the value at column 17.
  EXPECT_EQ(text<Numbers>(R"({"u32":4294967296})"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 17");
  EXPECT_EQ(text<Numbers>(R"({"u32":-0})"),
            "invalid type: floating point `-0.0`, expected u32 at line 1 column 9");
  // A map or list is refused before its opening bracket is read, so the column is that of the
  // colon, 7, and not 8.
  EXPECT_EQ(text<Numbers>(R"({"u32":{"a":1}})"), "invalid type: map, expected u32 at line 1 column 7");
  EXPECT_EQ(text<Numbers>(R"({"u8":"\t\"x\u0001"})"),
            "invalid type: string \"\\t\\\"x\\u{1}\", expected u8 at line 1 column 19");
  // The text path reads whatever it found in place of a number whole (or fails inside it) before
  // naming it: the position is after the value, or at the fault within it.
  run({{R"({"u32":null})", "invalid type: null, expected u32 at line 1 column 11"},
       {R"({"u32":false})", "invalid type: boolean `false`, expected u32 at line 1 column 12"},
       {R"({"u32":nil})", "expected ident at line 1 column 9"},
       {R"({"u32":tru})", "expected ident at line 1 column 11"},
       {R"({"u32":x})", "expected value at line 1 column 8"},
       {R"({"u32":"a\qb"})", "invalid escape at line 1 column 11"},
       {R"({"u32":"ab)", "EOF while parsing a string at line 1 column 10"},
       {R"({"u32":[1]})", "invalid type: sequence, expected u32 at line 1 column 7"},
       {R"({"i64":1.25e2})", "invalid type: floating point `125.0`, expected i64 at line 1 column 13"}},
      text<Numbers>);
}

// Row 3: 32-bit floats.
TEST(Row03Float32, Table) {
  // An integer literal is accepted by both float widths, although a floating point is refused by
  // the integer fields.
  auto t = json::read_text<Numbers>(R"({"f32":3,"f64":3})");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->f32, 3.0f);
  EXPECT_EQ(t->f64, 3.0);
  t = json::read_text<Numbers>(R"({"f32":0.1})");
  ASSERT_TRUE(t.ok());
  // Exact equality is meant: the field must hold the float nearest to 0.1.
  EXPECT_EQ(t->f32, 0.1f);
  // 1e39 is a valid double but lies above the largest float, about 3.4e38, so the field's own
  // width decides. Too small a number is no fault: 1e-50 reads as 0.0.
  EXPECT_EQ(text<Numbers>(R"({"f32":1e39})"), "number out of range at line 1 column 11");
  EXPECT_EQ(text<Numbers>(R"({"f32":1e-50})"), "ok: {\"u32\":0,\"u8\":0,\"i64\":0,\"f32\":0.0,\"f64\":0.0}");
  // A defaulted field cannot hold null, so the value path refuses too (see engine_test.cpp).
  EXPECT_EQ(value<Numbers>(R"({"f32":1e39})"), "number out of range");
  EXPECT_EQ(text<Numbers>(R"({"f64":1e400})"), "number out of range at line 1 column 12");
  EXPECT_EQ(text<Numbers>(R"({"f64":1e-400})"), "ok: {\"u32\":0,\"u8\":0,\"i64\":0,\"f32\":0.0,\"f64\":0.0}");
  EXPECT_EQ(text<Numbers>(R"({"f64":"x"})"), "invalid type: string \"x\", expected f64 at line 1 column 10");
}

// Row 4: null for required, defaulted and optional fields.
TEST(Row04Null, Table) {
  // The keys a Book must have, without the outer braces, so that each case can append the one key
  // it tests and close the object itself.
  const std::string base =
      R"("id":"b","metadata":{"title":"t"},"sections":[],"activeStyleProfileId":"p","styleProfiles":[],)"
      R"("exportSettings":{},"assets":[],"createdAt":"c","updatedAt":"u")";
  std::vector<Case> cases = {
      {R"({"title":null})", "invalid type: null, expected a string"},
  };
  run(cases, value<BookMetadata>);
  // A default stands in for an absent key, not for a null one, so `goals` and `proStyles` refuse
  // null. In the last case the wrong type of `metadata` is reported although `id` and others are
  // missing too, because missing fields are looked for after the present ones are read.
  run({{"{" + base + R"(,"goals":null})", "invalid type: null, expected a sequence"},
       {"{" + base + R"(,"proStyles":null})", "invalid type: null, expected a map"},
       {R"({"metadata":null})", "invalid type: null, expected struct BookMetadata"}},
      value<Book>);
  // An optional field takes null as empty, unlike the defaulted ones above.
  auto b = json::read_text<Book>("{" + base + R"(,"terminology":null})");
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_FALSE(b->terminology.has_value());
  // The first 39 characters are the whole message without its position, which depends on the
  // length of `base`.
  EXPECT_EQ(text<Book>("{" + base + R"(,"goals":null})").substr(0, 39),
            "invalid type: null, expected a sequence");
}

// Row 5: fault order, byte order on the value path, document order on the text path.
TEST(Row05FaultOrder, Table) {
  // A parsed value gives its keys in byte order, so `aliases` is read and refused before `tags`.
  // The text reader below meets `tags` first and stops there.
  EXPECT_EQ(value<WorldEntity>(R"({"tags":5,"aliases":"x"})"),
            "invalid type: string \"x\", expected a sequence");
  EXPECT_EQ(text<WorldEntity>(R"({"tags":5,"aliases":"x"})"),
            "invalid type: integer `5`, expected a sequence at line 1 column 9");
  // The type fault wins over the missing `id`, which is noticed once the present keys are done.
  EXPECT_EQ(value<WorldEntity>(R"({"tags":5})"), "invalid type: integer `5`, expected a sequence");
  EXPECT_EQ(value<WorldEntity>(R"({})"), "missing field `id`");
  EXPECT_EQ(value<WorldEntity>(R"({"id":"a","name":"n"})"), "missing field `kind`");
  EXPECT_EQ(value<WorldEntity>(R"({"id":"a","kind":"k","name":"n","bornDay":1.5})"),
            "invalid type: floating point `1.5`, expected i64");
  EXPECT_EQ(value<WorldEntity>(R"({"id":"a","kind":"k","name":"n","factPositions":{"x":3.0}})"),
            "invalid type: floating point `3.0`, expected u32");
  EXPECT_EQ(value<WorldEntity>(R"({"id":"a","kind":"k","name":"n","pinned":"true"})"),
            "invalid type: string \"true\", expected a boolean");
  // The unknown `x` is passed over whatever it holds, and the defaulted fields appear in the
  // written form although the input lacks them.
  EXPECT_EQ(value<WorldEntity>(R"({"id":"a","kind":"k","name":"n","x":[null,{"y":[]}]})"),
            "ok: {\"id\":\"a\",\"kind\":\"k\",\"name\":\"n\",\"aliases\":[],\"tags\":[],\"factPositions\":{},"
            "\"pinned\":false}");
  EXPECT_EQ(value<WorldEntity>(R"("a")"), "invalid type: string \"a\", expected struct WorldEntity");
}

// Gives an array of the first n elements, each fitting the Book slot at its index; the 24th, "x",
// is one more than a Book takes. n must be at most 24, the size of the table.
std::string book_array(std::size_t n) {
  static const char* elems[] = {
      "null", "{}",   "null", "[]",    "[]",   "[]",    "\"b\"", "{\"title\":\"t\"}",
      "[]",   "[]",   "[]",   "\"p\"", "[]",   "{}",    "[]",    "null",
      "null", "null", "null", "null",  "null", "\"c\"", "\"u\"", "\"x\""};
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ",";
    s += elems[i];
  }
  return s + "]";
}

// Row 6: Book positional arrays.
TEST(Row06BookPositional, Table) {
  // The number in the message is the index of the first required slot left without an element, not
  // the count given. With 3 elements, slots 3 to 5 can do without one and `id` at index 6 cannot,
  // so the text says 6.
  auto msg = [](int i) {
    return "invalid length " + std::to_string(i) + ", expected struct Book with 23 elements";
  };
  for (std::size_t n = 0; n <= 24; ++n) {
    std::string in = book_array(n);
    std::string v = value<Book>(in);
    std::string t = text<Book>(in);
    if (n <= 6) {
      EXPECT_EQ(v, msg(6)) << n;
    } else if (n == 7) {
      EXPECT_EQ(v, msg(7));
    } else if (n <= 10) {
      EXPECT_EQ(v, msg(10)) << n;
    } else if (n >= 19 && n <= 21) {
      EXPECT_EQ(v, msg(21)) << n;
    } else if (n == 23) {
      EXPECT_EQ(v.substr(0, 3), "ok:");
      EXPECT_EQ(t, v);
    } else if (n == 24) {
      EXPECT_EQ(v, "invalid length 24, expected fewer elements in array");
      // The two paths differ on a surplus element: the value path knows the full length, the text
      // path stops where the list should close. The array ends in `"x"]`, four bytes, so the
      // opening quote is at size - 3.
      EXPECT_EQ(t, "trailing characters at line 1 column " + std::to_string(in.size() - 3));
    }
    if (n < 23) {
      // Holds for every short array, including the lengths with no exact text above: the text path
      // gives the value path's message, placed at the closing bracket.
      EXPECT_EQ(t, v + " at line 1 column " + std::to_string(in.size())) << n;
    }
  }
  // Replaces the closing `]` by `,]`, which makes the text one byte longer and puts the refused
  // bracket at size + 1.
  EXPECT_EQ(text<Book>(book_array(23).substr(0, book_array(23).size() - 1) + ",]"),
            "trailing comma at line 1 column " + std::to_string(book_array(23).size() + 1));
}

// A positional form of the first fields only: its length texts count those, and the later keys
// are read from an object alone.
TEST(ShortPositionalForm, Table) {
  // `id` is required and `count` falls back to 0, so one element is enough. `note` has no slot: a
  // third element is refused even when it is a text that `note` would take.
  run({{"[]", "invalid length 0, expected struct ShortArray with 2 elements"},
       {R"(["a"])", R"(ok: {"id":"a","count":0})"},
       {R"(["a",1])", R"(ok: {"id":"a","count":1})"},
       {R"(["a",1,"n"])", "invalid length 3, expected fewer elements in array"},
       {R"({"id":"a","note":"n"})", R"(ok: {"id":"a","count":0,"note":"n"})"}},
      value<ShortArray>);
  EXPECT_EQ(text<ShortArray>("[]"),
            "invalid length 0, expected struct ShortArray with 2 elements at line 1 column 2");
  EXPECT_EQ(text<ShortArray>(R"(["a",1])"), R"(ok: {"id":"a","count":1})");
  EXPECT_EQ(text<ShortArray>(R"(["a",1,"n"])"), "trailing characters at line 1 column 8");
}

// A field read tolerantly: a text is taken, the first of repeats; anything else, however deep, is
// passed over as an undeclared key's value is. The other keys keep their rules.
TEST(TolerantField, Table) {
  // Far deeper than the 127 levels that a parsed value may have, so passing a value over must not
  // draw on the nesting budget.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // A value that is not a text does not count as the first: 1 and then "m" gives "m", while "n"
  // and then "m" keeps "n". A repeated `id` is still refused, at the closing quote of its second
  // key.
  run({{R"({"id":"a","note":"n"})", R"(ok: {"id":"a","note":"n"})"},
       {R"({"id":"a","note":5})", R"(ok: {"id":"a"})"},
       {R"({"id":"a","note":{"x":[true]},"note":null})", R"(ok: {"id":"a"})"},
       {R"({"id":"a","note":"n","note":"m"})", R"(ok: {"id":"a","note":"n"})"},
       {R"({"id":"a","note":1,"note":"m"})", R"(ok: {"id":"a","note":"m"})"},
       {R"({"id":"a","note":)" + deep + "}", R"(ok: {"id":"a"})"},
       {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"}},
      text<TolerantNote>);
  // A damaged value passed over fails as an undeclared key's does (`nute` is one).
  for (const char* damaged : {"[1,]", "[1,}]", "{\"x\"}", "\"\\q\""}) {
    // `nute` is as long as `note`, so the two messages must agree in their columns as well as
    // their words.
    EXPECT_EQ(text<TolerantNote>(std::string(R"({"id":"a","note":)") + damaged + "}"),
              text<TolerantNote>(std::string(R"({"id":"a","nute":)") + damaged + "}"))
        << damaged;
  }
  run({{R"({"id":"a","note":"n"})", R"(ok: {"id":"a","note":"n"})"},
       {R"({"id":"a","note":[{"x":1}]})", R"(ok: {"id":"a"})"},
       {R"({"id":"a","note":false})", R"(ok: {"id":"a"})"}},
      value<TolerantNote>);
  // Reported where undeclared keys are, and a repeat is not refused where repeats are.
  json::UnknownKeyPointers skipped;
  auto parsed = json::parse(R"({"id":"a","note":2,"note":3})");
  ASSERT_TRUE(parsed.ok());
  // Both options are on at once: the repeated `note` must be let through by the refusal and be
  // reported, once, among the skipped keys.
  auto read = json::read_value<TolerantNote>(parsed.value(),
                                             {.unknown_keys = &skipped, .refuse_repeated_keys = true});
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(skipped.pointers(), std::vector<std::string>{"/note"});
}

// Like book_array, for TextRun: 22 elements that fit their slots and a 23rd, `0`, that is too
// many. n must be at most 23.
std::string run_array(std::size_t n) {
  static const char* elems[] = {"\"s\"", "false", "\"t\"", "false", "false", "false",    "false", "false",
                                "false", "\"x\"", "\"x\"", "\"x\"", "\"x\"", "\"x\"",    "\"x\"", "1.5",
                                "\"c\"", "1",     "1",     "1",     "1",     "\"left\"", "0"};
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ",";
    s += elems[i];
  }
  return s + "]";
}

// Row 7: TextRun arrays read from buffered content.
TEST(Row07ContentPositional, Table) {
  // Wraps the array in a paragraph node, so that the runs are read as part of a tagged body.
  auto block = [](std::size_t n) { return R"({"kind":"paragraph","id":"p","runs":[)" + run_array(n) + "]}"; };
  // Both settings must give the same texts, so which road the reader takes cannot be seen from its
  // messages.
  for (bool buffered : {false, true}) {
    json::internal::g_force_buffered_tags = buffered;
    std::string b0 = block(0), b15 = block(15), b23 = block(23);
    // Slots 0 and 1 can be left out and slot 2 cannot, hence length 2 for an empty array. With 15
    // elements the first required slot left empty is 17. The column is the end of the whole node,
    // not of the array.
    EXPECT_EQ(text<ContentNode>(b0),
              "invalid length 2, expected struct TextRun with 22 elements at line 1 column " +
                  std::to_string(b0.size()));
    EXPECT_EQ(text<ContentNode>(b15),
              "invalid length 17, expected struct TextRun with 22 elements at line 1 column " +
                  std::to_string(b15.size()));
    // Inside a tagged body a surplus element is counted and the expected number named. The same
    // array read directly as a TextRun, after the loop, gives other words on each path.
    EXPECT_EQ(
        text<ContentNode>(b23),
        "invalid length 23, expected 22 elements in sequence at line 1 column " + std::to_string(b23.size()));
    EXPECT_EQ(value<ContentNode>(b23), "invalid length 23, expected 22 elements in sequence");
    EXPECT_EQ(text<ContentNode>(block(22)).substr(0, 3), "ok:") << text<ContentNode>(block(22));
    EXPECT_EQ(text<ContentNode>(block(21)).substr(0, 17), "invalid length 21");
  }
  // The loop ended with the switch on; the direct reads below need it off.
  json::internal::g_force_buffered_tags = false;
  EXPECT_EQ(text<TextRun>(run_array(23)),
            "trailing characters at line 1 column " + std::to_string(run_array(23).size() - 1));
  EXPECT_EQ(value<TextRun>(run_array(23)), "invalid length 23, expected fewer elements in array");
  EXPECT_EQ(value<TextRun>(run_array(17)), "invalid length 17, expected struct TextRun with 22 elements");
}

// Row 8: enumeration words and forms.
TEST(Row08Enumerations, Table) {
  // Two words are joined by "or"; more are listed after "one of".
  run({{R"("perbook")", "unknown variant `perbook`, expected `perBook` or `continuous`"},
       {R"("continuous")", "ok: \"continuous\""}},
      value<BoxSetNumbering>);
  // A word may also be given as an object with that word as its single key and null as the value.
  // An object with no key or two is refused for its form before any word is looked at; with one
  // key, an unknown word is named as usual.
  run({{R"("Left")", "unknown variant `Left`, expected one of `left`, `center`, `right`, `justify`"},
       {R"("")", "unknown variant ``, expected one of `left`, `center`, `right`, `justify`"},
       {R"({"justify":null})", "ok: \"justify\""},
       {R"({"left":1})", "invalid type: integer `1`, expected unit"},
       {R"({"left":{}})", "invalid type: map, expected unit"},
       {R"({})", "invalid value: map, expected map with a single key"},
       {R"({"left":null,"right":null})", "invalid value: map, expected map with a single key"},
       {R"({"Left":null})", "unknown variant `Left`, expected one of `left`, `center`, `right`, `justify`"},
       {"2", "invalid type: integer `2`, expected string or map"},
       {"null", "invalid type: null, expected string or map"},
       {R"("l\u0065ft")", "ok: \"left\""}},
      value<TextAlignment>);
  // The text reader sees one character at a time, so its messages differ from those above. A
  // number or null fails where a string or an object must start, and a second key fails after the
  // first value, at column 12, where the closing brace was due.
  run({{"2", "expected value at line 1 column 1"},
       {"null", "expected value at line 1 column 1"},
       {R"({"justify":null})", "ok: \"justify\""},
       {R"({"left":1})", "invalid type: integer `1`, expected unit at line 1 column 9"},
       {R"({})", "expected value at line 1 column 2"},
       {R"({1:null})", "key must be a string at line 1 column 2"},
       {R"({"left":null,"right":null})", "expected value at line 1 column 12"},
       {R"("Left")",
        "unknown variant `Left`, expected one of `left`, `center`, `right`, `justify` at line 1 column 6"},
       {R"("l\u0065ft")", "ok: \"left\""}},
      text<TextAlignment>);
  EXPECT_EQ(value<Nothing>(R"("w")"), "unknown variant `w`, there are no variants");
  // Buffered content also takes `{}` beside the word.
  for (bool buffered : {false, true}) {
    json::internal::g_force_buffered_tags = buffered;
    EXPECT_EQ(text<ContentNode>(R"({"kind":"paragraph","id":"p","alignment":{"left":{}}})"),
              "ok: {\"kind\":\"paragraph\",\"id\":\"p\",\"runs\":[],\"alignment\":\"left\"}");
  }
  json::internal::g_force_buffered_tags = false;
  // Paragraph read by itself is not a tagged body, so the `{}` accepted above is refused here, at
  // the colon before its brace.
  EXPECT_EQ(text<Paragraph>(R"({"id":"p","alignment":{"left":{}}})"),
            "invalid type: map, expected unit at line 1 column 30");
  EXPECT_EQ(text<Paragraph>(R"({"id":"p","alignment":null})"), "ok: {\"id\":\"p\",\"runs\":[]}");
  // An absent `mode` takes its default and is written out.
  EXPECT_EQ(value<ListeningCuePresentation>("{}"), "ok: {\"mode\":\"inline\"}");
  EXPECT_EQ(value<ListeningCuePresentation>(R"({"mode":"Inline"})"),
            "unknown variant `Inline`, expected one of `inline`, `margin`, `reference`, `hidden`");
}

// Row 9: keys matched exactly; records that refuse unknown keys.
TEST(Row09UnknownKeys, Table) {
  EXPECT_EQ(value<Part>(R"({"ID":"a"})"), "missing field `id`");
  // The message lists the accepted keys in declared order; with a single key "one of" is dropped,
  // and with none it says so.
  EXPECT_EQ(value<WikiPageBlock>(R"({"id":"a","kind":"k","Title":"t"})"),
            "unknown field `Title`, expected one of `id`, `kind`, `title`, `sourceId`, `text`, `entryIds`, "
            "`firstVisibleIn`");
  // The space after the key is column 29: the key is refused before its colon, at column 30, is
  // read.
  EXPECT_EQ(text<WikiPageBlock>(R"({"id":"a","kind":"k","Title" :"t"})"),
            "unknown field `Title`, expected one of `id`, `kind`, `title`, `sourceId`, `text`, `entryIds`, "
            "`firstVisibleIn` at line 1 column 29");
  EXPECT_EQ(value<EntryDeleteRequest>(R"({"entryId":"a","note":"n"})"),
            "unknown field `note`, expected `entryId`");
  EXPECT_EQ(value<Empty>(R"({"x":1})"), "unknown field `x`, there are no fields");
  // A record without fields also takes the empty array, and any element is one too many.
  EXPECT_EQ(value<Empty>(R"([])"), "ok: {}");
  EXPECT_EQ(value<Empty>(R"([1])"), "invalid length 1, expected fewer elements in array");
}

// Row 10: a repeated key on the three readers.
TEST(Row10RepeatedKeys, Table) {
  const std::string in = R"({"title":"a","title":"b"})";
  // The repeat is refused at the closing quote of the second key, before its value is read.
  EXPECT_EQ(text<BookMetadata>(in), "duplicate field `title` at line 1 column 20");
  // The first value already fails, so the repeat is not reached.
  EXPECT_EQ(text<BookMetadata>(R"({"title":null,"title":"b"})"),
            "invalid type: null, expected a string at line 1 column 13");
  // A null first value still marks the field as seen.
  EXPECT_EQ(text<Part>(R"({"id":"a","displayName":null,"displayName":"b"})"),
            "duplicate field `displayName` at line 1 column 42");
  // A parsed value holds each key once, with the last value its text gave; records read it so on
  // the borrowing and the consuming road, a record that refuses unknown keys included.
  EXPECT_EQ(value<BookMetadata>(in), "ok: {\"title\":\"b\"}");
  // The last value counts even when it is the one that fails: "b" is gone and null is refused.
  EXPECT_EQ(value<BookMetadata>(R"({"title":"b","title":null})"), "invalid type: null, expected a string");
  EXPECT_EQ(value<EntryDeleteRequest>(R"({"entryId":"a","entryId":"b"})"), "ok: {\"entryId\":\"b\"}");
  EXPECT_EQ(value<Empty>(R"({"x":1,"x":2})"), "unknown field `x`, there are no fields");
  // take_value consumes the parsed value it is given, here a temporary.
  auto taken = json::take_value<BookMetadata>(json::parse(in).value());
  ASSERT_TRUE(taken.ok()) << taken.error();
  EXPECT_EQ(taken->title, "b");
  // A caller whose own rules refuse a repeated key asks for it: a field's key is refused, at any
  // depth and for a tag too; an unknown key is still passed over.
  json::ReadOptions refusing;
  refusing.refuse_repeated_keys = true;
  // The `record` argument only carries its type; its contents are not used. On failure the bare
  // message is returned, without a position, since a parsed value has none.
  const auto refused = [&](std::string_view text, auto record) {
    auto r = json::read_value<decltype(record)>(json::parse(text).value(), refusing);
    return r ? std::string("ok") : r.error();
  };
  EXPECT_EQ(refused(in, BookMetadata{}), "duplicate field `title`");
  EXPECT_EQ(refused(R"({"title":"a","x":1,"x":2})", BookMetadata{}), "ok");
  EXPECT_EQ(refused(R"([{"title":"a","title":"b"}])", std::vector<BookMetadata>{}),
            "duplicate field `title`");
  EXPECT_EQ(refused(R"({"kind":"Part","id":"c","title":"t","kind":"chapter"})", Section{}),
            "duplicate field `kind`");
  EXPECT_EQ(refused(R"({"kind":"Part","id":"c","title":"t","id":"d"})", Section{}), "duplicate field `id`");
  EXPECT_EQ(value<BookMetadata>(R"({"title":"a","x":1,"x":2})"), "ok: {\"title\":\"a\"}");
  EXPECT_EQ(
      json::read_strict_json(in).error(),
      "Duplicate JSON object key at \"/title\". The portable operation was refused; repair a copy of the "
      "source. at line 1 column 20");
  EXPECT_EQ(
      json::read_strict_json(R"({"a":[{},{},{},{"k":1,"\u006b":2}]})").error(),
      "Duplicate JSON object key at \"/a/3/k\". The portable operation was refused; repair a copy of the "
      "source. at line 1 column 30");
  // A key's own `/` and `~` are written `~1` and `~0` in the pointer, so `a/b~` becomes `a~1b~0`.
  // Without this the slash would look like another level.
  EXPECT_EQ(json::read_strict_json(R"({"a/b~":{"x":1,"x":1}})").error().substr(0, 40),
            "Duplicate JSON object key at \"/a~1b~0/x\"");
  EXPECT_EQ(json::read_strict_json(" ").error(), "EOF while parsing a value at line 1 column 1");
  EXPECT_EQ(json::read_strict_json("1 2").error(), "trailing characters at line 1 column 3");
  EXPECT_EQ(json::read_strict_json("[1e400]").error(), "number out of range at line 1 column 6");
  // The largest power of ten a double can hold is accepted, next to 1e400 which is not.
  EXPECT_TRUE(json::read_strict_json("[1e308]").ok());
}

// Row 11: the `kind`-tagged Section.
TEST(Row11Section, Table) {
  for (bool buffered : {false, true}) {
    json::internal::g_force_buffered_tags = buffered;
    // At the top level a tag must be a word, but inside the sections of a Volume it may also be an
    // index: 1 is `chapter`, counted from 0, and 7 is beyond the five variants. In the array form
    // the tag comes first and is left out of the counted length, so five elements give length 4.
    std::vector<Case> both = {
        {R"({"id":"p1","title":"One","kind":"Part"})",
         "ok: {\"kind\":\"Part\",\"id\":\"p1\",\"title\":\"One\"}"},
        {R"(["Part","p1","One"])", "ok: {\"kind\":\"Part\",\"id\":\"p1\",\"title\":\"One\"}"},
        {R"({"kind":"Chapter","id":"c1"})",
         "unknown variant `Chapter`, expected one of `front_matter`, `chapter`, `back_matter`, `Part`, "
         "`Volume`"},
        {"{}", "missing field `kind`"},
        {"[]", "missing field `kind`"},
        {"5", "invalid type: integer `5`, expected internally tagged enum Section"},
        {"null", "invalid type: null, expected internally tagged enum Section"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Section"},
        {R"({"kind":1,"id":"c","title":"t"})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":1,"id":"c","title":"t"}]})",
         "ok: "
         "{\"kind\":\"Volume\",\"id\":\"v\",\"title\":\"V\",\"sections\":[{\"kind\":\"chapter\",\"id\":\"c\","
         "\"title\":\"t\",\"nodes\":[]}]}"},
        {R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":7,"id":"c","title":"t"}]})",
         "invalid value: integer `7`, expected variant index 0 <= i < 5"},
        {R"({"kind":"Volume","id":"v","title":"V","sections":[{"kind":-1}]})",
         "invalid type: integer `-1`, expected variant identifier"},
        {R"({"kind":"Volume"})", "missing field `id`"},
        {R"({"kind":"Part","id":"p","title":"t","extra":[1,{"a":2}]})",
         "ok: {\"kind\":\"Part\",\"id\":\"p\",\"title\":\"t\"}"},
        {R"(["Part","p1","One",null,1])", "invalid length 4, expected 3 elements in sequence"},
        {R"({"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"scene_break","x":1},["scene_break"]]})",
         "ok: {\"kind\":\"chapter\",\"id\":\"c\",\"title\":\"t\",\"nodes\":[{\"kind\":\"scene_break\"},"
         "{\"kind\":\"scene_break\"}]}"},
        {R"(["scene_break",1])", "invalid length 1, expected 0 elements in sequence"},
    };
    for (const Case& c : both) {
      std::string v = value<Section>(c.input);
      // `scene_break` is a variant of ContentNode, not of Section, so this one case is read again
      // as that type.
      if (c.input == R"(["scene_break",1])") v = value<ContentNode>(c.input);
      EXPECT_EQ(v, c.expected) << c.input;
      std::string t = c.input == R"(["scene_break",1])" ? text<ContentNode>(c.input) : text<Section>(c.input);
      if (c.expected.rfind("ok:", 0) == 0) {
        EXPECT_EQ(t, c.expected) << c.input;
      } else {
        EXPECT_EQ(t.substr(0, c.expected.size() + 10), c.expected + " at line 1") << c.input;
      }
    }
    // These check the columns that the table leaves out. The tag is faulted right after its value,
    // here at column 9.
    EXPECT_EQ(text<Section>(R"({"kind":1,"id":"c"})"),
              "invalid type: integer `1`, expected variant identifier at line 1 column 9");
    EXPECT_EQ(text<Section>(R"({"kind":"Chapter","id":"c1"})"),
              "unknown variant `Chapter`, expected one of `front_matter`, `chapter`, `back_matter`, `Part`, "
              "`Volume` at line 1 column 17");
    EXPECT_EQ(text<Section>(R"({"id":"c","kind":"chapter","kind":"chapter"})"),
              "duplicate field `kind` at line 1 column 33");
    // The text refuses a repeated tag, even when both agree; a parsed value holds it once, with
    // the last value, and reads.
    EXPECT_EQ(text<Section>(R"({"kind":"chapter","kind":"chapter"})"),
              "duplicate field `kind` at line 1 column 24");
    EXPECT_EQ(text<Section>(R"({"kind":"Part","id":"c","title":"t","kind":"chapter"})"),
              "duplicate field `kind` at line 1 column 42");
    // The last tag decides the variant: the body is read as a chapter, with its empty `nodes`
    // filled in.
    EXPECT_EQ(value<Section>(R"({"kind":"Part","id":"c","title":"t","kind":"chapter"})"),
              "ok: {\"kind\":\"chapter\",\"id\":\"c\",\"title\":\"t\",\"nodes\":[]}");
    // The repeat passes and reading goes on to the missing `id`, which proves the tag was
    // accepted.
    EXPECT_EQ(value<Section>(R"({"kind":"chapter","kind":"chapter"})"), "missing field `id`");
  }
  // Leaves the switch off for the tests that follow.
  json::internal::g_force_buffered_tags = false;
}

// Row 12: the untagged ReviewFactValue.
TEST(Row12Untagged, Table) {
  // The alternatives are a point with x and y, also taken in its positional form, and an optional
  // number, which is why null matches. When none fits, one message covers them all and the
  // alternatives' own faults are not shown.
  run({{"3", "ok: 3.0"},
       {"null", "ok: null"},
       {R"({"x":1,"y":2})", "ok: {\"x\":1.0,\"y\":2.0}"},
       {R"([1,2])", "ok: {\"x\":1.0,\"y\":2.0}"},
       {R"("a")", "data did not match any variant of untagged enum ReviewFactValue"}},
      value<ReviewFactValue>);
  // The position is after the closing quote, column 4; the trailing space is not counted.
  EXPECT_EQ(text<ReviewFactValue>(R"( "a" )"),
            "data did not match any variant of untagged enum ReviewFactValue at line 1 column 4");
  auto r = json::read_text<ReviewFactValue>("3");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->index(), 1u);
  // Two steps of unwrapping: the result gives the variant, and its second alternative is an
  // optional that holds the number.
  EXPECT_EQ(*std::get<1>(*r), 3.0);
  EXPECT_EQ(json::write_compact(ReviewFactValue{std::optional<double>()}), "null");
}

// Row 13: the flattened ChapterDesign.
TEST(Row13Flattened, Table) {
  // A flattened record has no positional form, so arrays are refused outright. A repeated `style`
  // takes its last value on this path and the fault is the missing `id`. Null design keys are
  // dropped on writing, and so is the unknown `x`.
  run({{"{}", "missing field `id`"},
       {R"({"id":"a"})", "missing field `name`"},
       {"[]", "invalid type: sequence, expected struct ChapterDesign"},
       {"5", "invalid type: integer `5`, expected struct ChapterDesign"},
       {R"({"id":5})", "invalid type: integer `5`, expected a string"},
       {R"({"style":1,"style":2})", "missing field `id`"},
       {R"({"id":"a","name":"n","style":7})", "ok: {\"id\":\"a\",\"name\":\"n\",\"style\":7}"},
       {R"({"id":"a","name":"n","style":null,"chapter":null})", "ok: {\"id\":\"a\",\"name\":\"n\"}"},
       {R"({"id":"a","name":"n","style":{"b":1,"a":2,"b":3},"x":[1,{}]})",
        "ok: {\"id\":\"a\",\"name\":\"n\",\"style\":{\"a\":2,\"b\":3}}"}},
      value<ChapterDesign>);
  const std::string twice = R"({"id":"a","name":"n","style":{},"style":null})";
  // A repeated `style` is reported at the end of the object, unlike a repeated `id`, which is
  // refused at its key. A missing `id` is therefore noticed before a repeated `style`.
  EXPECT_EQ(text<ChapterDesign>(twice),
            "duplicate field `style` at line 1 column " + std::to_string(twice.size()));
  EXPECT_EQ(text<ChapterDesign>(R"({"style":1,"style":2})"), "missing field `id` at line 1 column 21");
  EXPECT_EQ(text<ChapterDesign>(R"({"id":"a","id":"b"})"), "duplicate field `id` at line 1 column 14");
  // The unknown `x` is dropped, but its text must still be valid JSON.
  EXPECT_EQ(text<ChapterDesign>(R"({"id":"a","name":"n","x":[1,{"a":1,}]})"),
            "trailing comma at line 1 column 36");
  // The list is refused before its bracket is read, hence column 0. As the second element of an
  // outer list it is placed at the comma before it, column 23.
  EXPECT_EQ(text<ChapterDesign>("[]"),
            "invalid type: sequence, expected struct ChapterDesign at line 1 column 0");
  EXPECT_EQ(text<std::vector<ChapterDesign>>(R"([{"id":"a","name":"n"},["a","n"]])"),
            "invalid type: sequence, expected struct ChapterDesign at line 1 column 23");
}

// Row 14: the written forms.
TEST(Row14Writers, Table) {
  // Sets what a bare Book needs. Fields left empty do not appear in the text, and the rest come in
  // declared order.
  Book b;
  b.id = "b";
  b.metadata.title = "t";
  b.exportSettings = Value(json::Object{});
  b.activeStyleProfileId = "p";
  b.createdAt = "c";
  b.updatedAt = "u";
  EXPECT_EQ(
      json::write_compact(b),
      R"({"id":"b","metadata":{"title":"t"},"sections":[],"activeStyleProfileId":"p","styleProfiles":[],)"
      R"("exportSettings":{},"assets":[],"createdAt":"c","updatedAt":"u"})");
  // An optional holding an empty list or false is written, as `[]` and `false`; an optional
  // holding nothing is left out.
  b.boxSetBooks.emplace();
  b.restartChapterNumbersEachPart = false;
  b.outlineLayoutId = "o";
  // Inserted as b and then a, to show that a map is written in key order and not in order of
  // insertion.
  b.proStyles["b"].size = 1;
  b.proStyles["a"].size = 2;
  std::string c = json::write_compact(b);
  EXPECT_EQ(c.substr(0, 57), R"({"outlineLayoutId":"o","proStyles":{"a":{"size":2.0},"b":)");
  EXPECT_NE(c.find(R"("boxSetBooks":[],"restartChapterNumbersEachPart":false,"createdAt")"),
            std::string::npos);
  // The value form sorts a record's keys, so `activeStyleProfileId` comes first here, not
  // `outlineLayoutId`.
  EXPECT_EQ(json::write_compact(json::to_value(b)).substr(0, 36), R"({"activeStyleProfileId":"p","assets")");

  Sample s{"a\tb \xC3\xA9", {}, {}};
  // Empty lists and maps stay on one line in the pretty form. The two bytes of the accented letter
  // are written as they are, not as an escape.
  EXPECT_EQ(json::write_pretty(s), "{\n  \"title\": \"a\\tb \xC3\xA9\",\n  \"tags\": [],\n  \"m\": {}\n}");
  s.tags = {"x", "y"};
  s.m["k"] = "v";
  EXPECT_EQ(json::write_pretty(s),
            "{\n  \"title\": \"a\\tb \xC3\xA9\",\n  \"tags\": [\n    \"x\",\n    \"y\"\n  ],\n  \"m\": {\n   "
            " \"k\": "
            "\"v\"\n  }\n}");
  // Escapes cover the quote, the backslash and the control characters below 0x20, with the short
  // form where one exists. The slash and 0x7f are left alone.
  EXPECT_EQ(json::write_compact(Value(std::string("\"\\/\x01\x7f\b\f\n\r\t"))),
            "\"\\\"\\\\/\\u0001\x7f\\b\\f\\n\\r\\t\"");

  struct F {
    double v;
    const char* f64;
  };
  // The pairs sit on either side of each switch between plain and exponent form: 1e15 is plain and
  // 1e16 is not, 1e-5 is plain and 1e-6 is not. Plain whole numbers keep a `.0`, large exponents
  // carry a plus sign, the sign of zero survives, and NaN and infinity become null.
  for (F f : {F{2, "2.0"}, F{1e15, "1000000000000000.0"}, F{1e16, "1e+16"}, F{1e-5, "0.00001"},
              F{1e-6, "1e-6"}, F{1.5e-7, "1.5e-7"}, F{0.0, "0.0"}, F{-0.0, "-0.0"}, F{123.456, "123.456"},
              F{-1e300, "-1e+300"}, F{NAN, "null"}, F{INFINITY, "null"}}) {
    std::string out;
    json::append_f64(out, f.v);
    EXPECT_EQ(out, f.f64);
  }
  struct G {
    float v;
    const char* f32;
  };
  // The bounds for floats are others: plain form ends at 1e12 upwards and at 1e-6 downwards.
  // Sharing the double's bounds would change these texts.
  for (G g : {G{0.1f, "0.1"}, G{1e13f, "1e+13"}, G{1e12f, "1000000000000.0"}, G{1e-6f, "0.000001"},
              G{1e-7f, "1e-7"}, G{16777216.0f, "16777216.0"}, G{NAN, "null"}}) {
    std::string out;
    json::append_f32(out, g.v);
    EXPECT_EQ(out, g.f32);
  }
  Numbers n;
  n.f32 = 0.1f;
  n.f64 = NAN;
  EXPECT_EQ(json::write_compact(n), R"({"u32":0,"u8":0,"i64":0,"f32":0.1,"f64":null})");
  // The value form holds numbers as doubles, so the float nearest to 0.1 shows its widened digits,
  // while the direct text above writes the shortest float form, 0.1.
  EXPECT_EQ(json::write_compact(json::to_value(n)),
            R"({"f32":0.10000000149011612,"f64":null,"i64":0,"u32":0,"u8":0})");
  EXPECT_EQ(json::write_pretty(Numbers{}),
            "{\n  \"u32\": 0,\n  \"u8\": 0,\n  \"i64\": 0,\n  \"f32\": 0.0,\n  \"f64\": 0.0\n}");

  // Omission rules.
  Typography t;
  // `bodyAlignment` is written as null when empty; the other fields are left out until they differ
  // from their empty or default state.
  EXPECT_EQ(json::write_compact(t), R"({"bodyAlignment":null})");
  t.hyphenate = true;
  t.columns = 2;
  t.cue = ListeningCueMode::Hidden;
  t.note = "n";
  t.bodyAlignment = TextAlignment::Right;
  EXPECT_EQ(json::write_compact(t),
            R"({"bodyAlignment":"right","hyphenate":true,"columns":2,"cue":"hidden","note":"n"})");
  EXPECT_EQ(json::write_compact(json::to_value(t)),
            R"({"bodyAlignment":"right","columns":2,"cue":"hidden","hyphenate":true,"note":"n"})");
  // Tagged: the tag first in text, sorted in the value form.
  Section sec = Part{"p", "t", std::nullopt};
  EXPECT_EQ(json::write_compact(sec), R"({"kind":"Part","id":"p","title":"t"})");
  EXPECT_EQ(json::write_compact(json::to_value(sec)), R"({"id":"p","kind":"Part","title":"t"})");
  // The tag belongs to the Section variant, so a Volume written by itself has no `kind`.
  EXPECT_EQ(json::write_pretty(Volume{"v", "V", {}}),
            "{\n  \"id\": \"v\",\n  \"title\": \"V\",\n  \"sections\": []\n}");
}

// Row 15: the nesting budget and deep unknown values.
TEST(Row15Nesting, Table) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // 127 levels is the deepest that passes. With 128 the fault is at the bracket that goes over,
  // column 128.
  EXPECT_TRUE(json::parse(nested(127)).ok());
  EXPECT_EQ(json::parse(nested(128)).error(), "recursion limit exceeded at line 1 column 128");
  EXPECT_TRUE(json::read_strict_json(nested(127)).ok());
  EXPECT_EQ(json::read_strict_json(nested(128)).error(), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(text<BookMetadata>(R"({"title":"a","x":)" + nested(500) + "}"), "ok: {\"title\":\"a\"}");
  // The value of an unknown key does not count towards the budget on the text path, and 200000
  // levels must not exhaust the stack either.
  EXPECT_EQ(text<BookMetadata>(R"({"title":"a","x":)" + nested(200000) + "}"), "ok: {\"title\":\"a\"}");
  // The brackets are left open, so the brace that follows stands where a value is due. The first
  // 20 characters are enough to identify the message.
  EXPECT_EQ(text<BookMetadata>(R"({"title":"a","x":)" + std::string(200000, '[') + "}").substr(0, 20),
            "expected value at li");
  // The record counts as the first level; a Value field of 126 levels is the 127th.
  EXPECT_EQ(text<ChapterDesign>(R"({"id":"a","name":"n","style":)" + nested(126) + "}").substr(0, 3), "ok:");
  EXPECT_EQ(text<ChapterDesign>(R"({"id":"a","name":"n","style":)" + nested(127) + "}").substr(0, 24),
            "recursion limit exceeded");
  // A tagged body is buffered under the budget, unknown keys included.
  for (bool buffered : {false, true}) {
    json::internal::g_force_buffered_tags = buffered;
    EXPECT_EQ(text<Section>(R"({"kind":"Part","id":"p","title":"t","x":)" + nested(126) + "}").substr(0, 3),
              "ok:");
    // Unlike the unknown key of a plain record above, this one counts. The object is level 1, so
    // the 127th bracket is level 128; 40 bytes precede the brackets, which puts it at column 167.
    EXPECT_EQ(text<Section>(R"({"kind":"Part","id":"p","title":"t","x":)" + nested(127) + "}"),
              "recursion limit exceeded at line 1 column 167");
  }
  json::internal::g_force_buffered_tags = false;
}

}  // namespace
}  // namespace sorvel::testrec
