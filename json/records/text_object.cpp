/*
 * Reads a JSON object member by member from a text position the caller keeps. `begin_text_object`
 * steps inside the brace, then `next_text_object_key` gives one key at a time. After each key its
 * value must be consumed, by `read_text_member_as` or `hold_text_member`, before the next key is
 * asked for. Parser exceptions caught here come back as Error.
 */
#include "json/text_object.hpp"

#include <utility>

#include "json/internal.hpp"
#include "json/named_readers.hpp"

namespace sorvel::json {

Result<void> begin_text_object(TextPosition& at, std::string_view expected) {
  try {
    const int c = at.peek_ws();
    if (c == '{') {
      at.enter();
      at.eat();
      return {};
    }
    if (c < 0) at.fail_peek(internal::kEofValue);
    at.fail_invalid_type(expected);
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<std::optional<std::string>> next_text_object_key(TextPosition& at, bool& first) {
  try {
    if (!at.next_key(first)) {
      // The empty optional marks a normal end, not an error. Leaving here balances the `enter`
      // made at the opening brace.
      at.eat();  // '}'
      at.leave();
      return std::optional<std::string>();
    }
    std::string scratch;
    return std::optional<std::string>(std::string(at.parse_string(scratch)));
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Result<void> read_text_member_as(TextPosition& at, const TypeOps& type, void* out) {
  try {
    at.parse_colon();
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
  return read_text_at(type, out, at);
}

Result<Value> hold_text_member(TextPosition& at) {
  try {
    at.parse_colon();
    Value held;
    at.parse_value(held, true);
    return held;
  } catch (internal::TextError& e) {
    return Error{std::move(e.message)};
  }
}

Error text_error_here(TextPosition& at, std::string_view message) {
  return Error{internal::with_position(message, at.text(), at.index())};
}
Error text_error_after_blanks(TextPosition& at, std::string_view message) {
  at.peek_ws();
  return text_error_here(at, message);
}

}  // namespace sorvel::json
