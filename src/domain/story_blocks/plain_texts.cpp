/*
 * Reduces a block to a list of texts in two ways. collect_story_block_text_parts flattens the
 * parts the model gives for a block and a language, while story_block_match_texts picks fields by
 * block type for comparison and needs no language. Neither changes the block, and the returned
 * texts are copies.
 */
#include "src/domain/story_blocks/plain_texts.hpp"

#include <type_traits>

#include "model/story/render.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::domain {

using namespace sorvel::model;

std::vector<std::string> collect_story_block_text_parts(const ContentNode& block, std::string_view language) {
  // The same flattening as the plain-text and Markdown renderings, so the exports agree.
  return story_text_part_lines(story_block_text_parts(block, language));
}

namespace {

// Takes the caption and then the annotation of each figure; a figure with neither adds nothing,
// and its date is left out.
void figure_texts(const std::vector<StoryFigure>& figures, std::vector<std::string>& out) {
  for (const auto& f : figures) {
    if (f.caption) out.push_back(*f.caption);
    if (f.annotation) out.push_back(*f.annotation);
  }
}

}  // namespace

// The order of the pushes is part of the result, so moving one changes what is compared. An empty
// list and no list differ: a conversation without messages gives an empty list, a heading gives
// none.
std::optional<std::vector<std::string>> story_block_match_texts(const ContentNode& block) {
  return std::visit(
      [](const auto& b) -> std::optional<std::vector<std::string>> {
        using T = std::decay_t<decltype(b)>;
        std::vector<std::string> out;
        if constexpr (std::is_same_v<T, StoryDocumentBlock>) {
          // The redacted ranges are applied before the runs are joined, so the comparison sees the
          // redacted form of the body.
          out.push_back(plain_text_of_runs(redact_story_runs(b.runs, b.redacted_ranges)));
          for (const auto& f : b.fields) out.push_back(f.value);
          figure_texts(b.figures, out);
          for (const auto& e : b.entries) out.push_back(e.text);
          for (const auto& p : b.prompts) out.push_back(p);
        } else if constexpr (std::is_same_v<T, TextConversation>) {
          for (const auto& m : b.messages) {
            // The quoted reply comes before the message that answers it.
            if (m.reply_to) out.push_back(*m.reply_to);
            out.push_back(m.text);
          }
        } else if constexpr (std::is_same_v<T, WrittenNote> || std::is_same_v<T, DiaryEntryBlock>) {
          out.push_back(plain_text_of_runs(b.runs));
          figure_texts(b.figures, out);
          for (const auto& a : b.annotations) out.push_back(a);
        } else if constexpr (std::is_same_v<T, SocialPostBlock>) {
          out.push_back(plain_text_of_runs(b.runs));
          figure_texts(b.figures, out);
          // Comments come in the order of the reply thread, not as stored; the depth is not used.
          for (const auto& [comment, depth] : social_comment_thread(b)) out.push_back(comment->text);
        } else if constexpr (std::is_same_v<T, LetterBlock>) {
          out.push_back(plain_text_of_runs(b.runs));
          for (const auto& t : b.thread) out.push_back(t.text);
        } else {
          return std::nullopt;
        }
        return out;
      },
      static_cast<const ContentNodeVariant&>(block));
}

}  // namespace sorvel::domain
