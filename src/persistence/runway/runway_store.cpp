#include "src/persistence/runway/runway_store.hpp"

#include <chrono>
#include <cstdint>
#include <set>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Empty, or YYYY-MM-DD naming a real day.
bool plan_date(const json::Value& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.as_string();
  if (text.empty()) return true;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(text[i])) return false;
  }
  const int year = std::stoi(text.substr(0, 4));
  const unsigned month = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
  const unsigned day = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
  return std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                     std::chrono::day(day))
      .ok();
}

bool one_of(const json::Value& value, std::initializer_list<const char*> words) {
  if (!value.is_string()) return false;
  for (const char* word : words) {
    if (value.as_string() == word) return true;
  }
  return false;
}

template <class Test>
bool every_member(const json::Value& value, Test test) {
  if (!value.is_object()) return false;
  for (const auto& [key, member] : value.as_object()) {
    if (!test(member)) return false;
  }
  return true;
}

// Whether a member of a known key keeps its rule; unknown keys always pass.
bool member_keeps_rule(const std::string& key, const json::Value& value) {
  if (key == "version") return value.kind() == json::Kind::UInt && value.as_uint() == 1;
  if (key == "launchDate" || key == "publishedDate" || key == "snoozedUntil") return plan_date(value);
  if (key == "publishingRegion") return one_of(value, {"uk", "elsewhere", "undecided"});
  if (key == "publicationFormat") return one_of(value, {"print", "ebook", "both", "undecided"});
  if (key == "reminders") return value.is_bool();
  if (key == "signupAction") return value.is_string();
  if (key == "done") return every_member(value, [](const json::Value& v) { return v.is_bool(); });
  if (key == "notes") return every_member(value, [](const json::Value& v) { return v.is_string(); });
  if (key == "shifts") return every_member(value, [](const json::Value& v) { return v.is_number(); });
  return true;
}

const std::set<std::string>& known_keys() {
  static const std::set<std::string> keys = {"version",
                                             "launchDate",
                                             "publishedDate",
                                             "snoozedUntil",
                                             "publishingRegion",
                                             "publicationFormat",
                                             "reminders",
                                             "signupAction",
                                             "done",
                                             "notes",
                                             "shifts"};
  return keys;
}

json::Value new_plan() {
  return json::Value(json::Object{{"done", json::Value(json::Object{})},
                                  {"launchDate", json::Value("")},
                                  {"notes", json::Value(json::Object{})},
                                  {"publicationFormat", json::Value("undecided")},
                                  {"publishedDate", json::Value("")},
                                  {"publishingRegion", json::Value("undecided")},
                                  {"reminders", json::Value(true)},
                                  {"shifts", json::Value(json::Object{})},
                                  {"signupAction", json::Value("")},
                                  {"snoozedUntil", json::Value("")},
                                  {"version", json::Value(1)}});
}

std::string read_failure(const std::string& cause) {
  return "Could not read " + std::string(kLaunchRunwayFile) + ": " + cause;
}

// The stored plan's text: none for a missing file.
Result<std::optional<std::string>> read_plan_bytes(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return make_error(read_failure(info.error()));
  if (!info->has_value()) return std::optional<std::string>();
  // Read whatever its length: the front end's notes are the author's own text, and a plan the
  // program wrote is never refused for its size.
  auto bytes = read_whole_file(path, FileKind::Record, Links::Refuse);
  if (!bytes) return make_error(read_failure(bytes.error()));
  return std::optional<std::string>(std::move(*bytes));
}

Result<json::Value> parse_plan(const std::string& bytes) {
  auto value = json::parse(bytes);
  if (!value) return make_error(read_failure(value.error()));
  if (auto r = validate_launch_runway(*value); !r) return std::move(r).take_error();
  return std::move(*value);
}

}  // namespace

Result<void> validate_launch_runway(const json::Value& plan) {
  if (!plan.is_object()) return make_error("The launch plan must be a JSON object.");
  for (const auto& [key, value] : plan.as_object()) {
    if (!member_keeps_rule(key, value)) return make_error("Invalid launch plan field: " + key + ".");
  }
  return {};
}

Result<std::optional<json::Value>> read_launch_runway_file(const fs::path& project) {
  auto manifest_path = resolve_project_child_path(project, kManifestFile, ChildKind::File);
  if (!manifest_path) return make_error(manifest_path.error_text());
  // Read whole, as project resolution reads it: the plan of a book that opens loads.
  auto manifest_bytes = read_whole_file(*manifest_path, FileKind::Manifest);
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  auto manifest = model::parse_project_manifest(*manifest_bytes);
  if (!manifest) return std::move(manifest).take_error();
  if (manifest->version != "1" && manifest->version != "2") return make_error("Unsupported project version.");
  auto plan_path = resolve_project_child_path(project, kLaunchRunwayFile, ChildKind::File);
  if (!plan_path) return make_error(plan_path.error_text());
  auto bytes = read_plan_bytes(*plan_path);
  if (!bytes) return std::move(bytes).take_error();
  if (!bytes->has_value()) return std::optional<json::Value>();
  auto plan = parse_plan(**bytes);
  if (!plan) return std::move(plan).take_error();
  return std::optional<json::Value>(std::move(*plan));
}

Result<json::Value> apply_launch_runway_patch(const fs::path& project, const json::Value& patch) {
  StorageGuard guard = storage_lock();
  if (auto r = validate_launch_runway(patch); !r) return std::move(r).take_error();
  for (const auto& [key, value] : patch.as_object()) {
    if (!known_keys().contains(key)) return make_error("Unsupported launch plan field: " + key + ".");
  }
  if (auto r = resolve_project_files_locked(project); !r) return make_error(r.error_text());
  const fs::path target = project / kLaunchRunwayFile;
  if (auto r = ensure_output_outside_pending_recovery(target); !r) return std::move(r).take_error();
  auto bytes = read_plan_bytes(target);
  if (!bytes) return std::move(bytes).take_error();
  json::Value plan = new_plan();
  if (bytes->has_value()) {
    auto stored = parse_plan(**bytes);
    if (!stored) return std::move(stored).take_error();
    plan = std::move(*stored);
  }
  json::Object& members = plan.as_object();
  for (const auto& [key, value] : patch.as_object()) {
    if (key == "done" || key == "notes" || key == "shifts") {
      json::Value& into = members[key];
      if (!into.is_object()) into = json::Value(json::Object{});
      for (const auto& [item, item_value] : value.as_object())
        into.as_object().insert_or_assign(item, item_value);
    } else {
      members.insert_or_assign(key, value);
    }
  }
  if (auto r = write_json_atomically(target, plan); !r) {
    return make_error("IO error: " + r.error());
  }
  return plan;
}

}  // namespace sorvel::persistence
