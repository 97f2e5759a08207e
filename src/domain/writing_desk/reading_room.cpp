/*
 * Flattens a book's chapters into plain paragraphs for readers, and finds where anchors recorded
 * against paragraphs now belong in the book. Both directions start from the same chapter list and
 * the same block text, so a paragraph is hashed from the words the edition shows. An anchor is
 * placed on a block only when its fingerprint leads to one block and is held by one anchor. The
 * chapter list holds pointers into the caller's book, which must stay alive and unchanged while
 * the list is in use.
 */
#include "src/domain/writing_desk/reading_room.hpp"

#include <map>
#include <type_traits>
#include <unordered_map>

#include "model/hash/sha256.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/helpers/node_text_runs.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {
namespace {

void collect(const std::vector<model::Section>& sections, bool top_level,
             std::vector<ChapterReference>& out) {
  for (std::size_t i = 0; i < sections.size(); ++i) {
    std::visit(
        [&](const auto& section) {
          using T = std::decay_t<decltype(section)>;
          if constexpr (std::is_same_v<T, model::Chapter>) {
            // With front matter, a chapter, a volume of one chapter and another chapter, the three
            // positions are 1, none and 3.
            out.push_back({&section, top_level ? std::optional<std::uint64_t>(i) : std::nullopt});
          } else if constexpr (std::is_same_v<T, model::Volume>) {
            collect(section.sections, false, out);
          }
        },
        static_cast<const model::Section::variant&>(sections[i]));
  }
}

// The words of the text, split at white space.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0, start = 0;
  bool inside = false;
  while (i < text.size()) {
    const std::size_t at = i;
    const bool space = model::utf::is_white_space(model::utf::next(text, i));
    // A word ends at the byte where the white space begins, and repeated spaces add no empty
    // words. The views point into text and are valid no longer than it is.
    if (space && inside) out.push_back(text.substr(start, at - start));
    if (!space && !inside) start = at;
    inside = !space;
  }
  // A word that reaches the end of the text has no space after it to close it.
  if (inside) out.push_back(text.substr(start));
  return out;
}

// The block's id and plain text, when it has one.
std::optional<std::pair<std::string, std::string>> identified_plain_text(const model::ContentNode& block) {
  auto runs = content_node_text_runs(block);
  if (!runs) return std::nullopt;
  std::string joined;
  // Code runs are joined as well, unlike in the context pack's block text.
  for (const auto& run : runs->runs) joined += run.text;
  std::string_view trimmed = model::utf::trim(joined);
  if (trimmed.empty()) return std::nullopt;
  // The trimmed view points into joined, so the text is copied out before joined goes.
  return std::pair{std::move(runs->id), std::string(trimmed)};
}

// One block that a fingerprint leads to. The chapter pointer refers to an element of the chapter
// list in match_reader_anchors, which must not grow while the index is in use.
struct IndexedParagraph {
  const ChapterReference* chapter = nullptr;
  std::string node_id;
};

}  // namespace

std::vector<ChapterReference> collect_reading_chapters(const std::vector<model::Section>& sections) {
  std::vector<ChapterReference> out;
  collect(sections, true, out);
  return out;
}

std::optional<std::string> block_plain_text(const model::ContentNode& block) {
  auto text = identified_plain_text(block);
  if (!text) return std::nullopt;
  return std::move(text->second);
}

std::vector<model::ReadingChapter> build_reading_chapters(const std::vector<ChapterReference>& chapters) {
  std::vector<model::ReadingChapter> out;
  for (const auto& reference : chapters) {
    model::ReadingChapter chapter{reference.chapter->id, reference.chapter->title, {}};
    for (const auto& block : reference.chapter->nodes)
      if (auto text = block_plain_text(block)) chapter.paragraphs.push_back(std::move(*text));
    if (!chapter.paragraphs.empty()) out.push_back(std::move(chapter));
  }
  return out;
}

std::uint64_t count_reading_words(std::string_view text) { return words(text).size(); }

std::string paragraph_fingerprint(std::string_view text) {
  std::string normal;
  // "The  Fog rose" and "the fog rose" share a fingerprint, while a changed comma gives another.
  // Altering any step here would leave fingerprints already recorded in anchors without a match.
  for (std::string_view word : words(text)) {
    if (!normal.empty()) normal += ' ';
    normal += word;
  }
  return model::sha256_hex(full_lowercase(normal)).substr(0, 32);
}

model::ReadingSource reading_source_of(const model::Book& book) {
  model::ReadingSource source{book.id, std::nullopt};
  if (book.metadata.experimental_branch) source.branch_id = book.metadata.experimental_branch->id;
  return source;
}

model::ReadingEdition build_reading_edition(const model::Book& book, std::string title) {
  model::ReadingEdition edition;
  edition.source = reading_source_of(book);
  edition.title = std::move(title);
  edition.author = book.metadata.author_name;
  edition.chapters = build_reading_chapters(collect_reading_chapters(book.sections));
  for (const auto& chapter : edition.chapters)
    for (const auto& paragraph : chapter.paragraphs) edition.word_count += count_reading_words(paragraph);
  return edition;
}

std::vector<model::AnchorPlacement> match_reader_anchors(const model::Book& book,
                                                           const std::vector<model::Anchor>& anchors) {
  // The keys are views into the anchors, which outlive the map. Counting comes first because the
  // verdict on one anchor depends on how many others share its fingerprint.
  std::unordered_map<std::string_view, std::size_t> anchors_per_fingerprint;
  for (const auto& anchor : anchors) ++anchors_per_fingerprint[anchor.fingerprint];

  const auto chapters = collect_reading_chapters(book.sections);
  std::unordered_map<std::string_view, std::vector<const ChapterReference*>> chapters_by_title;
  // This map owns its keys, since each fingerprint is a temporary string.
  std::unordered_map<std::string, std::vector<IndexedParagraph>> paragraphs;
  for (const auto& reference : chapters) {
    chapters_by_title[reference.chapter->title].push_back(&reference);
    for (const auto& block : reference.chapter->nodes) {
      auto text = identified_plain_text(block);
      if (!text) continue;
      paragraphs[paragraph_fingerprint(text->second)].push_back({&reference, std::move(text->first)});
    }
  }

  std::vector<model::AnchorPlacement> out;
  out.reserve(anchors.size());
  for (const auto& anchor : anchors) {
    model::AnchorPlacement match;
    match.chapter_title = anchor.chapter_title;
    match.dropped_here = anchor.dropped_here;
    match.rereads = anchor.rereads;
    match.notes = anchor.notes;

    const IndexedParagraph* found = nullptr;
    auto recorded = paragraphs.find(anchor.fingerprint);
    const std::size_t blocks = recorded == paragraphs.end() ? 0 : recorded->second.size();
    // One block with two anchors is as unclear as two blocks with one anchor: nothing says which
    // of them belong together. Only one block with one anchor gives a placement.
    if (blocks >= 2 || (blocks == 1 && anchors_per_fingerprint[anchor.fingerprint] >= 2)) {
      match.ambiguous = true;
    } else if (blocks == 1) {
      found = &recorded->second.front();
    } else if (anchors_per_fingerprint[anchor.fingerprint] >= 2) {
      // The paragraph is gone, and the shared fingerprint still leaves its anchors impossible to
      // tell apart.
      match.ambiguous = true;
    }

    // The title gives a place even when no block is found, but only if a single chapter bears it;
    // two chapters called "Interlude" give no index.
    auto titled = chapters_by_title.find(anchor.chapter_title);
    if (titled != chapters_by_title.end() && titled->second.size() == 1)
      match.section_index = titled->second.front()->position;
    if (found) {
      match.node_id = found->node_id;
      // The chapter that now holds the paragraph outranks the recorded title, so a paragraph moved
      // to another top-level chapter is reported there.
      if (found->chapter->position) match.section_index = found->chapter->position;
    }
    // True for ambiguous anchors as well, not just for vanished text.
    match.text_changed = found == nullptr;
    out.push_back(std::move(match));
  }
  return out;
}

}  // namespace sorvel::domain
