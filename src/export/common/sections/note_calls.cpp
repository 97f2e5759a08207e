/*
 * Tests two neighbouring runs for calls that would run together when printed.
 */
#include "src/export/common/sections/note_calls.hpp"

namespace sorvel::exporting {
namespace {

bool is_call(const model::TextRun& run) { return run.footnote_ref || run.endnote_ref; }

bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool note_calls_touch(const model::TextRun& before, const model::TextRun& next) {
  if (!is_call(before) || !is_call(next)) return false;
  // An empty text has no edge byte to read, so it counts as touching.
  if (!before.text.empty() && is_blank_byte(before.text.back())) return false;
  return next.text.empty() || !is_blank_byte(next.text.front());
}

}  // namespace sorvel::exporting
