/*
 * Gives a copied book and World their branch identity by editing their JSON trees and writing them
 * back over the copies. The main book and the World are rewritten in memory and checked before the
 * first write; the manifest and then the side files follow one by one. Every document but the
 * manifest goes through the same redirection of old ids, and the main book, the World and full
 * drafts also get the branch mark and title. The first error ends the work, leaving the files
 * already written as they are.
 */
#include "src/persistence/branches/working_copy_identity.hpp"

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/branches/branch_files.hpp"
#include "src/persistence/branches/snapshot_inventory.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/plain_write.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;
using json::Value;

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A title that is not a text counts as empty, so a draft with such a title is called " [Branch:
// name]".
std::string text_of(const Value& value) { return value.is_string() ? value.as_string() : std::string(); }

// Marks a book document (the open book or a draft) as the branch's.
Result<void> mark_branch_book(Value& book, const std::string& book_id, const Value& identity,
                              const std::string& branch_name, const char* metadata_refusal) {
  if (!book.is_object()) return make_error(metadata_refusal);
  Value& metadata = book.as_object()["metadata"];
  book.as_object().insert_or_assign("id", Value(book_id));
  if (!metadata.is_object()) return make_error(metadata_refusal);
  metadata.as_object().insert_or_assign("experimentalBranch", identity);
  metadata.as_object().insert_or_assign("title",
                                        Value(branch_title(text_of(metadata["title"]), branch_name)));
  // The series entry goes here as it does for the main book, so a branch carries no series
  // membership in its metadata.
  metadata.as_object().erase("series");
  return {};
}

}  // namespace

std::string branch_title(const std::string& title, const std::string& branch_name) {
  return title + " [Branch: " + branch_name + "]";
}

// Walks the whole tree, but compares only texts under the two reference keys. With the old book id
// "b1" and the new one "b2", "bookId": "b1" becomes "b2" while "bookId": "b9" stays. A document's
// own "id" is not touched, which is why the callers set it separately.
void rewrite_identity_references(Value& value, const std::string& old_book_id, const std::string& new_book_id,
                                 const std::string& old_world_id, const std::string& new_world_id) {
  if (value.is_array()) {
    for (Value& element : value.as_array()) {
      rewrite_identity_references(element, old_book_id, new_book_id, old_world_id, new_world_id);
    }
    return;
  }
  if (!value.is_object()) return;
  // Erased before the loop starts, because removing a member while the loop runs over the same
  // object could upset the iteration.
  value.as_object().erase("sharedBlockId");
  for (auto& [key, member] : value.as_object()) {
    if (key == "bookId" && member.is_string() && member.as_string() == old_book_id) {
      member = Value(new_book_id);
    } else if (key == "worldId" && member.is_string() && member.as_string() == old_world_id) {
      member = Value(new_world_id);
    } else {
      rewrite_identity_references(member, old_book_id, new_book_id, old_world_id, new_world_id);
    }
  }
}

Result<void> write_json_value_file(const fs::path& path, const Value& value) {
  return write_file_plainly(path, json::write_pretty(value), PlainFlush::ToDisk);
}

// Takes the plan by value and moves the parsed trees out of it, so a plan serves for one call.
Result<void> rewrite_working_copy(WorkingCopyRewrite plan) {
  const auto& s = plan.snapshot;
  // One value is shared by the book, the World and the drafts, so all of them carry the same mark.
  const Value identity = model::write_experimental_branch(s.identity);
  const std::string& name = s.identity.name;

  Value book = std::move(plan.book);
  rewrite_identity_references(book, plan.old_book_id, s.branch_book_id, plan.old_world_id, s.branch_world_id);
  if (!book.is_object() || !book["metadata"].is_object()) return make_error("Invalid book metadata");
  book.as_object().insert_or_assign("id", Value(s.branch_book_id));
  Value& metadata = book.as_object()["metadata"];
  metadata.as_object().insert_or_assign("experimentalBranch", identity);
  // The title comes from the plan, not from the tree; for drafts, mark_branch_book reads the title
  // in the document itself.
  metadata.as_object().insert_or_assign("title", Value(branch_title(plan.book_title, name)));
  metadata.as_object().erase("series");

  Value world = std::move(plan.world);
  rewrite_identity_references(world, plan.old_book_id, s.branch_book_id, plan.old_world_id,
                              s.branch_world_id);
  if (world.is_object()) {
    auto& members = world.as_object();
    members.insert_or_assign("experimentalBranch", identity);
    members.insert_or_assign("id", Value(s.branch_world_id));
    members.insert_or_assign("name", Value(branch_title(plan.world_name, name)));
  }
  // The branch World is written like any saved World: it must pass the same checks (drawn maps,
  // identities) and carries the current schema version.
  auto checked = world_from_json_value(std::move(world));
  if (!checked) return std::move(checked).take_error();
  // From here on the tree handed back by the check is the one that is edited and written, not the
  // one passed in.
  world = std::move(checked).value();
  if (world.is_object()) {
    auto& members = world.as_object();
    members.erase("assistanceDecisions");
    members.erase("changeReviews");
    members.erase("changeReviewDrafts");
    // Only the decisions are taken out; the rest of the World's knowledge stays in the branch.
    if (Value* knowledge = members.find("knowledge"); knowledge && knowledge->is_object()) {
      knowledge->as_object().erase("decisions");
    }
  }

  // The parsed book is used as a test and then dropped: writing it instead of the tree would lose
  // keys the model does not know. It stands before the first write, so a book that cannot be read
  // leaves the copies untouched.
  if (auto read = model::deserialize_book_value(book); !read) return std::move(read).take_error();
  if (auto w = write_json_value_file(plan.working / s.book_file, book); !w) return w;
  if (auto w = write_json_value_file(plan.working / "world.json", world); !w) return w;

  Value manifest = std::move(plan.manifest);
  if (manifest.is_object()) {
    auto& members = manifest.as_object();
    // A fresh project id sets the working copy apart from its source, and both times are the
    // snapshot's, so the copy starts out as never updated.
    members.insert_or_assign("projectId", Value(new_uuid_v4()));
    members.insert_or_assign("name", Value(branch_title(plan.manifest_name, name)));
    members.insert_or_assign("createdAt", Value(s.created_at));
    members.insert_or_assign("updatedAt", Value(s.created_at));
  }
  if (auto w = write_json_value_file(plan.working / "manifest.json", manifest); !w) return w;

  std::size_t position = 0;
  // The position lives outside the loop and carries the search forward; a null pointer ends it.
  while (const model::SnapshotFile* chosen = next_branch_side_file(s.files, position, s.book_file)) {
    const model::SnapshotFile& file = *chosen;
    const bool is_draft = starts_with(file.path, "drafts/");
    const fs::path path = plan.working / file.path;
    auto side = read_branch_json_value(path);
    if (!side) continue;  // not JSON we can read: it stays as copied
    Value document = std::move(side).value();
    rewrite_identity_references(document, plan.old_book_id, s.branch_book_id, plan.old_world_id,
                                s.branch_world_id);
    // A draft without metadata is treated like any other side file: its references are redirected,
    // but it gets no mark.
    if (is_draft && document.is_object() && document.as_object().contains("metadata")) {
      // Read before the marking, which replaces the draft's own id.
      auto draft = model::deserialize_book_value(document);
      if (!draft) return std::move(draft).take_error();
      // A draft may have an id other than the source book's. If it is "d7", the first pass left
      // "bookId": "d7" alone, and this one redirects it to the branch book as well.
      rewrite_identity_references(document, draft->id, s.branch_book_id, plan.old_world_id,
                                  s.branch_world_id);
      if (auto marked =
              mark_branch_book(document, s.branch_book_id, identity, name, "Invalid draft metadata");
          !marked) {
        return marked;
      }
    }
    if (auto w = write_json_value_file(path, document); !w) return w;
  }
  return {};
}

}  // namespace sorvel::persistence
