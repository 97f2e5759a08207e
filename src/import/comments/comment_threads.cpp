#include "src/import/comments/comment_threads.hpp"

#include <map>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/persistence/comments/comments_store.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::importers {
namespace {

namespace p = sorvel::persistence;

void note_blocks(std::map<std::string, std::string>& owner, const std::string& section_id,
                 const std::vector<model::ContentNode>& nodes) {
  for (const auto& node : nodes) {
    const auto value = json::to_value(node);
    if (value["id"].is_string()) owner.emplace(value["id"].as_string(), section_id);
  }
}

void note_sections(std::map<std::string, std::string>& owner, const std::vector<model::Section>& sections) {
  for (const auto& section : sections) {
    if (const auto* volume = std::get_if<model::Volume>(&section)) note_sections(owner, volume->sections);
    if (const auto* chapter = std::get_if<model::Chapter>(&section))
      note_blocks(owner, chapter->id, chapter->nodes);
    if (const auto* front = std::get_if<model::FrontMatterBlock>(&section))
      note_blocks(owner, front->id, front->nodes);
    if (const auto* back = std::get_if<model::BackMatterBlock>(&section))
      note_blocks(owner, back->id, back->nodes);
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
  const std::string now = p::current_timestamp();
  ImportedThreads out;
  {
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
    thread.created_at = thread.messages.front().at;
    thread.resolved = comment.resolved;
    auto saved = p::create_comment_thread(project, std::move(thread));
    if (!saved) continue;
    out.file = std::move(*saved);
    ++out.imported;
  }
  return out;
}

std::vector<model::ImportedComment> keep_comments_on_blocks(std::vector<model::ImportedComment> comments,
                                                            const model::Book& book) {
  std::map<std::string, std::string> owner;
  note_sections(owner, book.sections);
  std::vector<model::ImportedComment> kept;
  for (auto& comment : comments) {
    auto found = owner.find(comment.block_id);
    if (found == owner.end()) continue;
    comment.section_id = found->second;
    kept.push_back(std::move(comment));
  }
  return kept;
}

}  // namespace sorvel::importers
