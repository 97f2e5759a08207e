/*
 * Collects the references to world entries and reports which have no target or several. A scan
 * starts by indexing the entries by id; the record functions then look up each reference, update
 * the totals and keep a limited number of rows; the report is finally written as JSON. The scan
 * object carries the index, the limit and the running report between these calls, so it must be
 * started before references are recorded.
 */
#include "src/domain/world/operations/entry_reference_report.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "model/story/utf.hpp"

namespace sorvel::domain {
namespace {

// The first `limit` characters (Unicode scalar values) of a UTF-8 text.
std::string first_characters(const std::string& text, std::size_t limit) {
  std::size_t count = 0, i = 0;
  for (; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so counting the others counts characters.
    // Stopping at the start of the next one keeps the last whole: a limit of 1 on "é!" keeps both
    // bytes of "é".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) break;
      ++count;
    }
  }
  return text.substr(0, i);
}

void quoted(std::string& out, std::string_view text) {
  // The JSON writer adds the quotes and escapes, so ids and names with quotes or control
  // characters stay valid.
  json::Value value{std::string(text)};
  out += json::write_compact(value);
}

}  // namespace

EntryReferenceScan start_entry_reference_scan(const json::Value& world, std::size_t row_limit) {
  EntryReferenceScan scan;
  scan.row_limit = row_limit;
  const json::Value* entities = world.is_object() ? world.find("entities") : nullptr;
  if (!entities || !entities->is_array()) return scan;
  const auto& list = entities->as_array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Skipped entries still use up their index, so the paths below point at the real array
    // positions.
    if (!list[i].is_object()) continue;
    const json::Value* id = list[i].find("id");
    if (!id || !id->is_string()) continue;
    const json::Value* name = list[i].find("name");
    // Entries that share an id gather under one key, which is how an ambiguous reference is
    // recognised later.
    scan.targets[id->as_string()].push_back(
        {"/entities/" + std::to_string(i),
         name && name->is_string() ? first_characters(name->as_string(), 240) : ""});
  }
  return scan;
}

void record_entry_reference(EntryReferenceScan& scan, std::string_view path, const std::string* id,
                            bool optional) {
  // A null id, from a member that is absent or not text, is not counted. An empty id is passed
  // over when optional, but otherwise counts as missing.
  if (!id || (id->empty() && optional)) return;
  if (scan.visitor) scan.visitor(path, *id);
  const std::vector<EntryReferenceTarget>* targets = nullptr;
  // A blank id is not looked up, so it counts as missing even if an entry has that same blank id.
  if (!model::utf::is_blank(*id)) {
    auto found = scan.targets.find(*id);
    if (found != scan.targets.end()) targets = &found->second;
  }
  const std::uint64_t count = targets ? targets->size() : 0;
  auto& report = scan.report;
  // The totals are updated before the row limit is tested, so they stay complete when rows are
  // left out.
  ++report.total;
  if (count == 0) ++report.missing;
  if (count > 1) ++report.ambiguous;
  if (report.rows.size() < scan.row_limit) {
    EntryReferenceRow row{std::string(path), *id, count, {}};
    // A row lists at most 20 targets while its count keeps the full number: 25 duplicates give a
    // count of 25 and 20 targets.
    if (targets)
      row.targets.assign(targets->begin(), targets->begin() + std::min<std::size_t>(20, targets->size()));
    report.rows.push_back(std::move(row));
  }
}

void record_entry_reference_at(EntryReferenceScan& scan, std::string_view path, const std::string& id) {
  record_entry_reference(scan, path, &id, false);
}

void record_entry_reference_member(EntryReferenceScan& scan, const json::Value& object,
                                   std::string_view parent, std::string_view member, bool optional) {
  const json::Value* value = object.is_object() ? object.find(member) : nullptr;
  const std::string* id = value && value->is_string() ? &value->as_string() : nullptr;
  record_entry_reference(scan, json_pointer_child(parent, member), id, optional);
}

// Both escapes are made in a single pass, so the "~" of an inserted "~1" is not escaped again:
// "a/b~c" becomes "a~1b~0c".
std::string json_pointer_token(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// The parent must already be an escaped pointer; just the new token is escaped here.
std::string json_pointer_child(std::string_view parent, std::string_view token) {
  std::string out(parent);
  out += '/';
  out += json_pointer_token(token);
  return out;
}

std::string entry_reference_report_json(const EntryReferenceReport& report) {
  std::string out = "{\"total\":" + std::to_string(report.total) +
                    ",\"missing\":" + std::to_string(report.missing) +
                    ",\"ambiguous\":" + std::to_string(report.ambiguous) + ",\"rows\":[";
  for (std::size_t i = 0; i < report.rows.size(); ++i) {
    const auto& row = report.rows[i];
    if (i) out += ',';
    out += "{\"path\":";
    quoted(out, row.path);
    out += ",\"entryId\":";
    quoted(out, row.entry_id);
    out += ",\"targetCount\":" + std::to_string(row.target_count) + ",\"targets\":[";
    for (std::size_t t = 0; t < row.targets.size(); ++t) {
      if (t) out += ',';
      out += "{\"path\":";
      quoted(out, row.targets[t].path);
      out += ",\"name\":";
      quoted(out, row.targets[t].name);
      out += '}';
    }
    out += "]}";
  }
  return out + "],\"unclassifiedFields\":" + std::to_string(report.unclassified_fields) + "}";
}

}  // namespace sorvel::domain
