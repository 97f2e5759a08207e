// Formatted apparatus text into runs.
#include "src/domain/apparatus/inline_markup.hpp"

namespace sorvel::domain::apparatus {

std::vector<MarkupRun> parse_inline_markup(std::string_view text) {
  std::vector<MarkupRun> runs;
  std::string piece;
  bool bold = false;
  bool italic = false;
  // Closes the current run with the flags as they stand. Skipping an empty piece keeps the rule
  // that a run's text is never empty, and the clear puts the moved-from string back into a known
  // state.
  const auto emit = [&] {
    if (!piece.empty()) runs.push_back({std::move(piece), bold, italic});
    piece.clear();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t brace = text.find('{', at);
    if (brace == std::string_view::npos) {
      piece.append(text.substr(at));
      break;
    }
    piece.append(text.substr(at, brace - at));
    const std::string_view rest = text.substr(brace);
    struct Tag {
      std::string_view text;
      bool* flag;
      bool on;
    };
    const Tag tags[] = {
        {"{i}", &italic, true}, {"{/i}", &italic, false}, {"{b}", &bold, true}, {"{/b}", &bold, false}};
    bool matched = false;
    for (const Tag& tag : tags) {
      if (rest.substr(0, tag.text.size()) != tag.text) continue;
      // The collected text belongs to the old flags, so it goes out before the flag changes. A
      // repeated tag still splits the text: "{i}a{i}b" gives two italic runs, "a" and "b".
      emit();
      *tag.flag = tag.on;
      at = brace + tag.text.size();
      matched = true;
      break;
    }
    if (!matched) {
      // Just the brace is consumed, so a tag right behind it is still found: "{{i}x" gives a plain
      // "{" and an italic "x".
      piece.push_back('{');
      at = brace + 1;
    }
  }
  // Text after the last tag has no later tag to flush it.
  emit();
  return runs;
}

std::string join_span_texts(const std::vector<MarkupRun>& runs) {
  std::string out;
  for (const MarkupRun& run : runs) out += run.text;
  return out;
}

std::string strip_inline_markup(std::string_view text) { return join_span_texts(parse_inline_markup(text)); }

std::vector<model::TextRun> spans_to_text_runs(std::vector<MarkupRun> spans) {
  std::vector<model::TextRun> runs;
  runs.reserve(spans.size());
  for (MarkupRun& piece : spans) {
    model::TextRun run;
    run.text = std::move(piece.text);
    if (piece.bold) run.bold = true;
    if (piece.italic) run.italic = true;
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<model::TextRun> text_runs_from_markup(std::string_view text) {
  return spans_to_text_runs(parse_inline_markup(text));
}

}  // namespace sorvel::domain::apparatus
