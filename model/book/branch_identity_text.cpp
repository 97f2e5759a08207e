/*
 * Gathers up to two identity records from a document, sorts their members in place, has the whole
 * value printed, then sorts them back. The pointers gathered first serve both sorts, because
 * sorting moves members only inside an identity and never the identity itself.
 */
#include "model/book/branch_identity_text.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "json/text.hpp"

namespace sorvel::model {

namespace {

constexpr std::array<std::string_view, 4> kRecordOrder = {"id", "name", "baseBookId", "baseWorldId"};

json::Value* identity_in(json::Value& holder) {
  if (!holder.is_object()) return nullptr;
  json::Value* identity = holder.as_object().find("experimentalBranch");
  if (!identity || !identity->is_object()) return nullptr;
  // Only a well-formed record is reordered; anything else is written as it stands.
  const json::Object& members = identity->as_object();
  // Four members with all four keys found leave no room for a foreign key, so rank never meets one
  // it does not know.
  if (members.size() != kRecordOrder.size()) return nullptr;
  for (std::string_view key : kRecordOrder) {
    if (!members.find(key)) return nullptr;
  }
  return identity;
}

int rank(std::string_view key) {
  // The position in kRecordOrder: "id" gives 0 and "baseWorldId" 3; a key not listed would give 4
  // and sort last.
  return static_cast<int>(std::find(kRecordOrder.begin(), kRecordOrder.end(), key) - kRecordOrder.begin());
}

void put_in_record_order(json::Value& identity) {
  std::vector<json::Member>& members = identity.as_object().raw_members();
  std::sort(members.begin(), members.end(),
            [](const json::Member& a, const json::Member& b) { return rank(a.first) < rank(b.first); });
}

// Back to byte order, which every lookup of the value relies on.
void put_in_key_order(json::Value& identity) {
  std::vector<json::Member>& members = identity.as_object().raw_members();
  std::sort(members.begin(), members.end(),
            [](const json::Member& a, const json::Member& b) { return a.first < b.first; });
}

}  // namespace

std::string write_branch_document_json(json::Value& document) {
  std::vector<json::Value*> identities;
  if (json::Value* top = identity_in(document)) identities.push_back(top);
  if (document.is_object()) {
    if (json::Value* metadata = document.as_object().find("metadata")) {
      if (json::Value* inner = identity_in(*metadata)) identities.push_back(inner);
    }
  }
  // From here until the second loop the identities are out of byte order, so no key may be looked
  // up in them.
  for (json::Value* identity : identities) put_in_record_order(*identity);
  std::string text = json::write_pretty(document);
  for (json::Value* identity : identities) put_in_key_order(*identity);
  return text;
}

}  // namespace sorvel::model
