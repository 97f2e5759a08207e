// The plan both entry change planners answer (merge and deletion): the World as it will be, every
// change made at a place that named the changed entry, the choices offered and the problems that
// block applying. Planners work on the World as parsed JSON so that members the typed model does
// not know are carried through unchanged.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/world/results/entry_change_records.hpp"
#include "src/persistence/world/entry_changes/world_wiki_references.hpp"

namespace sorvel::persistence {

inline constexpr std::size_t kEntryChangeReviewLimit = 20'000;

using model::EntryChangePlan;
using model::EntryRewrite;
using model::MergeConflict;
using model::MergeOption;
using model::RetainedReference;

Result<EntryChangePlan> plan_entry_merge(const json::Value& world, const model::EntryMergeRequest& request);
Result<EntryChangePlan> plan_entry_delete(const json::Value& world, const std::string& entry_id);

// The plan's JSON text, pretty, in its declared key order, as the review revision digests it;
// `retained` is left out when empty.
void append_entry_change_plan_pretty(const EntryChangePlan& plan, std::string& out);

// JSON Pointer helpers (RFC 6901).
std::string unescape_pointer_token(std::string_view token);
std::vector<std::string> pointer_tokens(std::string_view pointer);
json::Value* resolve_pointer(json::Value& root, std::string_view pointer);
const json::Value* resolve_pointer(const json::Value& root, std::string_view pointer);

// Every place of the World that names an entry, as (pointer, identity), in the walk's order.
std::vector<std::pair<std::string, std::string>> world_entry_reference_places(const json::Value& world);

// The identity check before writing: none, or the refusal text.
std::optional<std::string> world_identity_refusal(const json::Value& world);

// The first of `name`, `title`, `label`, `caption`, `text`, `id` that holds more than Unicode
// White_Space.
std::string entry_display_name(const json::Value* value);

// What the review names a changed place by, in the author's words: the rewrite's pointer read
// against the proposed World (and, for relations and layout, the current one).
std::string rewrite_owner_label(const std::string& path, const json::Value& proposed, const json::Value& current);

}  // namespace sorvel::persistence
