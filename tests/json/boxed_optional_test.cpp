// A boxed optional is read and written exactly as a std::optional is (every path, every
// message), and behaves as one in code.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/boxed_optional.hpp"
#include "json/record.hpp"
#include "tests/json/read_outcome.hpp"

namespace sorvel::testrec::boxed {

namespace j = sorvel::json;

// Serves twice: as the payload of the `inner` optionals and as the second alternative of both
// choices. The narrow `level` lets a case fail inside the optional's own value: 300 is above 255
// and -1 is below 0.
struct Inner {
  std::string name;
  std::optional<std::uint8_t> level;
  bool operator==(const Inner&) const = default;
};
SORVEL_JSON_RECORD(Inner);

// Twins: the same fields, plain and boxed.
struct Plain {
  std::string id;
  std::optional<std::string> caption;
  std::optional<std::vector<std::string>> lines;
  std::optional<Inner> inner;
  // A non-empty initializer keeps two results apart: an absent key leaves "default", a null
  // empties the field.
  std::optional<std::string> kept = "default";
};
SORVEL_JSON_RECORD(Plain);
struct Boxed {
  std::string id;
  j::BoxedOptional<std::string> caption;
  j::BoxedOptional<std::vector<std::string>> lines;
  j::BoxedOptional<Inner> inner;
  j::BoxedOptional<std::string> kept = std::string("default");
};
SORVEL_JSON_RECORD(Boxed);

// Inside a `kind`-tagged choice, its body is read on the fast path and as buffered content.
struct PlainChoice : std::variant<Plain, Inner> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(PlainChoice);
struct BoxedChoice : std::variant<Boxed, Inner> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(BoxedChoice);

SORVEL_JSON_RECORD_TABLE(Inner, "Inner", j::RecordOptions{}, j::field<&Inner::name>("name"),
                         j::field<&Inner::level>("level"));
// Both twins are registered under the name "Twin", with the same keys, order and options. Any
// difference here would show up in the compared texts and hide whether the box itself reads and
// writes alike.
SORVEL_JSON_RECORD_TABLE(Plain, "Twin", j::RecordOptions{}, j::field<&Plain::id>("id"),
                         j::field<&Plain::caption>("caption", j::null_when_absent),
                         j::field<&Plain::lines>("lines", j::omit_empty),
                         j::field<&Plain::inner>("inner"),
                         j::field<&Plain::kept>("kept", j::optional_defaulted));
SORVEL_JSON_RECORD_TABLE(Boxed, "Twin", j::RecordOptions{}, j::field<&Boxed::id>("id"),
                         j::field<&Boxed::caption>("caption", j::null_when_absent),
                         j::field<&Boxed::lines>("lines", j::omit_empty),
                         j::field<&Boxed::inner>("inner"),
                         j::field<&Boxed::kept>("kept", j::optional_defaulted));
// The tag words pair with the variant's alternatives in order: "twin" selects Plain or Boxed,
// "inner" selects Inner.
SORVEL_JSON_TAGGED_TABLE(PlainChoice, "Choice", "kind", "twin", "inner");
SORVEL_JSON_TAGGED_TABLE(BoxedChoice, "Choice", "kind", "twin", "inner");

namespace {

TEST(BoxedOptional, ReadAndWrittenAsStdOptional) {
  // Covers absent, null, empty and filled values, the positional form (also with its last element
  // left out), and faults before, inside and after an optional's value.
  const char* cases[] = {
      R"({"id":"a"})",
      R"({"id":"a","caption":null,"lines":null,"inner":null,"kept":null})",
      R"({"id":"a","caption":"","lines":[],"inner":{"name":"n"},"kept":"k"})",
      R"({"id":"a","caption":"c\u00e9","lines":["x","y"],"inner":{"name":"n","level":3}})",
      R"(["a","c",["x"],["n",4],"k"])",
      R"(["a",null,null,null])",
      R"({"id":"a","caption":5})",
      R"({"id":"a","lines":[1]})",
      R"({"id":"a","inner":{"level":1}})",
      R"({"id":"a","inner":{"name":"n","level":300}})",
      R"({"id":"a","caption":"x","caption":"y"})",
      R"({"id":"a","kept":)",
      R"({"id":"a","caption":"\ud800"})",
  };
  for (const char* in : cases) {
    SCOPED_TRACE(in);
    // Both sides are strings, holding either the rewritten record or the message, so one
    // comparison covers result, wording and position. No literal is expected: a change that alters
    // both twins alike passes here.
    EXPECT_EQ(text<Boxed>(in), text<Plain>(in));
    EXPECT_EQ(value<Boxed>(in), value<Plain>(in));
  }
  // Inside a tagged choice, fast path and buffered content alike.
  const char* tagged[] = {
      R"({"kind":"twin","id":"a","caption":"c","lines":["x"],"inner":{"name":"n"},"kept":null})",
      R"({"id":"a","kind":"twin","caption":null})",
      R"({"kind":"twin","id":"a","inner":{"name":"n","level":-1}})",
      R"({"kind":"twin","id":"a","inner":["n"],"lines":["x",2]})",
  };
  for (const char* in : tagged) {
    SCOPED_TRACE(in);
    EXPECT_EQ(text<BoxedChoice>(in), text<PlainChoice>(in));
    EXPECT_EQ(value<BoxedChoice>(in), value<PlainChoice>(in));
  }
}

TEST(BoxedOptional, DefaultedMemberKeepsItsInitializer) {
  auto absent = json::read_text<Boxed>(R"({"id":"a"})");
  ASSERT_TRUE(absent.ok());
  EXPECT_EQ(absent.value().kept, "default");
  // The three empty fields are written by their options: `caption` as null, `lines` and `inner`
  // not at all.
  EXPECT_EQ(json::write_compact(absent.value()), R"({"id":"a","caption":null,"kept":"default"})");
  auto null = json::read_text<Boxed>(R"({"id":"a","kept":null})");
  ASSERT_TRUE(null.ok());
  EXPECT_EQ(null.value().kept, std::nullopt);
}

TEST(BoxedOptional, BehavesAsAnOptionalValue) {
  using Text = j::BoxedOptional<std::string>;
  // The box may hold nothing beside its pointer, so emptiness has to be told from the pointer
  // itself. A separate flag would stop the build here.
  static_assert(sizeof(Text) == sizeof(void*));
  Text a, b;
  std::optional<std::string> plain;
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == std::nullopt);
  EXPECT_TRUE(a == plain);
  a = "x";
  EXPECT_TRUE(a == "x");
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == plain);
  plain = "x";
  EXPECT_TRUE(a == plain);

  Text copy = a;  // a deep copy
  // Changing the copy must leave `a` at "x"; if the two shared one string, both would read "xy".
  copy->append("y");
  EXPECT_EQ(*a, "x");
  EXPECT_EQ(*copy, "xy");
  std::optional<std::string> out = copy;
  EXPECT_EQ(out, "xy");
  Text moved = std::move(copy);
  EXPECT_EQ(moved, "xy");

  // Empties the box. Taking `{}` for an empty string instead would leave it holding a value, and
  // the three checks below would fail.
  a = {};
  EXPECT_FALSE(a.has_value());
  EXPECT_EQ(a.value_or("z"), "z");
  EXPECT_THROW((void)a.value(), std::bad_optional_access);
  // The arguments go to the string's constructor: three times 'q' gives "qqq".
  a.emplace(3, 'q');
  EXPECT_EQ(a.value(), "qqq");
  // The box holds "qqq" at this point, so assigning an empty std::optional has to drop a value.
  a = std::optional<std::string>{};
  EXPECT_FALSE(a);
}

}  // namespace
}  // namespace sorvel::testrec::boxed
