// The author's shared blocks (`shared-blocks.json` in the per-user folder): back-matter sections
// kept once and placed in several books, the content hash that tells whether a placed section
// still holds its block's content, and the operations behind the shared-block commands.
//
// Every change of the list is one read, change and write of the whole file, done under the
// storage lock and an advisory lock on ".shared-blocks.lock" beside the file, so two changes made
// at the same time, in this process or in two, never lose one another.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"

namespace sorvel::persistence {

inline constexpr std::string_view kSectionNotComparable =
    "This section could not be compared with the shared block.";

// The whole list; a missing file is the empty list, a damaged one is reported and left alone.
Result<std::vector<model::SharedBlock>> load_shared_blocks(const std::filesystem::path& path);
// Writes the whole list, pretty, through the atomic writer.
Result<void> save_shared_blocks(const std::filesystem::path& path,
                                const std::vector<model::SharedBlock>& blocks);
// One read-change-write of the list under both locks. `change` answers whether the list is to be
// written; its error ends the change with nothing written.
Result<void> change_shared_blocks(
    const std::filesystem::path& path,
    const std::function<Result<bool>(std::vector<model::SharedBlock>&)>& change);
// Newest first by `updatedAt`; equal times keep their file order.
Result<std::vector<model::SharedBlockSummary>> list_shared_blocks(const std::filesystem::path& path);

// 16 lower-case hex digits of FNV-1a 64 over {"nodes":[...]} with node ids replaced by their
// positions, keys sorted.
Result<std::string> shared_block_content_hash(const std::vector<model::ContentNode>& nodes);
// The earlier form, over {"title":...,"nodes":[...]}.
Result<std::string> legacy_shared_block_hash(const std::optional<std::string>& title,
                                             const std::vector<model::ContentNode>& nodes);
Result<std::vector<json::Value>> normalized_node_values(const std::vector<model::ContentNode>& nodes);
// Replaces, depth first, the strings under "id", "endnoteRef" and "footnoteRef" that the map holds.
void rewrite_node_references(json::Value& value, const std::map<std::string, std::string>& replacements);
// The first back-matter section with this id, volumes searched depth first in place.
model::BackMatterBlock* find_back_matter_section(std::vector<model::Section>& sections, std::string_view id);
// Every back-matter section in outline order, volumes descended.
void for_each_back_matter(std::vector<model::Section>& sections,
                          const std::function<void(model::BackMatterBlock&)>& visit);
Result<void> check_stale_shared_section(const model::BackMatterBlock& section,
                                        const std::vector<model::SharedBlock>& blocks,
                                        std::vector<std::string>& stale);
Result<std::string> titled_section_fingerprint(const std::optional<std::string>& title,
                                               const std::vector<model::ContentNode>& nodes);

// The operations behind the commands; the book is snapshotted before it is saved.
Result<model::SharedBlock> promote_section_to_shared_block(const std::filesystem::path& blocks_path,
                                                           const std::filesystem::path& project,
                                                           std::string_view section_id,
                                                           std::string_view name);
Result<model::SharedBlock> push_section_to_shared_block(const std::filesystem::path& blocks_path,
                                                        const std::filesystem::path& project,
                                                        std::string_view section_id);
Result<void> detach_section_from_shared_block(const std::filesystem::path& project,
                                              std::string_view section_id);
Result<void> delete_shared_block(const std::filesystem::path& blocks_path, std::string_view id);
// One linked section of the sync: its entry (updated when its content differs from the block's)
// and, for a block whose hash is of the earlier form yet matches, the block's id to renew.
Result<void> check_section_for_sync(const model::BackMatterBlock& section,
                                    const std::vector<model::SharedBlock>& blocks,
                                    std::vector<std::string>& renew,
                                    std::vector<model::SharedSyncEntry>& entries);
// The chosen sections receive a fresh copy of their block's nodes (new ids, references following).
Result<void> copy_shared_content_into_sections(std::vector<model::Section>& sections,
                                               const std::set<std::string>& chosen,
                                               const std::vector<model::SharedBlock>& blocks);
Result<std::vector<model::SharedSyncEntry>> sync_book_from_shared_blocks(
    const std::filesystem::path& blocks_path, const std::filesystem::path& project);

}  // namespace sorvel::persistence
