/*
 * Walks the text once and returns each value as a view into the caller's buffer, which must
 * outlive the result; a thrown TextError comes back as an Error.
 */
#include "json/records/member_texts.hpp"

#include "json/internal.hpp"

namespace sorvel::json {

using namespace internal;

Result<std::vector<std::pair<std::string, std::string_view>>> object_member_texts(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> members;
  try {
    TextPosition r(text);
    if (r.peek_ws() != '{') {
      r.skip_value(false);
      if (r.peek_ws() >= 0) r.fail_peek(kTrailingCharacters);
      return members;
    }
    r.eat();
    r.enter();
    bool first = true;
    std::string scratch;
    while (r.next_key(first)) {
      std::string key(r.parse_string(scratch));
      r.parse_colon();
      // Steps past blanks first, so that `{"a": 12}` gives `12` without the leading space.
      r.peek_ws();
      const char* start = r.ptr();
      r.skip_value(false);
      // A repeated key gets an entry each time, and a string value keeps its quotes and escapes.
      members.emplace_back(std::move(key),
                           std::string_view(start, static_cast<std::size_t>(r.ptr() - start)));
    }
    r.eat();
    r.leave();
    if (r.peek_ws() >= 0) r.fail_peek(kTrailingCharacters);
  } catch (TextError& e) {
    return Error{std::move(e.message)};
  }
  return members;
}

}  // namespace sorvel::json
