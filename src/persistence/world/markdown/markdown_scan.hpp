// A scanner of Markdown notes that gives the source byte range of what link rewriting must see:
// code blocks, code spans, dollar-sign math, HTML, link reference definitions, pictures and
// links. It follows CommonMark's block and inline rules far enough to tell where those stand;
// it renders nothing.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::persistence {

struct SourceSpan {
  std::size_t start = 0;
  std::size_t end = 0;  // one past the last byte
};

struct ScannedLink {
  SourceSpan span;
  std::string text;         // the link text as plain text (escapes resolved)
  std::string destination;  // as parsed (escapes resolved)
  bool has_title = false;
  bool plain_text = true;  // no emphasis, code, picture, HTML or line break inside
};

struct ScannedImage {
  SourceSpan span;
  std::string destination;  // as parsed; empty for a reference whose label is not defined
  // Its description as CommonMark reads it: text and code spans, references decoded, a line
  // feed for each line break, no raw HTML, nested pictures' text kept.
  std::string alt;
  std::string title;  // as parsed (escapes resolved); empty when it has none
  SourceSpan text;    // its text as written, between "![" and the matching "]"
  std::string alt_words;  // `alt` with each line break one blank
};

struct MarkdownScan {
  std::vector<SourceSpan> code_blocks;
  std::vector<SourceSpan> fenced_code_blocks;  // those of `code_blocks` opened by a fence
  std::vector<SourceSpan> inline_literals;  // code spans, math, inline HTML, HTML blocks
  std::vector<SourceSpan> definitions;      // link reference definitions
  std::vector<ScannedLink> links;
  std::vector<ScannedImage> images;  // each outside every other picture
  // Pictures written inside another picture's description, each with its own description.
  std::vector<ScannedImage> nested_images;
};

// `math`: text between dollar signs is math (display math between "$$" lines too).
MarkdownScan scan_markdown(std::string_view text, bool math);

}  // namespace sorvel::persistence
