// The Wiki page layouts of a World (`wikiPages`): one arrangement of blocks per page, with the
// check of the whole list that runs whenever a World is read. The block record is in world.hpp;
// the tables live in wiki_layouts.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

inline constexpr std::string_view kWikiBlockRefused = "The Wiki layout contains an invalid or duplicate block.";
inline constexpr std::string_view kWikiImageRefused = "Wiki images must use a local asset filename.";
inline constexpr std::string_view kWikiPagesRefused = "Wiki layouts need unique page targets and at most 64 blocks.";

// The page of one entry (`entryId`), or the landing page (none). `entryId` is always written,
// as null for the landing page; unknown keys refused.
struct WikiPageLayout {
  std::optional<std::string> entry_id;
  std::vector<WikiPageBlock> blocks;
  bool operator==(const WikiPageLayout&) const = default;
};
SORVEL_JSON_RECORD(WikiPageLayout);

// Layout by layout, each finished before the next: a page not seen before and not blank, at
// most 64 blocks; then each block: a non-blank id unique in its layout, one of the nine kind
// words, `firstVisibleIn` at least 1, a text of at most 1,000,000 bytes, at most 1,000 entry ids,
// and an image block's `sourceId` empty or a bare file name.
Result<void> check_wiki_layouts(const std::vector<WikiPageLayout>& layouts);

// One block of a layout from its parsed object, by key; every reading of a layout from a parsed
// value reads its block objects by it.
Result<WikiPageBlock> visit_wiki_page_block_object(const json::Value& object);
// One block of a layout from a parsed value: an object by visit_wiki_page_block_object, an array
// by position, anything else the wrong type ("struct WikiPageBlock").
Result<WikiPageBlock> deserialize_wiki_page_block_value(const json::Value& value);
// One layout from a parsed value: an object by key, an array by position.
Result<WikiPageLayout> deserialize_wiki_page_layout_value(const json::Value& value);

// The World's `wikiPages`: an array of layouts (reading errors pass on unchanged), then checked
// whole. From JSON text where the reader stands (a, b), from a parsed value handed over (c),
// borrowed (d), and borrowed with the skipped keys reported (e).
Result<std::vector<WikiPageLayout>> read_wiki_layouts_a(json::TextCursor& text);
Result<std::vector<WikiPageLayout>> read_wiki_layouts_b(json::TextCursor& text);
Result<std::vector<WikiPageLayout>> read_wiki_layouts_c(json::Value&& value);
Result<std::vector<WikiPageLayout>> read_wiki_layouts_d(const json::Value& value);
Result<std::vector<WikiPageLayout>> read_wiki_layouts_e(const json::Value& value,
                                                        json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
