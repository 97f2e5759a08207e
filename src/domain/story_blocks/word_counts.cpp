#include "src/domain/story_blocks/word_counts.hpp"

#include <type_traits>

#include "model/story/utf.hpp"
#include "src/domain/story_blocks/block_texts.hpp"

namespace sorvel::domain {
namespace {

std::uint64_t words_in(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = model::utf::next(text, i);
    const bool blank = model::utf::is_white_space(c);
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  return words;
}

std::uint64_t nodes_word_count(const std::vector<model::ContentNode>& nodes) {
  std::uint64_t total = 0;
  for (const model::ContentNode& node : nodes) total += content_node_word_count(node);
  return total;
}

std::uint64_t sections_word_count(const std::vector<model::Section>& sections) {
  std::uint64_t total = 0;
  for (const model::Section& section : sections) total += node_word_count(section);
  return total;
}

std::uint64_t sections_chapter_count(const std::vector<model::Section>& sections) {
  std::uint64_t chapters = 0;
  for (const model::Section& section : sections) {
    if (std::holds_alternative<model::Chapter>(section)) ++chapters;
    if (const auto* volume = std::get_if<model::Volume>(&section))
      chapters += sections_chapter_count(volume->sections);
  }
  return chapters;
}

}  // namespace

std::uint64_t content_node_word_count(const model::ContentNode& node) {
  if (std::holds_alternative<model::Heading>(node) || std::holds_alternative<model::CodeBlockNode>(node) ||
      std::holds_alternative<model::StatBlockNode>(node)) {
    return 0;
  }
  // The author's words only: no table's cell separators, note marks or picture labels.
  std::uint64_t total = 0;
  for (const std::string& part : content_node_text_parts(node)) total += words_in(part);
  return total;
}

std::uint64_t node_word_count(const model::Section& section) {
  return std::visit(
      [](const auto& s) -> std::uint64_t {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, model::Volume>) {
          return sections_word_count(s.sections);
        } else if constexpr (std::is_same_v<T, model::Part>) {
          return 0;
        } else {
          return nodes_word_count(s.nodes);
        }
      },
      static_cast<const model::Section::variant&>(section));
}

std::uint64_t book_word_total(const model::Book& book) {
  std::uint64_t total = sections_word_count(book.sections);
  if (book.box_set_books) {
    for (const model::BoxSetBook& member : *book.box_set_books) total += sections_word_count(member.sections);
  }
  return total;
}

std::uint64_t book_word_count(std::string_view book_text) {
  auto book = model::deserialize_book(book_text);
  return book ? book_word_total(*book) : 0;
}

std::uint64_t count_book_chapters(const model::Book& book) {
  std::uint64_t chapters = sections_chapter_count(book.sections);
  if (book.box_set_books) {
    for (const model::BoxSetBook& member : *book.box_set_books)
      chapters += sections_chapter_count(member.sections);
  }
  return chapters;
}

}  // namespace sorvel::domain
