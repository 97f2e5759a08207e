// The independent copy of chosen entries of one World into another, worked out on parsed JSON in
// memory: every copied item gets an identity derived from the operation, and every link the copy
// follows is re-pointed to a copy, to a destination entry the author chose, or detached into text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::persistence {

struct IndependentCopyRequest {
  std::string operation_id;
  std::vector<std::string> entries;
  std::map<std::string, std::optional<std::string>> references;  // null: not decided
  std::map<std::string, std::string> names;
  bool include_notes = false;
};

struct IndependentCopyPlan {
  json::Array entries;
  std::uint64_t notes = 0;
  json::Array note_cards;
  std::vector<model::CopyReference> references;
  std::uint64_t template_fields = 0;
  json::Value templates;
  std::vector<std::string> unresolved;
  std::map<std::string, std::string> assets;  // source image name -> copy name
  json::Value world;                          // the destination World after the copy
};

// "copy-{operation}-{first 20 hex digits of SHA-256 of "scope:key"}".
std::string copy_identity(std::string_view operation_id, std::string_view scope, std::string_view key);

// The request as the front end sends it, read as the model's record (object or positional form,
// `names` optional), its operation identity checked as UUID text and kept exactly as received;
// and its compact JSON, keys in a fixed order.
Result<IndependentCopyRequest> copy_request_from_record(model::IndependentCopyRequest record);
// The same request with an identity that is not UUID text kept as sent: each operation refuses
// it with its own text, behind the session guard.
IndependentCopyRequest copy_request_as_sent(model::IndependentCopyRequest record);
Result<IndependentCopyRequest> read_copy_request(const json::Value& value);
std::string write_copy_request_json(const IndependentCopyRequest& request);

Result<IndependentCopyPlan> copy_entries_independently(const json::Value& source,
                                                       const json::Value& destination,
                                                       const IndependentCopyRequest& request);

// The plan's compact JSON, as the review hands it to the front end: `entries`, `notes`,
// `noteCards`, `references`, `templateFields`, `templates`, `warnings`, `unresolved`, `assets`, in
// that order, each reference written by its own record (`id`, `name`, `choice`, `detachOnly`).
std::string write_copy_plan_json(const IndependentCopyPlan& plan);

}  // namespace sorvel::persistence
