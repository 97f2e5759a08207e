// The inline markup of formatted apparatus text: "{i}" … "{/i}" for italic, "{b}" … "{/b}" for
// bold. Citations, notes, bibliography entries and index locators are written in it and turned
// into text runs only where they are placed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"

namespace sorvel::domain::apparatus {

// One styled piece of formatted text; `text` is never empty.
struct MarkupRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool operator==(const MarkupRun&) const = default;
};

// Italic and bold are two on/off switches (tags neither nest nor count); a "{" that starts none
// of the four tags is kept as text. Never fails; text made only of tags gives no run.
std::vector<MarkupRun> parse_inline_markup(std::string_view text);

// The texts of the runs one after another, their styles dropped.
std::string join_span_texts(const std::vector<MarkupRun>& runs);

// The text without its tags.
std::string strip_inline_markup(std::string_view text);

// One run for the book per span: `bold`/`italic` set to true where on and absent otherwise,
// nothing else set.
std::vector<model::TextRun> spans_to_text_runs(std::vector<MarkupRun> spans);

// The text's spans as runs for the book (spans_to_text_runs of parse_inline_markup).
std::vector<model::TextRun> text_runs_from_markup(std::string_view text);

}  // namespace sorvel::domain::apparatus
