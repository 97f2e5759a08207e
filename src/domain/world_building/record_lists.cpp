/*
 * Refuses World building data with unusable ids or too great a size, using one error message for
 * each kind of failure. The id checks look at records and lists one by one. The size check first
 * bounds depth, value count and single texts, then measures the whole as compact JSON.
 */
#include "src/domain/world_building/record_lists.hpp"

#include <set>
#include <string>

#include "json/text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain {

namespace {

constexpr std::size_t kMaxIdBytes = 200;
constexpr std::size_t kMaxDepth = 40;
constexpr std::size_t kMaxValues = 5'000'000;
constexpr std::size_t kMaxKeyBytes = 4'096;
constexpr std::size_t kMaxTextBytes = 17'825'792;
constexpr std::size_t kMaxCompactBytes = 25'165'824;

Result<void> invalid() { return make_error(std::string(kWorldBuildingInvalid)); }

// Iterative, so that no depth in the data can exhaust the stack before the limit is met.
bool walk_fits(const json::Value& root) {
  struct Frame {
    const json::Value* value;
    std::size_t depth;
  };
  std::vector<Frame> stack{{&root, 0}};
  std::size_t count = 0;
  while (!stack.empty()) {
    // Copied, because pop_back and the pushes below would invalidate a reference into the stack.
    const Frame frame = stack.back();
    stack.pop_back();
    // The root has depth 0, so values 40 levels below it pass and the next level fails. Arrays and
    // objects count as values too.
    if (frame.depth > kMaxDepth || ++count > kMaxValues) return false;
    const json::Value& v = *frame.value;
    if (v.is_string() && v.as_string().size() > kMaxTextBytes) return false;
    if (v.is_array()) {
      for (const json::Value& e : v.as_array()) stack.push_back({&e, frame.depth + 1});
    } else if (v.is_object()) {
      for (const json::Member& m : v.as_object()) {
        if (m.first.size() > kMaxKeyBytes) return false;
        stack.push_back({&m.second, frame.depth + 1});
      }
    }
  }
  return true;
}

}  // namespace

bool is_record_id_text(std::string_view text) {
  return text.size() <= kMaxIdBytes && !model::utf::is_blank(text);
}

Result<void> check_unique_ids(const std::vector<json::Value>& items) {
  std::set<std::string_view> seen;
  for (const json::Value& item : items) {
    const json::Value* id = item.is_object() ? item.find("id") : nullptr;
    // The type tests must come before as_string. `seen` holds views into the items' own strings,
    // and a failed insert means a duplicate id.
    if (!id || !id->is_string() || !is_record_id_text(id->as_string()) ||
        !seen.insert(id->as_string()).second)
      return invalid();
  }
  return {};
}

Result<void> check_string_id_list(const json::Value& object, std::string_view key, std::size_t max_count) {
  const json::Value* list = object.is_object() ? object.find(key) : nullptr;
  // A missing list is accepted, and so is a value that is no object. Repeated ids in a list are
  // not refused here.
  if (!list) return {};
  if (!list->is_array() || list->as_array().size() > max_count) return invalid();
  for (const json::Value& e : list->as_array())
    if (!e.is_string() || !is_record_id_text(e.as_string())) return invalid();
  return {};
}

Result<std::size_t> check_world_building_size(const json::Value& value) {
  // Runs first so that only data of bounded depth and count is written out. The total still needs
  // its own limit: two texts of 17,000,000 bytes each pass the walk but not the compact size.
  if (!walk_fits(value)) return make_error(std::string(kWorldBuildingInvalid));
  const std::string text = json::write_compact(value);
  if (text.size() > kMaxCompactBytes) return make_error(std::string(kWorldBuildingInvalid));
  return text.size();
}

}  // namespace sorvel::domain
