#include "src/persistence/desk/planning_document.hpp"

#include <set>

#include "model/story/utf.hpp"
#include "src/domain/routines/revision_limits.hpp"

namespace sorvel::persistence {
namespace {

using json::Kind;
using json::Object;
using json::Value;

constexpr std::uint64_t kBelowTwoTo53 = (std::uint64_t{1} << 53);  // every integer below this
constexpr std::size_t kPages = 500;
constexpr std::size_t kPageTitleUnits = 500;
constexpr std::size_t kPageHtmlUnits = 2'000'000;
constexpr std::size_t kTasks = 5000;
constexpr std::size_t kGoals = 500;
constexpr std::size_t kBriefs = 10'000;
constexpr std::size_t kBriefTextUnits = 20'000;

using Failure = std::optional<std::string>;
Failure fail(const char* message) { return std::string(message); }

// A number written as a non-negative integer (the parser keeps every other number apart).
bool whole(const Value* value) { return value != nullptr && value->kind() == Kind::UInt; }

bool text(const Value* value) { return value != nullptr && value->is_string(); }
bool nonempty_text(const Value* value) { return text(value) && !value->as_string().empty(); }
bool text_within(const Value* value, std::size_t units) {
  return text(value) && model::utf::utf16_length(value->as_string()) <= units;
}
// The member as the revision limits take it: none when missing or not a string.
std::optional<std::string> optional_text(const Value* value) {
  if (!text(value)) return std::nullopt;
  return value->as_string();
}
bool boolean(const Value* value) { return value != nullptr && value->is_bool(); }
// Absent, or a non-empty string (null is not absent here).
bool absent_or_nonempty_text(const Object& object, std::string_view key) {
  const Value* value = object.find(key);
  return value == nullptr || nonempty_text(value);
}

const Object* object_of(const Value& value) { return value.is_object() ? &value.as_object() : nullptr; }
const Value* member(const Object* object, std::string_view key) {
  return object == nullptr ? nullptr : object->find(key);
}

Failure check_pages(const json::Array& pages) {
  std::set<std::string_view> ids;
  for (const Value& page : pages) {
    const Object* fields = object_of(page);
    const Value* id = member(fields, "id");
    if (!nonempty_text(id)) return fail("Invalid planning page ID.");
    if (!ids.insert(id->as_string()).second) return fail("Invalid planning page.");
    if (!text_within(member(fields, "title"), kPageTitleUnits)) return fail("Invalid planning page.");
    if (!text_within(member(fields, "html"), kPageHtmlUnits)) return fail("Invalid planning page.");
  }
  return std::nullopt;
}

Failure check_layout(const Value& layout) {
  const Object* fields = object_of(layout);
  const Value* order = member(fields, "order");
  if (order == nullptr || !order->is_array()) return fail("Invalid Part order.");
  std::set<std::string_view> anchors;
  for (const Value& anchor : order->as_array()) {
    if (!anchor.is_string()) return fail("Invalid Part anchor.");
    if (!anchors.insert(anchor.as_string()).second) return fail("Duplicate Part anchor.");
  }
  const Value* cards = member(fields, "cards");
  if (cards == nullptr || !cards->is_array()) return fail("Invalid Part cards.");
  std::set<std::string_view> markers;
  for (const Value& card : cards->as_array()) {
    const Object* card_fields = object_of(card);
    const Value* marker = member(card_fields, "marker");
    const Object* marker_fields = marker == nullptr ? nullptr : object_of(*marker);
    const Value* kind = member(marker_fields, "kind");
    if (!text(kind) || kind->as_string() != "Part") return fail("Invalid Part card.");
    const Value* id = member(marker_fields, "id");
    if (!text(id)) return fail("Invalid Part identity.");
    if (!markers.insert(id->as_string()).second || !text(member(marker_fields, "title")) ||
        !text(member(card_fields, "note")) || !boolean(member(card_fields, "private")))
      return fail("Invalid Part card.");
  }
  return std::nullopt;
}

bool task_keeps_rules(const Object& task) {
  return nonempty_text(task.find("sectionId")) && absent_or_nonempty_text(task, "nodeId") &&
         domain::valid_revision_task_text(optional_text(task.find("text"))) && boolean(task.find("completed"));
}

Failure check_tasks(const Value& tasks) {
  if (!tasks.is_array()) return fail("Invalid revision tasks.");
  if (tasks.size() > kTasks) return fail("Too many revision tasks.");
  std::set<std::string_view> ids;
  for (const Value& task : tasks.as_array()) {
    const Object* fields = object_of(task);
    const Value* id = member(fields, "id");
    if (!nonempty_text(id)) return fail("Invalid revision task ID.");
    if (!ids.insert(id->as_string()).second || !task_keeps_rules(*fields))
      return fail("Invalid revision task.");
  }
  return std::nullopt;
}

bool goal_keeps_rules(const Object& goal) {
  const Value* kind = goal.find("kind");
  const bool known_kind = text(kind) && (kind->as_string() == "comments" || kind->as_string() == "minutes" ||
                                         kind->as_string() == "scenes");
  const Value* target = goal.find("target");
  const Value* progress = goal.find("progress");
  return domain::valid_revision_goal_name(optional_text(goal.find("name"))) && known_kind && whole(target) &&
         target->as_uint() >= 1 && target->as_uint() < kBelowTwoTo53 && whole(progress) &&
         progress->as_uint() < kBelowTwoTo53 && boolean(goal.find("paused"));
}

Failure check_goals(const Value& goals) {
  if (!goals.is_array()) return fail("Invalid revision goals.");
  if (goals.size() > kGoals) return fail("Too many revision goals.");
  std::set<std::string_view> ids;
  for (const Value& goal : goals.as_array()) {
    const Object* fields = object_of(goal);
    const Value* id = member(fields, "id");
    if (!nonempty_text(id)) return fail("Invalid revision goal ID.");
    if (!ids.insert(id->as_string()).second || !goal_keeps_rules(*fields))
      return fail("Invalid revision goal.");
  }
  return std::nullopt;
}

Failure check_briefs(const Value& briefs) {
  if (!briefs.is_object()) return fail("Invalid chapter briefs.");
  if (briefs.size() > kBriefs) return fail("Too many chapter briefs.");
  for (const auto& [name, brief] : briefs.as_object()) {
    const Object* fields = object_of(brief);
    if (name.empty() || fields == nullptr || !absent_or_nonempty_text(*fields, "nextTimeNodeId") ||
        chapter_brief_texts_invalid(*fields, {"purpose", "questions", "nextTime"}))
      return fail("Invalid chapter brief.");
  }
  return std::nullopt;
}

}  // namespace

bool chapter_brief_texts_invalid(const Object& brief, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys)
    if (!text_within(brief.find(key), kBriefTextUnits)) return true;
  return false;
}

std::optional<std::string> validate_planning_document(const Value& document) {
  const Object* fields = object_of(document);
  const Value* pages = member(fields, "pages");
  if (pages == nullptr || !pages->is_array()) return fail("Invalid planning pages.");
  const Value* version = member(fields, "version");
  const Value* revision = member(fields, "revision");
  if (!whole(version) || version->as_uint() != 1 || !whole(revision) ||
      revision->as_uint() >= kBelowTwoTo53 || pages->size() > kPages)
    return fail("Unsupported planning document.");
  if (auto failure = check_pages(pages->as_array())) return failure;
  if (const Value* layouts = fields->find("outlineLayouts")) {
    if (!layouts->is_object()) return fail("Invalid Part layouts.");
    // Object members are held in ascending order of their names.
    for (const auto& [name, layout] : layouts->as_object())
      if (auto failure = check_layout(layout)) return failure;
  }
  if (const Value* tasks = fields->find("revisionTasks"))
    if (auto failure = check_tasks(*tasks)) return failure;
  if (const Value* goals = fields->find("revisionGoals"))
    if (auto failure = check_goals(*goals)) return failure;
  if (const Value* briefs = fields->find("chapterBriefs"))
    if (auto failure = check_briefs(*briefs)) return failure;
  return std::nullopt;
}

Value empty_planning_document() {
  return Object{{"pages", json::Array{}}, {"revision", Value(0)}, {"version", Value(1)}};
}

}  // namespace sorvel::persistence
