/*
 * Answers the exporters' questions about a book's outline by looking at which kind of section each
 * variant holds. The block and section lists are gathered as pointers, and the opening-page split
 * as spans, so nothing is copied and the caller's vectors must outlive the results and stay
 * unresized. Titles fall through a chain: the display name, the title, then for front and back
 * matter the role, looked up in a table here and otherwise made from its key by
 * `role_display_title`.
 */
#include "src/export/common/sections/sections.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "model/story/story_text.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/export/common/sections/division_titles.hpp"

namespace sorvel::exporting {
namespace {

// Searched from the top for an exact, case-sensitive key. The size is written out, so keep it in
// step: an entry too many fails to compile, while one too few leaves an empty pair that an empty
// role would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kRoleTitles = {{
    {"title_page", "Title Page"},
    {"half_title", "Half Title"},
    {"copyright", "Copyright"},
    {"dedication", "Dedication"},
    {"epigraph", "Epigraph"},
    {"toc", "Contents"},
    {"foreword", "Foreword"},
    {"preface", "Preface"},
    {"introduction", "Introduction"},
    {"prologue", "Prologue"},
    {"acknowledgments", "Acknowledgments"},
    {"acknowledgements", "Acknowledgements"},
    {"map", "Map"},
    {"blurb", "Praise"},
    {"full_page_image", "Illustration"},
    {"epilogue", "Epilogue"},
    {"afterword", "Afterword"},
    {"about_author", "About the Author"},
    {"about_the_author", "About the Author"},
    {"glossary", "Glossary"},
    {"appendix", "Appendix"},
    {"also_by", "Also By"},
    {"bibliography", "Bibliography"},
    {"notes", "Notes"},
}};

}  // namespace

void blocks_included_for_target(const std::vector<model::Section>& sections, std::string_view target,
                                std::vector<const model::ContentNode*>& blocks) {
  for (const model::Section& section : sections) {
    if (!section_included_for_target(section, target)) continue;
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      blocks_included_for_target(volume->sections, target, blocks);
    } else if (const auto* nodes = section_nodes(section)) {
      // The addresses point into the section's own vector, hence the loop by reference; a copied
      // node would leave them dangling.
      for (const model::ContentNode& node : *nodes) blocks.push_back(&node);
    }
  }
}

// The cast hands `std::visit` the plain variant beneath `Section`. The result refers into the
// section and lives no longer than it does.
const std::string& section_id(const model::Section& section) {
  return std::visit([](const auto& block) -> const std::string& { return block.id; },
                    static_cast<const model::Section::variant&>(section));
}

const std::vector<model::ContentNode>* section_nodes(const model::Section& section) {
  if (auto* chapter = std::get_if<model::Chapter>(&section)) return &chapter->nodes;
  if (auto* front = std::get_if<model::FrontMatterBlock>(&section)) return &front->nodes;
  if (auto* back = std::get_if<model::BackMatterBlock>(&section)) return &back->nodes;
  return nullptr;
}

namespace {

// How many of `blocks`, from the first, the chapter lists for its opening page; none unless the
// opening has a page of its own, and none when the first block is not listed or every one is.
std::size_t listed_opening_blocks(const model::Chapter& chapter, bool own_page,
                                  const std::vector<model::ContentNode>& blocks) {
  if (!own_page || !chapter.chapter_page_node_ids || chapter.chapter_page_node_ids->empty()) return 0;
  const auto& listed = *chapter.chapter_page_node_ids;
  // Counting stops at the first block that is not listed, and the order of the list plays no part.
  // For blocks a, b, c the list {b, a} gives 2, {a, c} gives 1 and {b} gives 0.
  std::size_t count = 0;
  while (count < blocks.size() &&
         std::find(listed.begin(), listed.end(),
                   std::visit([](const auto& block) -> const std::string& { return block.id; },
                              static_cast<const model::ContentNodeVariant&>(blocks[count]))) != listed.end())
    ++count;
  // If every block were moved to the opening page nothing would be left to follow it, so that case
  // counts as no split. A chapter without blocks ends here too, as 0 equals 0.
  return count == blocks.size() ? 0 : count;
}

}  // namespace

ChapterPageBlocks split_chapter_page_blocks(const model::Chapter& chapter, bool opening_page,
                                            const std::vector<model::ContentNode>& blocks) {
  // The count never exceeds the number of blocks, so both spans stay in range; with 0 the first is
  // empty and the second holds everything.
  const std::size_t count = listed_opening_blocks(chapter, opening_page, blocks);
  const std::span<const model::ContentNode> all(blocks);
  return {all.first(count), all.subspan(count)};
}

ChapterPageBlocks split_chapter_page_blocks(const model::Section& section, bool opening_page,
                                            const std::vector<model::ContentNode>& blocks) {
  if (const auto* chapter = std::get_if<model::Chapter>(&section))
    return split_chapter_page_blocks(*chapter, opening_page, blocks);
  return {{}, std::span<const model::ContentNode>(blocks)};
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Without this return a blank text would go on with `npos` as its start, and `substr` would
  // throw.
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string role_title(std::string_view role) {
  for (const auto& [key, title] : kRoleTitles)
    if (key == role) return std::string(title);
  return role_display_title(role);
}

// `first_position` lets a label be cased in pieces: {"of", "maps"} gives "Of Maps" at position 0
// but "of Maps" at position 2, where "of" no longer opens the label.
std::vector<std::string> title_case_words(const std::vector<std::string>& words, std::size_t first_position) {
  static constexpr std::array<std::string_view, 18> kSmallWords = {
      "a", "an", "as", "at", "by", "in", "of", "on", "or", "to", "and", "but", "for", "nor", "the", "via", "from", "with"};
  std::vector<std::string> out;
  out.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Small words are compared in lower case, so "OF" is recognised as one as well.
    const std::string lower = domain::full_lowercase(word);
    const bool small = std::find(kSmallWords.begin(), kSmallWords.end(), lower) != kSmallWords.end();
    if (word.empty() || (first_position + i > 0 && small)) {
      out.push_back(word);  // a small word keeps its own capitals
      continue;
    }
    // `next` becomes the byte length of the first character, which may be more than one in UTF-8.
    // Only that character is changed; capitals further on in the word stay.
    std::size_t next = 0;
    domain::next_character(word, next);
    out.push_back(domain::full_uppercase(word.substr(0, next)) + word.substr(next));
  }
  return out;
}

std::string section_display_title(const model::Section& section) {
  return std::visit(
      [](const auto& block) -> std::string {
        using T = std::decay_t<decltype(block)>;
        // Decided at compile time, because the two branches read different members: only front and
        // back matter have a role, and their title is optional.
        if constexpr (!std::is_same_v<T, model::Part> && !std::is_same_v<T, model::Volume> &&
                      !std::is_same_v<T, model::Chapter>) {
          if (block.display_name && !trimmed(*block.display_name).empty())
            return trimmed(*block.display_name);
          // Trimmed for the blank test only; the title itself keeps its outer blanks, unlike the
          // display name above.
          if (block.title && !trimmed(*block.title).empty()) return *block.title;
          return role_title(block.role);
        } else {
          if (block.display_name && !trimmed(*block.display_name).empty())
            return trimmed(*block.display_name);
          return block.title;
        }
      },
      static_cast<const model::Section::variant&>(section));
}

std::vector<const model::Section*> sections_in_reading_order(const std::vector<model::Section>& sections) {
  // Three lists filled in one pass keep the outline order inside each group, wherever front or
  // back matter stands in the input.
  std::vector<const model::Section*> front, body, back;
  for (const model::Section& section : sections) {
    if (std::holds_alternative<model::FrontMatterBlock>(section))
      front.push_back(&section);
    else if (std::holds_alternative<model::BackMatterBlock>(section))
      back.push_back(&section);
    else
      body.push_back(&section);
  }
  front.insert(front.end(), body.begin(), body.end());
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

SplitSections split_back_matter(const std::vector<model::Section>& sections) {
  SplitSections split;
  for (const model::Section& section : sections)
    (std::holds_alternative<model::BackMatterBlock>(section) ? split.back_matter : split.rest)
        .push_back(&section);
  return split;
}

}  // namespace sorvel::exporting
