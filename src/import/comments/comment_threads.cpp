/*
 * Turns imported comments into threads of the project's comments file, handing the store one
 * thread at a time. The other functions fit comments to a book: one walk over the section tree,
 * recursing into volumes, feeds both the set of block ids used to drop comments without a block
 * and the map that moves a comment to the section holding its block.
 */
#include "src/import/comments/comment_threads.hpp"

#include <map>
#include <variant>

#include "model/story/utf.hpp"
#include "src/persistence/comments/comments_store.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {

namespace p = sorvel::persistence;

// Calls `visit(section id, block id)` for every block of the sections, in book order.
template <typename Visit>
void for_each_block(const std::vector<model::Section>& sections, const Visit& visit) {
  const auto blocks = [&](const std::string& section_id, const std::vector<model::ContentNode>& nodes) {
    // Generic over the node types: each alternative of ContentNode must have an `id`, or this does
    // not compile.
    for (const auto& node : nodes) std::visit([&](const auto& block) { visit(section_id, block.id); }, node);
  };
  for (const auto& section : sections) {
    // A section holds one alternative at a time, so at most one of these branches runs; blocks are
    // reported under the id of the section that directly holds them, never the volume's.
    if (const auto* volume = std::get_if<model::Volume>(&section)) for_each_block(volume->sections, visit);
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) blocks(chapter->id, chapter->nodes);
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section)) blocks(front->id, front->nodes);
    if (const auto* back = std::get_if<model::BackMatterBlock>(&section)) blocks(back->id, back->nodes);
  }
}

}  // namespace

std::vector<model::CommentMessage> comment_messages_from_import(
    const std::vector<model::ImportedCommentMessage>& messages, const std::string& default_time) {
  std::vector<model::CommentMessage> out;
  for (const auto& message : messages) {
    if (model::utf::is_blank(message.text)) continue;
    out.push_back({p::new_uuid_v4(), "manuscript:" + message.author, message.author, message.text,
                   message.at.value_or(default_time)});
  }
  return out;
}

ImportedThreads import_comment_threads(const std::filesystem::path& project,
                                       const std::vector<model::ImportedComment>& comments) {
  // Taken once, so all messages without a time of their own share one stamp.
  const std::string now = p::current_timestamp();
  ImportedThreads out;
  {
    // The lock covers this load alone and is released before the loop calls the store. The loaded
    // file is what the caller gets when no thread is added.
    auto lock = p::storage_lock();
    out.file = p::load_comments_file(project);
  }
  for (const auto& comment : comments) {
    model::CommentThread thread;
    thread.messages = comment_messages_from_import(comment.messages, now);
    if (thread.messages.empty()) continue;
    thread.id = p::new_uuid_v4();
    thread.section_id = comment.section_id;
    thread.block_id = comment.block_id;
    thread.quote = comment.quote;
    thread.start = comment.start;
    thread.end = comment.end;
    // Time of the first message kept: when the first was blank and left out, the second dates the
    // thread.
    thread.created_at = thread.messages.front().at;
    thread.resolved = comment.resolved;
    auto saved = p::create_comment_thread(project, std::move(thread));
    // A refusal leaves out.file as loaded or as the last successful save returned it.
    if (!saved) continue;
    out.file = std::move(*saved);
    ++out.imported;
  }
  return out;
}

std::set<std::string> collect_block_ids(const std::vector<model::Section>& sections) {
  std::set<std::string> ids;
  for_each_block(sections, [&](const std::string&, const std::string& block_id) { ids.insert(block_id); });
  return ids;
}

std::vector<model::ImportedComment> keep_comments_on_blocks(std::vector<model::ImportedComment> comments,
                                                            const std::set<std::string>& block_ids) {
  std::vector<model::ImportedComment> kept;
  for (auto& comment : comments)
    if (block_ids.contains(comment.block_id)) kept.push_back(std::move(comment));
  return kept;
}

void point_comments_at_block_sections(std::vector<model::ImportedComment>& comments,
                                      const std::vector<model::Section>& sections) {
  std::map<std::string, std::string> owner;  // the first section that holds a block id
  for_each_block(sections, [&](const std::string& section_id, const std::string& block_id) {
    // emplace does nothing for an id already present, which keeps the first section in book order;
    // assignment would let the last win.
    owner.emplace(block_id, section_id);
  });
  for (auto& comment : comments)
    if (auto found = owner.find(comment.block_id); found != owner.end()) comment.section_id = found->second;
}

}  // namespace sorvel::importers
