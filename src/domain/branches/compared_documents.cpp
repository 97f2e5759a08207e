// Normalising a document before comparison: what a branch copy changes without the author.
#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {

using json::Value;

namespace {

// Removes differences that come from copying, so that a comparison sees the remaining ones. A
// recursive pass cleans the whole tree, then the root gets extra treatment as a book or a World.
// Ids and name suffixes are mapped back to the base on the branch side only, while the removals
// apply to both sides.
void strip_volatile_keys(Value& value, const NormalizeIdentity& identity, bool branch_side) {
  if (value.is_array()) {
    for (Value& element : value.as_array()) strip_volatile_keys(element, identity, branch_side);
    return;
  }
  if (!value.is_object()) return;
  auto& members = value.as_object();
  // Erased before the loop, because removing members while iterating over them would disturb the
  // iteration.
  for (const char* key : {"sharedBlockId", "experimentalBranch", "updatedAt", "createdAt"}) members.erase(key);
  for (auto& [key, member] : members) {
    if (key == "fields") continue;  // the author's own fields are compared as they stand
    // Only the branch's own id is mapped back; a reference to another World stays and can still
    // show as a difference.
    if (branch_side && key == "worldId" && member.is_string() && member.as_string() == identity.branch_world_id) {
      member = Value(identity.base_world_id);
    } else if (branch_side && key == "bookId" && member.is_string() &&
               member.as_string() == identity.branch_book_id) {
      member = Value(identity.base_book_id);
    } else {
      strip_volatile_keys(member, identity, branch_side);
    }
  }
}

void strip_branch_suffix(Value& text, const std::string& name) {
  if (!text.is_string()) return;
  const std::string suffix = " [Branch: " + name + "]";
  std::string& s = text.as_string();
  // The size check keeps the subtraction from wrapping. With the name 'Draft', "Saga [Branch:
  // Draft]" has 20 characters, loses the last 16 and leaves "Saga".
  if (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0) {
    s.resize(s.size() - suffix.size());
  }
}

}  // namespace

void normalize_compared_document(Value& document, const NormalizeIdentity& identity, bool branch_side,
                                 bool book_document, bool world_document) {
  strip_volatile_keys(document, identity, branch_side);
  if (!document.is_object()) return;
  auto& members = document.as_object();
  if (book_document) {
    // Set on both sides, even where no id was stored, so the root id cannot appear as a change.
    members.insert_or_assign("id", Value(identity.base_book_id));
    if (Value* metadata = members.find("metadata"); metadata && metadata->is_object()) {
      metadata->as_object().erase("series");
      if (branch_side) {
        if (Value* title = metadata->as_object().find("title")) strip_branch_suffix(*title, identity.name);
      }
    }
  }
  if (world_document) {
    members.insert_or_assign("id", Value(identity.base_world_id));
    for (const char* key : {"schemaVersion", "assistanceDecisions", "changeReviews", "changeReviewDrafts"}) {
      members.erase(key);
    }
    if (Value* knowledge = members.find("knowledge"); knowledge && knowledge->is_object()) {
      knowledge->as_object().erase("decisions");
    }
    if (branch_side) {
      if (Value* name = members.find("name")) strip_branch_suffix(*name, identity.name);
    }
  }
}

}  // namespace sorvel::domain
