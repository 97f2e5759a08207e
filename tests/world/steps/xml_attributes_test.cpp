/*
 * Checks two ways to a map from local attribute name to value: from raw attribute text, which is
 * parsed and may be refused, and from attributes a reader has already read, which always gives a
 * map. Both take what follows the last colon as the name and let a later attribute replace an
 * earlier one of the same local name. Tables of cases drive the tests.
 */
#include "src/domain/world_steps/xml_attributes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel::domain {
namespace {

struct MapCase {
  const char* name;
  std::string attributes;
  XmlAttributeMap expected;
};

// References are resolved in the values: &#x42; becomes B, and &#x1F600; becomes the four UTF-8
// bytes F0 9F 98 80. A namespace declaration gets no special treatment, so xmlns:w lands under w.
TEST(XmlAttributes, LocalNamesWithResolvedValues) {
  const std::vector<MapCase> cases = {
      {"later prefix wins", R"(w:val="1" m:val="2")", {{"val", "2"}}},
      {"later prefix wins, other order", R"(m:val="2" w:val="1")", {{"val", "1"}}},
      {"after the last colon", R"(a:b:c="1" plain='2')", {{"c", "1"}, {"plain", "2"}}},
      {"no attributes", "", {}},
      {"entity references", R"(w:t="x &amp; y &lt;&gt;&quot;&apos;")", {{"t", "x & y <>\"'"}}},
      {"character references", R"(w:t="&#65;&#x42;&#x1F600;")", {{"t", "AB\xF0\x9F\x98\x80"}}},
      {"a closing bracket in a value", R"(w:t="a>b")", {{"t", "a>b"}}},
      {"namespace declarations are attributes",
       R"(xmlns:w="urn:w" w:val="on")",
       {{"w", "urn:w"}, {"val", "on"}}},
  };
  for (const MapCase& c : cases) {
    auto map = xml_attributes_by_local_name(c.attributes);
    ASSERT_TRUE(map.ok()) << c.name << ": " << map.error();
    EXPECT_EQ(*map, c.expected) << c.name;
  }
}

struct ErrorCase {
  const char* name;
  std::string attributes;
  const char* message;
};

// The texts are the XML reader's own and are compared whole. Repeating one qualified name is an
// error, unlike two prefixes that share a local name, where the later one wins.
TEST(XmlAttributes, TheReadersMessageForAMalformedAttributeOrBadReference) {
  const std::vector<ErrorCase> cases = {
      {"attribute without a value", R"(a="1" b)", "not well-formed (invalid token)"},
      {"value without quotes", "a=1", "not well-formed (invalid token)"},
      {"unknown entity", R"(a="&nope;")", "undefined entity"},
      {"reference to NUL", R"(a="&#0;")", "reference to invalid character number"},
      {"unterminated reference", R"(a="&amp")", "not well-formed (invalid token)"},
      {"less-than in a value", R"(a="<")", "not well-formed (invalid token)"},
      {"same qualified name twice", R"(a="1" a="2")", "duplicate attribute"},
      {"a name that is not UTF-8",
       "w:v\xFF"
       "al=\"1\"",
       "not well-formed (invalid token)"},
      {"a value that is not UTF-8", "w:val=\"\xC3\"", "not well-formed (invalid token)"},
      // Text that closes the tag and opens another cannot pass for attributes.
      {"a second element", R"(a="1"/><b c="&nope;")", "junk after document element"},
      {"a document type", R"(a="1"><!DOCTYPE e [<!ENTITY x "y">]><e b="&x;")",
       "not well-formed (invalid token)"},
  };
  for (const ErrorCase& c : cases) {
    auto map = xml_attributes_by_local_name(c.attributes);
    ASSERT_FALSE(map.ok()) << c.name;
    EXPECT_EQ(map.error(), c.message) << c.name;
  }
}

// The attributes an XML reader has already read: the same local names, the later one winning.
TEST(XmlAttributes, AttributesAlreadyReadByTheReader) {
  // The values count as resolved already, so "<&>" passes unchanged. A byte that is not UTF-8 in a
  // name becomes U+FFFD here, where the raw text form refuses it, and "w:" gives an empty name.
  const struct {
    const char* name;
    std::vector<ReadXmlAttribute> attributes;
    XmlAttributeMap expected;
  } cases[] = {
      {"later prefix wins", {{"w:val", "1"}, {"m:val", "2"}}, {{"val", "2"}}},
      {"after the last colon", {{"a:b:c", "1"}, {"plain", "<&>"}}, {{"c", "1"}, {"plain", "<&>"}}},
      {"an empty local name", {{"w:", "x"}}, {{"", "x"}}},
      {"a local name that is not UTF-8", {{"w:v\xFF", "1"}}, {{"v\xEF\xBF\xBD", "1"}}},
      {"no attributes", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_attributes_by_local_name(c.attributes), c.expected) << c.name;
}

}  // namespace
}  // namespace sorvel::domain
