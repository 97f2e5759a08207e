/*
 * Works out a block's colours and typeface in layers, each laid over the one before, and decides
 * whether the block is drawn styled. Both answers start from styled_kind, which gives the key for
 * the style's per-kind looks and the block's own presentation, or nothing for kinds that have no
 * card.
 */
#include "src/domain/story_blocks/story_palette.hpp"

#include <string>

#include "model/story/story_text.hpp"

namespace sorvel::domain {

namespace d = sorvel::domain;

namespace {

// own points into the block it was made from, so a StyledKind must not outlive that block; null
// means the block has no presentation of its own.
struct StyledKind {
  std::string key;  // the per-kind look's key
  const model::StoryBlockPresentation* own = nullptr;
};

template <typename Block>
StyledKind styled(std::string key, const Block& block) {
  return {std::move(key), block.presentation ? &*block.presentation : nullptr};
}

std::optional<StyledKind> styled_kind(const model::ContentNode& block) {
  return std::visit(
      [](const auto& b) -> std::optional<StyledKind> {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, model::TextConversation>) return styled("conversation", b);
        if constexpr (std::is_same_v<T, model::WrittenNote>) return styled("note", b);
        if constexpr (std::is_same_v<T, model::SocialPostBlock>) return styled("social", b);
        if constexpr (std::is_same_v<T, model::LetterBlock>) return styled("letter", b);
        if constexpr (std::is_same_v<T, model::DiaryEntryBlock>) return styled("diary", b);
        if constexpr (std::is_same_v<T, model::TimelineBlock>) return styled("timeline", b);
        if constexpr (std::is_same_v<T, model::NewsArticleBlock>) return styled("news", b);
        // A story document has no fixed key: its variant is the key, so a "dossier" is looked up
        // in the per-kind looks as "dossier".
        if constexpr (std::is_same_v<T, model::StoryDocumentBlock>) return styled(b.variant, b);
        return std::nullopt;
      },
      static_cast<const model::ContentNodeVariant&>(block));
}

// Sets the three colours only and leaves the typeface as it was. A missing variant and an unknown
// one both end in the last branch, with white paper.
void set_social_colours(model::StoryBlockPalette& palette, const std::optional<std::string>& variant) {
  if (variant == std::optional<std::string>("story")) {
    palette.ink = "#f7f4eb", palette.paper = "#172638", palette.accent = "#f7f4eb";
  } else if (variant == std::optional<std::string>("quote")) {
    palette.ink = "#fff8ed", palette.paper = "#392b3b", palette.accent = "#dcb86c";
  } else if (variant == std::optional<std::string>("postcard")) {
    palette.ink = "#20272b", palette.paper = "#f7f2e8", palette.accent = "#a95036";
  } else {
    palette.ink = "#20272b", palette.paper = "#ffffff", palette.accent = "#d9d9d3";
  }
}

}  // namespace

model::StoryBlockPalette story_block_palette(const model::ContentNode& block,
                                             const std::optional<model::StoryBlocksStyle>& style) {
  const auto kind = styled_kind(block);
  model::StoryBlockPalette palette = model::collection_palette("editorial");
  // Must run before the style is applied. A "quote" post starts on paper #392b3b, but a known
  // collection in the style replaces the whole palette, these colours included.
  if (const auto* post = std::get_if<model::SocialPostBlock>(&block)) set_social_colours(palette, post->variant);
  if (style) {
    // An unknown collection name is passed over, which keeps the colours set so far.
    if (style->collection && model::is_story_block_collection(*style->collection))
      palette = model::collection_palette(*style->collection);
    if (kind && style->by_kind) {
      if (auto found = style->by_kind->find(kind->key); found != style->by_kind->end())
        model::apply_story_block_presentation(palette, found->second);
    }
  }
  // Applied last so that the block's own choice wins over the style; it counts even when there is
  // no style.
  if (kind && kind->own) model::apply_story_block_presentation(palette, *kind->own);
  return palette;
}

bool is_styled_story_kind(const model::ContentNode& block) { return styled_kind(block).has_value(); }

bool block_uses_styled_presentation(const model::ContentNode& block,
                                    const std::optional<model::StoryBlocksStyle>& style) {
  const auto kind = styled_kind(block);
  if (!kind) return false;
  // Story documents have no plain form, so they are styled whatever the style says.
  if (std::holds_alternative<model::StoryDocumentBlock>(block)) return true;
  if (style) {
    if (style->collection && model::is_story_block_collection(*style->collection)) return true;
    if (style->by_kind) {
      const auto found = style->by_kind->find(kind->key);
      // An entry for the kind is not enough: a look without effect leaves the decision to the
      // block itself.
      if (found != style->by_kind->end() && model::presentation_has_effect(found->second)) return true;
    }
  }
  // The style has not forced a card, so the model's test, which knows only the block, decides.
  return model::block_uses_styled_presentation(block);
}

}  // namespace sorvel::domain
