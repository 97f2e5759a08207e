/*
 * Reads a World's Wiki page layouts and checks the finished list. The read_wiki_layouts functions
 * differ in where the input stands and who owns it, but all lead to a key_readers helper with
 * kLayoutsOps and check_wiki_layouts, so the same rules hold on every road. Parsed values go down
 * from list to layout to block through the readers named at namespace scope for kLayoutOps and
 * kBlockOps. The check looks across items as well as into them: pages are unique in the list,
 * block ids within their layout.
 */
#include "model/world/building/wiki_layouts.hpp"

#include <set>

#include "json/named_readers.hpp"
#include "json/text.hpp"
#include "model/bible/bible.hpp"
#include "model/world/records/key_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

namespace {
// Read from a parsed value, each block of a layout goes through its own reader, on every road; a
// block refuses every key it does not declare, so the tracked reading has none to report.
constexpr j::TypeOps kBlockOps = j::type_ops_v<WikiPageBlock>;
constexpr j::TypeOps kBlocksOps = j::holder_ops<std::vector<WikiPageBlock>>(&kBlockOps);
// The block reader takes no key sink, so its borrowed form can fill two slots alike. If blocks
// ever skipped unknown keys instead of refusing them, those keys would go unreported.
constexpr j::NamedReaders kBlockReaders{&j::owned_reader<WikiPageBlock, &deserialize_wiki_page_block_value>,
                                        &j::borrowed_reader<WikiPageBlock, &deserialize_wiki_page_block_value>,
                                        &j::borrowed_reader<WikiPageBlock, &deserialize_wiki_page_block_value>,
                                        nullptr};
[[maybe_unused]] const bool kBlockReaderNamed = j::read_through(kBlockOps, kBlockReaders);
}  // namespace

SORVEL_JSON_RECORD_TABLE(WikiPageLayout, "WikiPageLayout", j::refuse_unknown_keys(),
                         j::field<&WikiPageLayout::entry_id>("entryId", j::optional, j::null_when_absent),
                         j::field<&WikiPageLayout::blocks>("blocks", j::required, {}, &kBlocksOps));

namespace {

// A new kind of block must be added here, or check_wiki_layouts refuses the list that holds it.
// The match is exact, so "Map" is not "map".
constexpr std::string_view kKinds[] = {"text",     "facts",    "image",    "canvas", "article",
                                       "lineage",  "timeline", "featured", "map"};
constexpr std::size_t kMaxBlocks = 64;
constexpr std::size_t kMaxTextBytes = 1'000'000;
constexpr std::size_t kMaxEntryIds = 1'000;

bool known_kind(std::string_view kind) {
  for (std::string_view k : kKinds)
    if (k == kind) return true;
  return false;
}

// Empty passes, as a block may name no file. Otherwise "map.png" passes, while "art/map.png" and
// "C:map.png" are refused for their separator or colon.
bool bare_file_name(std::string_view name) {
  if (name.empty()) return true;
  if (name == "." || name == "..") return false;
  return name.find_first_of("/\\:") == std::string_view::npos;
}

}  // namespace

Result<void> check_wiki_layouts(const std::vector<WikiPageLayout>& layouts) {
  // The key is the optional itself, so none counts as a page too: two landing pages collide just
  // as two layouts of one entry do.
  std::set<std::optional<std::string>> pages;
  for (const WikiPageLayout& layout : layouts) {
    if (!pages.insert(layout.entry_id).second) return make_error(std::string(kWikiPagesRefused));
    if (layout.entry_id && is_white_space_only(*layout.entry_id)) return make_error(std::string(kWikiPagesRefused));
    if (layout.blocks.size() > kMaxBlocks) return make_error(std::string(kWikiPagesRefused));
    // Made afresh for each layout, so two pages may both hold a block "intro" but one page may
    // not. The views point into the blocks' own ids, which stay unchanged during the check.
    std::set<std::string_view> ids;
    for (const WikiPageBlock& block : layout.blocks) {
      if (is_white_space_only(block.id) || !ids.insert(block.id).second) return make_error(std::string(kWikiBlockRefused));
      if (!known_kind(block.kind)) return make_error(std::string(kWikiBlockRefused));
      // An absent first_visible_in passes; only a given 0 is refused. The text is measured in
      // bytes, so a letter of two UTF-8 bytes counts twice.
      if ((block.first_visible_in && *block.first_visible_in == 0) || block.text.size() > kMaxTextBytes ||
          block.entry_ids.size() > kMaxEntryIds) {
        return make_error(std::string(kWikiBlockRefused));
      }
      // Tested last, so an image block that also repeats an id gets kWikiBlockRefused, not this
      // message.
      if (block.kind == "image" && !bare_file_name(block.source_id)) return make_error(std::string(kWikiImageRefused));
    }
  }
  return {};
}

using WikiLayouts = std::vector<WikiPageLayout>;

Result<WikiPageBlock> visit_wiki_page_block_object(const json::Value& object) {
  return j::read_object_form<WikiPageBlock>(object, "struct WikiPageBlock");
}

Result<WikiPageBlock> deserialize_wiki_page_block_value(const json::Value& value) {
  if (value.is_object()) return visit_wiki_page_block_object(value);
  // Null and scalars stop here, so read_value below is only given an array.
  if (!value.is_array()) return make_error(j::invalid_type_message(value, "struct WikiPageBlock"));
  return j::read_value<WikiPageBlock>(value);
}

Result<WikiPageLayout> deserialize_wiki_page_layout_value(const json::Value& value) {
  return json::read_value<WikiPageLayout>(value);
}

namespace {
// From a parsed value, each layout of the list is read by its own reader.
constexpr json::TypeOps kLayoutOps = json::type_ops_v<WikiPageLayout>;
// Built on kLayoutOps, the object the layout reader is named for just below, so the list reaches
// that reader for its elements.
constexpr json::TypeOps kLayoutsOps = json::holder_ops<WikiLayouts>(&kLayoutOps);
[[maybe_unused]] const bool kLayoutReaderNamed =
    json::read_through(kLayoutOps, json::value_readers_v<WikiPageLayout, &deserialize_wiki_page_layout_value>);
}  // namespace

Result<WikiLayouts> read_wiki_layouts_a(json::TextCursor& text) {
  return key_readers::from_text<WikiLayouts>(kLayoutsOps, &check_wiki_layouts, text);
}
Result<WikiLayouts> read_wiki_layouts_b(json::TextCursor& text) { return read_wiki_layouts_a(text); }
Result<WikiLayouts> read_wiki_layouts_c(json::Value&& value) {
  return key_readers::taken<WikiLayouts>(kLayoutsOps, &check_wiki_layouts, std::move(value));
}
Result<WikiLayouts> read_wiki_layouts_d(const json::Value& value) {
  return key_readers::borrowed<WikiLayouts>(kLayoutsOps, &check_wiki_layouts, value);
}
Result<WikiLayouts> read_wiki_layouts_e(const json::Value& value, json::UnknownKeySink& unknown_keys) {
  return key_readers::borrowed<WikiLayouts>(kLayoutsOps, &check_wiki_layouts, value,
                                            &unknown_keys);
}

}  // namespace sorvel::model
