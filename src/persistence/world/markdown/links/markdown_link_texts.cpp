#include "src/persistence/world/markdown/links/markdown_link_texts.hpp"

#include <md4c.h>

#include <algorithm>

#include "src/persistence/world/markdown/markdown_entities.hpp"

namespace sorvel::persistence {
namespace {

struct LinkReader {
  std::string_view source;
  std::vector<ParsedLinkText> links;
  int depth = 0;  // inside a link
  int pictures = 0;

  void note_position(const MD_CHAR* data) {
    auto& link = links.back();
    if (link.anchor || data < source.data() || data >= source.data() + source.size()) return;
    link.anchor = static_cast<std::size_t>(data - source.data());
  }
};

int enter_span(MD_SPANTYPE type, void*, void* user) {
  auto& reader = *static_cast<LinkReader*>(user);
  if (type == MD_SPAN_IMG) {
    if (reader.pictures++ == 0 && reader.depth > 0) reader.links.back().plain = false;
    return 0;
  }
  if (reader.pictures > 0) return 0;  // a link in a picture's text belongs to the picture
  if (type == MD_SPAN_A) {
    if (reader.depth++ == 0) reader.links.emplace_back();
  } else if (reader.depth > 0) {
    reader.links.back().plain = false;
  }
  return 0;
}

// md4c 0.4 may leave a span it never entered ("![]([)]()" leaves a link after its picture): such
// an end is passed over, or a later text would be taken for a link's with no link to hold it.
int leave_span(MD_SPANTYPE type, void*, void* user) {
  auto& reader = *static_cast<LinkReader*>(user);
  if (type == MD_SPAN_IMG && reader.pictures > 0) --reader.pictures;
  if (reader.pictures == 0 && type == MD_SPAN_A && reader.depth > 0) --reader.depth;
  return 0;
}

int any_block(MD_BLOCKTYPE, void*, void*) { return 0; }

int link_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
  auto& reader = *static_cast<LinkReader*>(user);
  if (reader.depth == 0 || reader.pictures > 0) return 0;
  reader.note_position(data);
  ParsedLinkText& link = reader.links.back();
  const std::string_view piece(data, size);
  switch (type) {
    case MD_TEXT_NORMAL:
      link.text.append(piece);
      break;
    case MD_TEXT_ENTITY:
      append_character_reference(link.text, piece);
      break;
    case MD_TEXT_NULLCHAR:
      link.text += "\xEF\xBF\xBD";
      break;
    default:  // code, math, HTML and line breaks are events of their own
      link.plain = false;
      break;
  }
  return 0;
}

}  // namespace

std::vector<ParsedLinkText> parse_link_texts(std::string_view markdown, bool math) {
  LinkReader reader{markdown, {}, 0, 0};
  MD_PARSER parser{};
  parser.flags = math ? MD_FLAG_LATEXMATHSPANS : 0;
  parser.enter_block = any_block;
  parser.leave_block = any_block;
  parser.enter_span = enter_span;
  parser.leave_span = leave_span;
  parser.text = link_text;
  if (md_parse(markdown.data(), static_cast<MD_SIZE>(markdown.size()), &parser, &reader) != 0) return {};
  return std::move(reader.links);
}

std::vector<ParsedLinkText> anchored_link_texts(std::string_view markdown, bool math) {
  std::vector<ParsedLinkText> parsed = parse_link_texts(markdown, math);
  std::erase_if(parsed, [](const ParsedLinkText& link) { return !link.anchor; });
  return parsed;
}

const ParsedLinkText* link_text_within(const std::vector<ParsedLinkText>& anchored, std::size_t start,
                                       std::size_t end) {
  const auto at =
      std::upper_bound(anchored.begin(), anchored.end(), start,
                       [](std::size_t from, const ParsedLinkText& p) { return from < *p.anchor; });
  return at != anchored.end() && *at->anchor < end ? &*at : nullptr;
}

}  // namespace sorvel::persistence
