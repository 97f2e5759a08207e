// The argument a call's text holds its fault in, found from the reader's position.
#include <gtest/gtest.h>

#include "src/app/dispatcher.hpp"
#include "src/app/parsed_payload.hpp"

namespace sorvel::app {
namespace {

TEST(PayloadFault, TheArgumentWhoseValueSpansTheFaultIsNamed) {
  struct Case {
    const char* text;
    std::optional<std::string> holder;
  };
  for (const Case& c : {
           Case{R"({"worldFile":"/w.json","world":{"id":"w","x":1e400}})", "world"},
           Case{R"({"world":{"a":"},{\"","b":[1,2e999]},"worldFile":"/w.json"})", "world"},
           Case{"{\n  \"path\": \"p\",\n  \"book\": [1,\n  -1e999]\n}", "book"},
           Case{R"({"path":1e400,"book":{}})", "path"},
           Case{R"({"path":"p",7:{}})", std::nullopt},          // no member holds it: a key that is no text
           Case{R"({"path":"p","book":{"id":)", std::nullopt},  // cut short: anything may be missing
       }) {
    CommandRequest request;
    request.args_json = c.text;
    const auto parsed = parse_payload(request);
    ASSERT_TRUE(parsed.error) << c.text;
    EXPECT_EQ(parsed.error_key, c.holder) << c.text << ": " << *parsed.error;
  }
}

}  // namespace
}  // namespace sorvel::app
