// The mechanisms around the case tables: struct variants, fixed arrays, unknown-key reporting,
// record checks, the Value API, and the agreement of the tagged fast path with the buffered one.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "json/internal.hpp"
#include "json/record.hpp"
#include "json/records/member_texts.hpp"
#include "json/text.hpp"
#include "tests/json/read_outcome.hpp"
#include "tests/json/test_records.hpp"

namespace sorvel::json::internal {
extern bool g_force_buffered_tags;
}  // namespace sorvel::json::internal

namespace sorvel::testrec {
namespace {

using json::Value;

// A text is read many bytes at a time up to its first quote, backslash, control byte or byte
// past ASCII: wherever that byte falls among the steps (before, on and after each multiple of 8
// and 16, and at the end of the input), the text reads as one byte at a time would read it.
TEST(Strings, EveryPlaceOfTheFirstSpecialByte) {
  struct Case {
    std::string inside;  // after the run of plain bytes, before the closing quote
    std::string decoded;
    std::string error;  // the message before its position, when the text is refused
  };
  const std::vector<Case> cases = {
      {"", "", ""},
      {R"(\n)", "\n", ""},
      {R"(\")", "\"", ""},
      {"\xc3\xa9z", "\xc3\xa9z", ""},
      {"\xe5\x9f\x8e", "\xe5\x9f\x8e", ""},
      {"\x7f", "\x7f", ""},
      {"\x1f", "", std::string(json::internal::kControlChar)},
      {"\xc3", "", "invalid unicode code point"},
      {"\xff\\n", "", "invalid unicode code point"},
  };
  for (std::size_t pad = 0; pad < 40; ++pad) {
    const std::string run(pad, 'a');
    for (const Case& c : cases) {
      const std::string in = "\"" + run + c.inside + "\"";
      auto value = json::parse(in);
      if (c.error.empty()) {
        ASSERT_TRUE(value.ok()) << pad << ": " << value.error();
        EXPECT_EQ(value->as_string(), run + c.decoded) << pad;
      } else {
        ASSERT_FALSE(value.ok()) << pad;
        EXPECT_EQ(value.error().rfind(c.error + " at line 1 column ", 0), 0u) << pad << ": " << value.error();
      }
      // Cut before its closing quote, the text runs out wherever its last step ends.
      auto cut = json::parse(std::string_view(in).substr(0, in.size() - 1));
      ASSERT_FALSE(cut.ok());
      if (c.error.empty()) {
        EXPECT_EQ(cut.error().rfind("EOF while parsing a string", 0), 0u) << pad;
      }
    }
  }
}

// A table entry finds its member through the member pointer's offset.
// An enumeration given a name matcher of its own is read through it on every road and in both
// forms, its refusal included; the others keep the words of their table.
TEST(Enumerations, NamesGoThroughTheirOwnMatcher) {
  for (const char* text : {R"("pale")", R"({"pale":null})", R"( { "light" : null } )"}) {
    auto from_text = json::read_text<Shade>(text);
    ASSERT_TRUE(from_text) << text << ": " << from_text.error();
    EXPECT_EQ(*from_text, Shade::Light) << text;
    auto from_value = json::read_value<Shade>(json::parse(text).value());
    ASSERT_TRUE(from_value) << text << ": " << from_value.error();
    EXPECT_EQ(*from_value, Shade::Light) << text;
  }
  EXPECT_EQ(json::read_text<Shade>(R"("dim")").error(), "no shade is called dim at line 1 column 5");
  EXPECT_EQ(json::read_text<Shade>(R"({"dim":null})").error(), "no shade is called dim at line 1 column 6");
  EXPECT_EQ(json::read_value<Shade>(Value("dim")).error(), "no shade is called dim");
  EXPECT_EQ(json::read_value<Shade>(json::parse(R"({"Dark":null})").value()).error(),
            "unknown variant `Dark`, expected `light` or `dark`");
  EXPECT_EQ(json::read_text<TextAlignment>(R"("pale")").error(),
            "unknown variant `pale`, expected one of `left`, `center`, `right`, `justify` at line 1 column 6");
}

TEST(FieldAccess, EveryFieldOfABook) {
  Book b;
  const json::RecordInfo& info = *sorvel_json_record(json::Exact<Book>{});
  ASSERT_EQ(info.count, 23u);
  EXPECT_EQ(info.fields[0].access(&b), static_cast<void*>(&b.outlineLayoutId));
  EXPECT_EQ(info.fields[6].access(&b), static_cast<void*>(&b.id));
  EXPECT_EQ(info.fields[7].access(&b), static_cast<void*>(&b.metadata));
  EXPECT_EQ(info.fields[13].access(&b), static_cast<void*>(&b.exportSettings));
  EXPECT_EQ(info.fields[22].access(&b), static_cast<void*>(&b.updatedAt));
  TextRun r;
  const json::RecordInfo& run = *sorvel_json_record(json::Exact<TextRun>{});
  EXPECT_EQ(run.fields[21].access(&r), static_cast<void*>(&r.align));
  EXPECT_EQ(run.fields[8].access(&r), static_cast<void*>(&r.sub));
}

TEST(Geometry, TypeTagAndStructVariants) {
  EXPECT_EQ(value<Geometry>(R"({"points":[]})"), "missing field `type`");
  EXPECT_EQ(value<Geometry>(R"(["point",[1,2]])"), "ok: {\"type\":\"point\",\"point\":[1.0,2.0]}");
  EXPECT_EQ(value<Geometry>(R"(["polygon"])"),
            "invalid length 0, expected struct variant Geometry::Polygon with 1 element");
  EXPECT_EQ(value<Geometry>(R"({"type":"Point"})"),
            "unknown variant `Point`, expected one of `polygon`, `line`, `point`");
  EXPECT_EQ(value<Geometry>(R"({"type":2})"), "invalid type: integer `2`, expected variant identifier");
  EXPECT_EQ(value<Geometry>(R"({"type":"line","points":5})"),
            "invalid type: integer `5`, expected a sequence");
  EXPECT_EQ(text<Geometry>(R"({"points":[[0,0],[1,1]],"type":"line"})"),
            "ok: {\"type\":\"line\",\"points\":[[0.0,0.0],[1.0,1.0]]}");
}

TEST(FixedArrays, PairsOfNumbers) {
  EXPECT_EQ(value<Points>(R"({"point":[1]})"), "invalid length 1, expected an array of length 2");
  EXPECT_EQ(value<Points>(R"({"point":[1,2,3]})"), "invalid length 3, expected an array of length 2");
  EXPECT_EQ(value<Points>(R"({"point":"x"})"), "invalid type: string \"x\", expected an array of length 2");
  EXPECT_EQ(value<Points>(R"({"point":[1,"a"]})"), "invalid type: string \"a\", expected f64");
  EXPECT_EQ(text<Points>(R"({"point":[1,2,3]})"), "trailing characters at line 1 column 15");
  EXPECT_EQ(text<Points>(R"({"point":[1]})"),
            "invalid length 1, expected an array of length 2 at line 1 column 12");
  EXPECT_EQ(value<Points>(R"({"point":[1,2],"layout":{"b":[3,4],"a":[5,6]}})"),
            "ok: {\"point\":[1.0,2.0],\"layout\":{\"a\":[5.0,6.0],\"b\":[3.0,4.0]}}");
}

TEST(UnknownKeys, ReportedWithTheirPaths) {
  struct Sink : json::UnknownKeySink {
    std::vector<std::string> paths;
    void unknown_key(std::span<const json::PathSegment> path) override {
      paths.push_back(json::format_path(path));
    }
  } sink;
  auto in = json::parse(R"([{"id":"a","kind":"k","name":"n"},{"id":"b","kind":"k","name":"n"},)"
                        R"({"id":"c","kind":"k","name":"n","colour":1,"seriesPresence":{}}])")
                .value();
  json::ReadOptions options;
  options.unknown_keys = &sink;
  auto list = json::read_value<std::vector<WorldEntity>>(in, options);
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(sink.paths, (std::vector<std::string>{"2/colour", "2/seriesPresence"}));
  // A record that refuses unknown keys still fails.
  auto blocks = json::read_value<std::vector<WikiPageBlock>>(
      json::parse(R"([{"id":"a","kind":"k","colour":1}])").value(), options);
  EXPECT_EQ(blocks.error().substr(0, 24), "unknown field `colour`, ");
}

// An untagged choice holds a parsed object whole before its alternatives are tried: every pair,
// in key order, with the number forms and nested values as parsed; the point it holds then reads.
TEST(UntaggedContent, ObjectHeldWholeInKeyOrder) {
  auto in = json::parse(R"({"y":-2,"x":1.5,"b":[1,{"c":null}],"a":"t","d":true,"e":7})").value();
  const Value content = json::internal::read_untagged_content(in.as_object());
  ASSERT_TRUE(content.is_object());
  const auto& pairs = content.as_object().raw_members();
  std::vector<std::string> keys;
  for (const auto& [key, value] : pairs) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "d", "e", "x", "y"}));
  EXPECT_TRUE(pairs[1].second == in.as_object().raw_members()[1].second);
  EXPECT_EQ(pairs[3].second.kind(), json::Kind::UInt);
  EXPECT_EQ(pairs[4].second.kind(), json::Kind::Float);
  EXPECT_EQ(pairs[5].second.kind(), json::Kind::Int);

  auto point = json::read_value<ReviewFactValue>(json::parse(R"({"x":1,"y":-2,"note":"n"})").value());
  ASSERT_TRUE(point.ok()) << point.error();
  ASSERT_EQ(point->index(), 0u);
  EXPECT_EQ(std::get<0>(*point).y, -2.0);
  EXPECT_EQ(json::read_value<ReviewFactValue>(json::parse(R"({"x":"1","y":2})").value()).error(),
            "data did not match any variant of untagged enum ReviewFactValue");
}

// Every list is read by one routine, from a parsed array (intact, consumed or buffered) and from
// JSON text: elements in order, the first failure ends the read, and room ahead for a parsed array
// stops at 1 MiB of elements however long it claims to be.
// The expected side of a message is written into the message being built, after what stands there.
TEST(Expectations, WrittenIntoTheMessageBeingBuilt) {
  std::string message = "invalid type: null, expected ";
  json::internal::write_expected(json::type_ops_v<ReviewPoint>, message);
  EXPECT_EQ(message, "invalid type: null, expected struct ReviewPoint");
  const struct {
    const json::TypeOps& ops;
    const char* expected;
  } kinds[] = {
      {json::type_ops_v<std::vector<ReviewPoint>>, "a sequence"},
      {json::type_ops_v<std::optional<std::string>>, "a string"},
      {json::type_ops_v<bool>, "a boolean"},
      {json::type_ops_v<std::uint8_t>, "u8"},
      {json::type_ops_v<float>, "f32"},
  };
  for (const auto& k : kinds) {
    std::string text;
    json::internal::write_expected(k.ops, text);
    EXPECT_EQ(text, k.expected);
  }
}

TEST(RecordLists, OneReaderForEverySource) {
  using Points = std::vector<ReviewPoint>;
  const json::TypeOps& ops = json::type_ops_v<Points>;
  const auto from_value = [&](const Value& in, bool consume, bool content, Points& out) -> std::string {
    json::internal::TreeContext ctx;
    ctx.consume = consume;
    ctx.content = content;
    try {
      json::internal::read_record_list(ops, &out, in, ctx);
      return "";
    } catch (const json::internal::TreeError& e) {
      return e.message;
    }
  };
  const auto from_text = [&](std::string_view text, Points& out) -> std::string {
    json::TextPosition reader(text);
    try {
      json::internal::read_record_list(ops, &out, reader);
      return "";
    } catch (const json::internal::TextError& e) {
      return e.message;
    }
  };

  std::string many = "[";
  for (int i = 0; i < 100'000; ++i) many += i ? R"(,[1,2])" : R"({"x":1,"y":2})";
  many += "]";
  for (const auto& [consume, content] : {std::pair{false, false}, {true, false}, {false, true}}) {
    Points points;
    EXPECT_EQ(from_value(json::parse(many).value(), consume, content, points), "");
    EXPECT_EQ(points.size(), 100'000u);
    EXPECT_EQ(points.back().y, 2.0);
  }
  Points from_many_text;
  EXPECT_EQ(from_text(many, from_many_text), "");
  EXPECT_EQ(from_many_text.size(), 100'000u);

  std::string nulls = "[";
  for (int i = 0; i < 200'000; ++i) nulls += i ? ",null" : "null";
  nulls += "]";
  Points refused;
  EXPECT_EQ(from_value(json::parse(nulls).value(), false, false, refused),
            "invalid type: null, expected struct ReviewPoint");
  EXPECT_LE(refused.capacity() * sizeof(ReviewPoint), std::size_t{1} << 20);
  Points refused_text;
  EXPECT_EQ(from_text(nulls, refused_text), "invalid type: null, expected struct ReviewPoint at line 1 column 5");
  EXPECT_LE(refused_text.capacity(), 1u);  // text gives no count: nothing reserved ahead

  const struct {
    const char* text;
    const char* error;
  } malformed[] = {
      {R"([[1,2],])", "trailing comma at line 1 column 8"},
      {R"([[1,2] [3,4]])", "expected `,` or `]` at line 1 column 8"},
      {R"([[1,2])", "EOF while parsing a list at line 1 column 6"},
      {R"([[1,2],)", "EOF while parsing a value at line 1 column 7"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"([[1,2],{"x":1}])", "missing field `y` at line 1 column 14"},
  };
  for (const auto& m : malformed) {
    Points out;
    EXPECT_EQ(from_text(m.text, out), m.error) << m.text;
  }
}

TEST(CustomTypes, OwnRuleAndMessage) {
  EXPECT_EQ(value<StyleLike>(R"({"id":"s","chapterHeadingLayout":null})"), "ok: {\"id\":\"s\"}");
  EXPECT_EQ(value<StyleLike>(R"({"id":"s","chapterHeadingLayout":{"heightEm":100}})"),
            "ok: {\"id\":\"s\",\"chapterHeadingLayout\":{\"heightEm\":48.0}}");
  EXPECT_EQ(value<StyleLike>(R"({"id":"s","chapterHeadingLayout":[]})"),
            "chapterHeadingLayout must be an object");
  EXPECT_EQ(text<StyleLike>(R"({"id":"s","chapterHeadingLayout":"x"})"),
            "chapterHeadingLayout must be an object at line 1 column 36");
  EXPECT_EQ(text<StyleLike>(R"({"id":"s","chapterHeadingLayout":nope})"),
            "expected ident at line 1 column 35");
  EXPECT_EQ(text<StyleLike>(R"({"id":"s","chapterHeadingLayout":{"a":1,}})"),
            "trailing comma at line 1 column 41");
  EXPECT_EQ(text<StyleLike>(R"({"id":"s","chapterHeadingLayout":{}})"),
            "ok: {\"id\":\"s\",\"chapterHeadingLayout\":{\"heightEm\":16.0}}");
}

// Written through a record table: declared key order at the right depth in both text forms,
// while reading keeps the type's own rule and the value form keeps byte order.
TEST(CustomTypes, WrittenThroughARecordTable) {
  auto h = json::read_text<OrderedHolder>(R"({"items":[{"alpha":2,"zeta":"z"},{}]})");
  ASSERT_TRUE(h) << h.error();
  EXPECT_EQ(json::write_compact(*h), R"({"items":[{"zeta":"z","alpha":2},{"zeta":"","alpha":0}]})");
  EXPECT_EQ(json::write_pretty(*h),
            "{\n  \"items\": [\n    {\n      \"zeta\": \"z\",\n      \"alpha\": 2\n    },\n"
            "    {\n      \"zeta\": \"\",\n      \"alpha\": 0\n    }\n  ]\n}");
  EXPECT_EQ(json::write_compact(json::to_value(*h)),
            R"({"items":[{"alpha":2,"zeta":"z"},{"alpha":0,"zeta":""}]})");
  EXPECT_EQ(text<OrderedHolder>(R"({"items":[1]})"), "ordered must be an object at line 1 column 11");
}

TEST(Checks, RunAfterTheRead) {
  EXPECT_EQ(
      value<Versioned>(R"({"id":"w","schemaVersion":38})"),
      "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has not "
      "been changed.");
  EXPECT_EQ(value<Versioned>(R"([null,"w"])"), "ok: {\"id\":\"w\"}");
  EXPECT_EQ(value<Versioned>(R"([37,"w"])"), "ok: {\"schemaVersion\":37,\"id\":\"w\"}");
  EXPECT_EQ(value<Versioned>(R"([0,"w"])").substr(0, 33), "Unsupported World schema version.");
  EXPECT_EQ(value<Versioned>(R"([-1,"w"])"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(value<Versioned>(R"([37.0,"w"])"), "invalid type: floating point `37.0`, expected u32");
  EXPECT_EQ(
      text<Versioned>(R"({"id":"w","schemaVersion":38})"),
      "Unsupported World schema version. Open this file with a compatible newer Sorvel; the original has not "
      "been changed. at line 1 column 29");
}

// The check without a tree accepts what the parser accepts and refuses the rest with the
// parser's own error, the place included.
TEST(ValueTree, TheCheckWithoutATreeAgreesWithTheParser) {
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  for (const std::string& text :
       {std::string(R"({"a":[1,-2,3.5e-1,"x\n",true,false,null],"a":{}})"), std::string(R"("\ud800")"),
        std::string(R"("\ud83d\ude00")"), std::string("1e400"), std::string("-0"), std::string("[1,]"),
        std::string(R"({"a" 1})"), std::string("nul"), std::string("{} {}"), std::string(""), std::string(" 7 "),
        deep, "[" + deep + "]", std::string(R"("a\x")"), std::string("\"\x01\"")}) {
    const auto parsed = json::parse(text);
    const auto checked = json::check_parses(text);
    EXPECT_EQ(checked.ok(), parsed.ok()) << text.substr(0, 40);
    if (!parsed) {
      EXPECT_EQ(checked.error(), parsed.error()) << text.substr(0, 40);
    }
  }
}

TEST(ValueTree, KeysInByteOrderAndLastWins) {
  auto v = json::parse(
      R"({"b":1,"a":{"z":null,"Z":true},"alsoBy":[],"b":-2,"c":1.0,"d":-0,"e":18446744073709551615})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(json::write_compact(*v),
            R"({"a":{"Z":true,"z":null},"alsoBy":[],"b":-2,"c":1.0,"d":-0.0,"e":18446744073709551615})");
  EXPECT_EQ((*v)["b"].kind(), json::Kind::Int);
  EXPECT_EQ((*v)["e"].kind(), json::Kind::UInt);
  EXPECT_EQ((*v)["c"].kind(), json::Kind::Float);
  EXPECT_EQ((*v)["d"].kind(), json::Kind::Float);
  EXPECT_TRUE((*v)["missing"].is_null());
  EXPECT_EQ((*v)["a"]["Z"], Value(true));
  json::Object o;
  o.insert_or_assign("b", Value(1));
  o.insert_or_assign("a", Value(std::string("x")));
  o["c"] = Value(2.5);
  EXPECT_EQ(json::write_compact(Value(o)), R"({"a":"x","b":1,"c":2.5})");
  EXPECT_EQ(json::write_pretty(Value(json::Array{Value(1), Value(json::Object{})})), "[\n  1,\n  {}\n]");
  EXPECT_EQ(Value(5), Value(5u));
  auto arr = json::parse(R"([1,{"a":2}])").value();
  EXPECT_EQ(arr[0].as_uint() + arr[1]["a"].as_uint(), 3u);
  EXPECT_TRUE(arr[7].is_null());
  EXPECT_TRUE(arr[-1].is_null());
  EXPECT_EQ(Value(-5).kind(), json::Kind::Int);
}

// A record's Value form holds its members in byte order of their keys, whatever order its table
// declares them in and whichever it leaves out, so it equals the same record written and parsed.
TEST(ValueTree, RecordsGiveTheirMembersInByteOrder) {
  const auto sorted = [](const Value& v) {
    const auto& members = v.as_object().raw_members();
    for (std::size_t i = 1; i < members.size(); ++i)
      if (!(members[i - 1].first < members[i].first)) return false;
    return true;
  };
  // Some of a book's optional fields present, the rest left out.
  auto book = std::make_optional<Book>();
  book->id = "b";
  book->updatedAt = "u";
  book->outlineLayoutId = "o";
  book->restartChapterNumbersEachPart = true;
  auto ordered = json::read_text<OrderedHolder>(R"({"items":[{"alpha":2,"zeta":"z"}]})");
  ASSERT_TRUE(ordered) << ordered.error();
  // A flattened record's keys fall between the holder's own.
  auto design = json::read_text<ChapterDesign>(R"({"id":"c","name":"n","style":{"b":1},"chapter":2})");
  ASSERT_TRUE(design) << design.error();
  const Value values[] = {json::to_value(Book{}), json::to_value(*book), json::to_value(*ordered),
                          json::to_value(*design)};
  for (const Value& v : values) {
    const std::string text = json::write_compact(v);
    SCOPED_TRACE(text);
    ASSERT_TRUE(v.is_object());
    EXPECT_TRUE(sorted(v));
    EXPECT_EQ(v, json::parse(text).value());
  }
}

TEST(Utf8, StoredFilesAreCheckedFirst) {
  EXPECT_TRUE(json::is_valid_utf8("abc \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(json::is_valid_utf8("\xC3"));
  EXPECT_FALSE(json::is_valid_utf8("\xED\xA0\x80"));  // a surrogate
  EXPECT_FALSE(json::is_valid_utf8("\xC0\x80"));      // overlong
  // Long ASCII runs pass in words: a bad byte at any offset of a word is still found.
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'a');
    EXPECT_TRUE(json::is_valid_utf8(text));
    text[at] = '\xff';
    EXPECT_FALSE(json::is_valid_utf8(text)) << at;
    text.replace(at, 1, "\xC3\xA9");
    EXPECT_TRUE(json::is_valid_utf8(text)) << at;
  }
  EXPECT_EQ(json::kInvalidUtf8Stream, "stream did not contain valid UTF-8");
  EXPECT_EQ(json::describe_string("a\xffz"), "string \"a\xEF\xBF\xBDz\"");
  EXPECT_EQ(json::describe_string("e\xCC\x81\x1b"), "string \"e\\u{301}\\u{1b}\"");
}

TEST(FastPath, AgreesWithTheBufferedPath) {
  const std::vector<std::string> inputs = {
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"paragraph","id":"p","runs":[["s",true,"x",false,false,false,false,false,false,"f","c","l","n","e","a",1,"c",1,2,3,4,"center"]]}]}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":3}]}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"paragraph","id":"p","runs":[["s",true,"x",false,false,false,false,false,false,"f","c","l","n","e","a",1,"c",1e39,2,3,4,"center"]]}]}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"paragraph","id":"p","runs":[["s",true,"x",false,false,false,false,false,false,"f","c","l","n","e","a",-1e39,"c",1,2,3,4,"center"]]}]}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":2,"z":1e400}]}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"heading","id":"h","level":1.5,"text":"x"}]}])",
      R"([{"kind":"chapter","id":"c","title":"t","kind":"Part"}])",
      R"([{"kind":"Part","id":"p","title":"t","z":"\ud800"}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"paragraph","id":"p","alignment":{"left":{}}}]}])",
      R"([{"kind":"Volume","id":"v","title":"t","sections":[{"kind":4,"id":"w","title":"u","sections":[]}]}])",
      R"([{"kind":"Part","id":"p","title":"t","displayName":null},{"id":"q","kind":"Part","title":"u"}])",
      R"([{"kind":"chapter","id":"c","title":"t","nodes":[{"kind":"heading","id":"h","level":1,"text":"x","level":2}]}])",
  };
  for (const std::string& in : inputs) {
    json::internal::g_force_buffered_tags = false;
    std::string fast = text<std::vector<Section>>(in);
    json::internal::g_force_buffered_tags = true;
    std::string slow = text<std::vector<Section>>(in);
    json::internal::g_force_buffered_tags = false;
    EXPECT_EQ(fast, slow) << in;
    // A float past the 32-bit range is refused, required or optional (`size`).
    if (in.find("1e39,") != std::string::npos) {
      EXPECT_NE(fast.find("number out of range"), std::string::npos) << fast;
    }
  }
}

// The number reader's fast path must give the correctly rounded value, as <charconv> does.
// On the value path a finite number past the 32-bit range is refused by every 32-bit field,
// required, defaulted or optional: its infinity would be written as null and the value lost.
// Whatever is accepted reads back from its written form.
TEST(Numbers, F32OutOfRangeOnTheValuePath) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"required":1e39})", "number out of range"},
      {R"({"required":-1e39})", "number out of range"},
      {R"({"required":0,"defaulted":1e39})", "number out of range"},
      {R"({"required":0,"defaulted":-1e39})", "number out of range"},
      {R"([0,1e39])", "number out of range"},
      {R"({"required":0,"optional":1e39})", "number out of range"},
      {R"({"required":0,"optional":-1e39})", "number out of range"},
      {R"({"required":0,"optional":3.5e38})", "number out of range"},
      {R"({"required":3.4e38,"defaulted":-3.4e38,"optional":3.4e38})",
       "ok: {\"required\":3.4e+38,\"defaulted\":-3.4e+38,\"optional\":3.4e+38}"},
      {R"({"required":3.4028235e38,"defaulted":1e-50})",
       "ok: {\"required\":3.4028235e+38,\"defaulted\":0.0}"},
      {R"({"required":18446744073709551615})", "ok: {\"required\":1.8446744e+19,\"defaulted\":1.0}"},
  };
  for (const Case& c : cases) {
    const std::string got = value<Floats>(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    if (got.rfind("ok: ", 0) == 0) {
      EXPECT_EQ(value<Floats>(got.substr(4)).rfind("ok: ", 0), 0u) << c.in;
    }
  }
  EXPECT_EQ(value<float>("1e39"), "number out of range");
  EXPECT_EQ(value<std::vector<float>>("[1,-1e39]"), "number out of range");
  EXPECT_EQ(value<std::optional<float>>("1e39"), "number out of range");
  EXPECT_EQ((value<std::map<std::string, float>>(R"({"a":-1e39})")), "number out of range");
  EXPECT_EQ(value<double>("1e39"), "ok: 1e+39");
}

// From JSON text the same numbers give the same answers: every 32-bit field refuses the overflow.
TEST(Numbers, F32OutOfRangeFromTextAsFromAValue) {
  for (const char* in : {R"({"required":0,"optional":1e39})", R"({"required":0,"optional":-1e39})",
                         R"({"required":0,"optional":3.5e38})", R"([0,1.0,1e39])", R"({"required":1e39})",
                         R"({"required":0,"defaulted":1e39})"}) {
    const std::string from_text = text<Floats>(in);
    EXPECT_EQ(from_text.substr(0, from_text.find(" at line ")), value<Floats>(in)) << in;
  }
  EXPECT_EQ(text<Floats>(R"({"required":0,"optional":1e39})"), "number out of range at line 1 column 29");
  EXPECT_EQ(text<std::optional<float>>("1e39"), "number out of range at line 1 column 4");
  EXPECT_EQ(text<float>("1e39"), "number out of range at line 1 column 4");
}

// A word or key that is not UTF-8 is shown with one U+FFFD for each invalid sequence: a character
// cut short is one replacement, not one for each of its bytes.
TEST(Messages, InvalidUtf8IsOneReplacementPerSequence) {
  const std::string cut = "\xE2\x82";  // the first two bytes of a three-byte character
  auto word = json::read_value<TextAlignment>(Value(cut + "x\xFF"));
  ASSERT_FALSE(word);
  EXPECT_EQ(
      word.error(),
      "unknown variant `\xEF\xBF\xBDx\xEF\xBF\xBD`, expected one of `left`, `center`, `right`, `justify`");
  json::Object keyed;
  keyed.insert_or_assign(cut, Value(1));
  auto key = json::read_value<WikiPageBlock>(Value(std::move(keyed)));
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().rfind("unknown field `\xEF\xBF\xBD`, expected ", 0), 0u) << key.error();
}

// Hand-written readers reach the engine's own wording: value descriptions, and the rules of
// buffered content for a body they buffered themselves (a long positional form is counted
// against the record's fields).
TEST(HandWrittenReaders, SpeakAsTheEngineDoes) {
  EXPECT_EQ(json::describe_value(json::Value(1.5)), "floating point `1.5`");
  EXPECT_EQ(json::describe_value(*json::parse("[1]")), "sequence");
  EXPECT_EQ(json::invalid_type_message(*json::parse("\"a\\tb\""), "u32"),
            "invalid type: string \"a\\tb\", expected u32");
  const json::Value four = *json::parse("[0,1,null,5]");
  auto plain = json::read_value<Floats>(four);
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "invalid length 4, expected fewer elements in array");
  auto buffered = json::read_value<Floats>(four, {.buffered_content = true});
  ASSERT_FALSE(buffered);
  EXPECT_EQ(buffered.error(), "invalid length 4, expected 3 elements in sequence");
}

TEST(Numbers, CorrectlyRounded) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    if (rng() % 2) s += '-';
    s += std::to_string(rng() % 100000000000ULL >> (rng() % 40));
    if (rng() % 2) s += "." + std::to_string(rng() % 100000000ULL);
    if (rng() % 3 == 0) s += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
    double expected = 0;
    std::from_chars(s.data(), s.data() + s.size(), expected);
    auto d = json::read_text<double>(s);
    ASSERT_TRUE(d.ok()) << s;
    ASSERT_EQ(*d, expected) << s;
    float expected_f = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), expected_f);
    auto f = json::read_text<float>(s);
    if (r.ec == std::errc()) {
      ASSERT_TRUE(f.ok()) << s;
      ASSERT_EQ(*f, expected_f) << s;
    }
  }
}

// Written floats read back to the same value at their width, in the layout of the Conventions.
TEST(Numbers, WrittenFloatsReadBack) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string s;
    json::append_f64(s, d);
    double back = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_TRUE(r.ec == std::errc() && r.ptr == s.data() + s.size()) << s;
    ASSERT_EQ(back, d) << s;
    ASSERT_TRUE(s.find('.') != std::string::npos || s.find('e') != std::string::npos) << s;
    auto v = json::read_text<double>(s);
    ASSERT_TRUE(v.ok() && *v == d) << s;

    std::uint32_t fbits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    if (!std::isfinite(f)) continue;
    std::string t;
    json::append_f32(t, f);
    float fback = 0;
    auto fr = std::from_chars(t.data(), t.data() + t.size(), fback);
    ASSERT_TRUE(fr.ec == std::errc() && fr.ptr == t.data() + t.size()) << t;
    ASSERT_EQ(fback, f) << t;
    auto fv = json::read_text<float>(t);
    ASSERT_TRUE(fv.ok() && *fv == f) << t;
  }
}

// A long list reads whole, and a fault anywhere in it fails the read; written back it gives the
// same bytes in both forms.
TEST(LongLists, ReadWholeOrFailAtAnyFault) {
  // Over 1 MB and thousands of sections, with escapes and a nested list in each.
  std::string list = "[\n";
  for (int i = 0; i < 6000; ++i) {
    if (i) list += ",\n";
    list +=
        R"(  {"kind":"chapter","id":"c)" + std::to_string(i) +
        R"(","title":"Chapter \"\u00e9\" of many words to fill the line","nodes":[{"kind":"heading",)"
        R"("id":"h","level":2,"text":"a heading long enough to take some room"},{"kind":"scene_break"}]})";
  }
  list += "\n]";
  ASSERT_GT(list.size(), std::size_t{1} << 20);
  const std::string whole = text<std::vector<Section>>(list);
  ASSERT_EQ(whole.rfind("ok: ", 0), 0u) << whole.substr(0, 200);

  // Faults early, in the middle and in the last element: a wrong type, a missing field, a bad
  // escape, a broken separator, a repeated field in a tagged body, and an unclosed list.
  const std::size_t middle = list.find(R"("id":"c3000")");
  const std::size_t last = list.find(R"("id":"c5999")");
  const std::vector<std::pair<std::size_t, std::string>> faults = {
      {list.find(R"("id":"c7")"), R"("id":7)"},
      {middle, R"("idx":"c3000")"},
      {middle, R"("id":"c\q")"},
      {last, R"("id":"c5999",,)"},
      {middle, R"("kind":"chapter","id":"c3000")"},
  };
  for (const auto& [at, replacement] : faults) {
    ASSERT_NE(at, std::string::npos);
    std::string faulty = list;
    const std::size_t length = faulty.find(',', at) - at;
    faulty.replace(at, length, replacement);
    const std::string outcome = text<std::vector<Section>>(faulty);
    EXPECT_EQ(outcome.rfind("ok: ", 0), std::string::npos) << replacement;
  }
  const std::string unclosed = list.substr(0, list.size() - 1);
  EXPECT_EQ(text<std::vector<Section>>(unclosed).rfind("EOF while parsing a list at line ", 0), 0u);

  // Writing: both forms read back as the same sections.
  auto sections = json::read_text<std::vector<Section>>(list);
  ASSERT_TRUE(sections.ok());
  const std::string compact = json::write_compact(*sections);
  EXPECT_EQ(json::write_compact(json::read_text<std::vector<Section>>(json::write_pretty(*sections)).value()),
            compact);
  EXPECT_EQ(json::write_compact(json::read_text<std::vector<Section>>(compact).value()), compact);
}

// Brackets and quotes inside texts, escaped backslashes and every kind of space read as they
// stand; every fault among them fails the list.
TEST(LongLists, TextsThatLookLikeListSyntaxReadAsTheyStand) {
  const std::string a = R"({"kind":"Part","id":"a","title":"A"})";
  const std::string b = R"({"kind":"Part","id":"b","title":"B"})";
  struct Case {
    std::string list;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"[" + a + "," + b + "," + a + "]", true},
      {"[ \t\r\n" + a + " \t\r\n,\n" + b + "\r\n]", true},
      {R"([{"kind":"Part","id":"] } [ {","title":"\"]"},)" + b + "]", true},
      {R"([{"kind":"Part","id":"x\\","title":"y\\\""},)" + b + "]", true},
      {R"([{"kind":"Part","id":"a","title":"A","extra":[[{}],{"k":[]}]},)" + b + "]", true},
      {"[" + a + "," + b + ",]", false},                                 // trailing comma
      {"[" + a + "," + b + " x " + a + "]", false},                      // no separator
      {R"([{"kind":"Part","id":"a","title":"A"],)" + b + "]", false},    // bracket mismatch
      {"[" + a + ",7," + b + "]", false},                                // not an object
      {"[" + a + "," + b, false},                                        // unclosed list
      {R"([{"kind":"Part","id":"a","title":"A)", false},                 // unclosed text
      {R"([{"kind":"Part","id":"a","title":"A\)", false},                // escape at the end
      {"[" + a + R"(,{"kind":"Part","id":"b","title":"B\q"}])", false},  // bad escape
  };
  for (const Case& c : cases) {
    const std::string outcome = text<std::vector<Section>>(c.list);
    EXPECT_EQ(outcome.rfind("ok: ", 0) == 0, c.ok) << c.list << "\n" << outcome;
  }
}

// A list read from a parsed value, kept or taken, gives the same records, or the same first
// failure.
TEST(LongLists, ValueReadingKeptOrTakenAgree) {
  const std::string a = R"({"kind":"Part","id":"a","title":"A"})";
  const std::string no_title = R"({"kind":"Part","id":"b"})";
  const std::string number_id = R"({"kind":"Part","id":7,"title":"T"})";
  auto outcome = [](const std::string& text) {
    const json::Value value = *json::parse(text);
    auto intact = json::read_value<std::vector<Section>>(value);
    auto taken = json::take_value<std::vector<Section>>(json::Value(value));
    const std::string first = intact ? json::write_compact(json::to_value(*intact)) : intact.error();
    EXPECT_EQ(taken ? json::write_compact(json::to_value(*taken)) : taken.error(), first) << text;
    return first;
  };
  for (const std::string& list : {"[" + a + "," + a + "," + a + "," + a + "," + a + "]",
                                  "[" + a + "," + number_id + "," + a + "," + no_title + "," + a + "]",
                                  "[" + a + "," + a + "," + a + "," + a + "," + no_title + "]"}) {
    outcome(list);
  }
  EXPECT_EQ(outcome("[" + a + "," + a + "," + a + "," + a + "," + no_title + "]").rfind("missing field", 0),
            0u);
}

// A short list of records has no separator before its first element, in either form.
TEST(LongLists, ShortListWriteHasNoLeadingSeparator) {
  auto sections = json::read_text<std::vector<Section>>(
      R"([{"kind":"Part","id":"a","title":"A"},{"kind":"Part","id":"b","title":"B"}])");
  ASSERT_TRUE(sections.ok());
  EXPECT_EQ(json::write_compact(*sections).substr(0, 9), R"([{"kind":)");
  EXPECT_EQ(json::write_pretty(*sections).substr(0, 12), "[\n  {\n    \"k");
}

// The members of an object by their texts: in order, each value's text exactly as written, the
// whole text checked.
TEST(MemberTexts, GiveEachValueAsWrittenAndCheckTheWholeText) {
  auto members = json::object_member_texts(R"( {"a" : [1, {"b":"}"}] ,"c\u0041":null,"a":"x"} )");
  ASSERT_TRUE(members) << members.error();
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0], (std::pair<std::string, std::string_view>("a", R"([1, {"b":"}"}])")));
  EXPECT_EQ((*members)[1], (std::pair<std::string, std::string_view>("cA", "null")));
  EXPECT_EQ((*members)[2].second, R"("x")");
  EXPECT_TRUE(json::object_member_texts("[1,2]")->empty());
  for (const char* bad : {R"({"a":1,})", R"({"a":[1})", R"({"a":1} x)", R"("open)"}) {
    EXPECT_FALSE(json::object_member_texts(bad)) << bad;
  }
}

// A fresh text begins with room for a small record in both layouts, so a short answer is made
// without the buffer growing on the way.
TEST(Writing, AFreshTextStartsWithRoomForASmallRecord) {
  const std::uint32_t number = 7;
  EXPECT_GE(json::write_compact(number).capacity(), 128u);
  EXPECT_GE(json::write_pretty(number).capacity(), 128u);
}

// Every tagged record's writer opens its object through one routine: the tag entry first, in
// each form, and the object left open for the record's own keys.
TEST(Writing, ATaggedObjectOpensWithItsTag) {
  std::string pretty = "[";
  EXPECT_EQ(json::internal::open_tagged_object(pretty, true, 1, "PlaylistBlock", 10, "kind", "Playlist"), 2);
  EXPECT_EQ(pretty, "[{\n    \"kind\": \"Playlist\"");
  std::string compact;
  EXPECT_EQ(json::internal::open_tagged_object(compact, false, 0, "ListeningCueBlock", 7, "kind", "ListeningCue"), 1);
  EXPECT_EQ(compact, R"({"kind":"ListeningCue")");
  const std::vector<json::Member> members = json::internal::open_tagged_object("PlaylistBlock", 10, "kind", "Playlist");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].first, "kind");
  EXPECT_EQ(members[0].second, Value(std::string("Playlist")));
  EXPECT_GE(members.capacity(), 11u);
}

}  // namespace
}  // namespace sorvel::testrec
