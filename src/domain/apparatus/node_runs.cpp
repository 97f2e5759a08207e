// Run listings of blocks.
#include "src/domain/apparatus/node_runs.hpp"

#include <type_traits>

namespace sorvel::domain::apparatus {
namespace {

// Block types whose `runs` member both functions below walk without any condition. Adding a type
// here changes both the editable listing and the read-only visit; a block that should differ
// between them needs its own branch instead, as story documents have.
template <class Block>
constexpr bool kExportRuns =
    std::is_same_v<Block, model::Paragraph> || std::is_same_v<Block, model::BlockQuote> ||
    std::is_same_v<Block, model::WrittenNote> || std::is_same_v<Block, model::SocialPostBlock> ||
    std::is_same_v<Block, model::EpigraphBlock> || std::is_same_v<Block, model::LetterBlock> ||
    std::is_same_v<Block, model::DiaryEntryBlock> || std::is_same_v<Block, model::FlashbackBlock> ||
    std::is_same_v<Block, model::DreamSequenceBlock> || std::is_same_v<Block, model::ExcerptBlock> ||
    std::is_same_v<Block, model::RedactedBlock> || std::is_same_v<Block, model::NewsArticleBlock>;

}  // namespace

// The pointers lead into the run vectors of `node` itself. They stay good for editing runs in
// place, but adding or removing runs or list items, or destroying the node, can leave them
// dangling.
std::vector<model::TextRun*> node_text_runs(model::ContentNode& node) {
  std::vector<model::TextRun*> runs;
  std::visit(
      [&](auto& block) {
        using Block = std::decay_t<decltype(block)>;
        if constexpr (kExportRuns<Block>) {
          for (model::TextRun& run : block.runs) runs.push_back(&run);
        } else if constexpr (std::is_same_v<Block, model::StoryDocumentBlock>) {
          // One redacted range withholds the whole block's runs, not just those under the range.
          // for_each_text_run has no such test and still visits them.
          if (block.redacted_ranges.empty())
            for (model::TextRun& run : block.runs) runs.push_back(&run);
        } else if constexpr (std::is_same_v<Block, model::ListBlock>) {
          for (model::ListItem& item : block.items)
            for (model::TextRun& run : item.runs) runs.push_back(&run);
        }
      },
      static_cast<model::ContentNodeVariant&>(node));
  return runs;
}

void for_each_text_run(const model::ContentNode& node,
                       const std::function<void(const model::TextRun&)>& visit) {
  // Block types that match no branch compile to an empty body and are passed over silently, so a
  // new type with text needs a branch here to be counted.
  std::visit(
      [&](const auto& block) {
        using Block = std::decay_t<decltype(block)>;
        if constexpr (kExportRuns<Block> || std::is_same_v<Block, model::StoryDocumentBlock>) {
          for (const model::TextRun& run : block.runs) visit(run);
        } else if constexpr (std::is_same_v<Block, model::ListBlock>) {
          for (const model::ListItem& item : block.items)
            for (const model::TextRun& run : item.runs) visit(run);
        } else if constexpr (std::is_same_v<Block, model::Heading> ||
                             std::is_same_v<Block, model::EndnoteNode>) {
          // The runs of headings and endnotes are optional; when absent, nothing is visited.
          if (block.runs)
            for (const model::TextRun& run : *block.runs) visit(run);
        } else if constexpr (std::is_same_v<Block, model::FootnoteNode>) {
          for (const model::TextRun& run : block.content) visit(run);
        }
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

}  // namespace sorvel::domain::apparatus
