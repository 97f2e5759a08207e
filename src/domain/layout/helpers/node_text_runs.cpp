#include "src/domain/layout/helpers/node_text_runs.hpp"

#include <type_traits>

namespace sorvel::domain {

std::optional<NodeTextRuns> content_node_text_runs(const model::ContentNode& node) {
  return std::visit(
      [](const auto& block) -> std::optional<NodeTextRuns> {
        using T = std::decay_t<decltype(block)>;
        if constexpr (std::is_same_v<T, model::ListBlock>) {
          NodeTextRuns out{block.id, {}};
          for (const auto& item : block.items)
            out.runs.insert(out.runs.end(), item.runs.begin(), item.runs.end());
          return out;
        } else if constexpr (std::is_same_v<T, model::FootnoteNode>) {
          return NodeTextRuns{block.id, block.content};
        } else if constexpr (std::is_same_v<T, model::StoryDocumentBlock>) {
          if (!block.redacted_ranges.empty()) return std::nullopt;
          return NodeTextRuns{block.id, block.runs};
        } else if constexpr (std::is_same_v<T, model::Paragraph> || std::is_same_v<T, model::BlockQuote> ||
                             std::is_same_v<T, model::WrittenNote> ||
                             std::is_same_v<T, model::SocialPostBlock> ||
                             std::is_same_v<T, model::EpigraphBlock> ||
                             std::is_same_v<T, model::LetterBlock> ||
                             std::is_same_v<T, model::DiaryEntryBlock> ||
                             std::is_same_v<T, model::FlashbackBlock> ||
                             std::is_same_v<T, model::DreamSequenceBlock> ||
                             std::is_same_v<T, model::ExcerptBlock> ||
                             std::is_same_v<T, model::RedactedBlock> ||
                             std::is_same_v<T, model::NewsArticleBlock>) {
          return NodeTextRuns{block.id, block.runs};
        } else {
          return std::nullopt;
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

}  // namespace sorvel::domain
