/*
 * Compares three states of a JSON document, called base, branch and canon, and lists what the
 * branch changed against the base, each change marked by how canon relates to it. The comparison
 * descends through objects by key and through arrays by element id, carrying the path along, and
 * records a whole value where it cannot descend. Each change gets an id hashed from its own
 * written form, so the writing functions here also define identity. Reading a value back follows
 * the same kind of path into a document and tells a missing last step from a missing parent.
 */
#include "src/domain/branches/branch_diff.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "json/text.hpp"
#include "model/hash/sha256.hpp"

namespace sorvel::domain {

using json::Value;

namespace {

constexpr const char* kBadIds = "A comparison collection has empty or duplicate IDs";

void write_path(const ChangePath& path, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i) out += ',';
    write_path_segment(path[i], out);
  }
  out += ']';
}

// A plain search, used for the single lookups of read_value_at_path; the differ works with
// index_by_id instead. Gives null for a value that is no array.
const Value* element_with_id(const Value& array, const std::string& id) {
  if (!array.is_array()) return nullptr;
  for (const Value& element : array.as_array()) {
    const Value& element_id = element["id"];
    if (element_id.is_string() && element_id.as_string() == id) return &element;
  }
  return nullptr;
}

// Keyed collections hold each id once (checked before they are indexed).
std::unordered_map<std::string_view, const Value*> index_by_id(const Value& array) {
  // Keys and values point into `array`, so it must outlive the index unchanged.
  std::unordered_map<std::string_view, const Value*> index;
  index.reserve(array.as_array().size());
  for (const Value& element : array.as_array()) index.emplace(element["id"].as_string(), &element);
  return index;
}

const Value* lookup(const std::unordered_map<std::string_view, const Value*>& index, const std::string& id) {
  auto found = index.find(id);
  return found == index.end() ? nullptr : found->second;
}

Value ids_value(const std::vector<std::string>& ids) {
  json::Array array;
  for (const auto& id : ids) array.emplace_back(id);
  return Value(std::move(array));
}

// Holds the path of the place being compared and the changes found so far. Used for one comparison
// and then emptied by take().
class Differ {
 public:
  Differ(const std::string& owner, const std::string& file) : owner_(owner), file_(file) {}

  // The three-way diff of one place, recursive.
  Result<void> diff_json_values(const Value* base, const Value* branch, const Value* canon) {
    // A null pointer means that the value is absent on that side. Something the base lacks is
    // recorded whole when the branch has it; what canon alone has is no change of the branch.
    if (!base) {
      if (branch) push_branch_change(base, branch, canon);
      return {};
    }
    if (!branch) {
      push_branch_change(base, branch, canon);
      return {};
    }
    // Where the branch left the base as it was, there is nothing to report, even if canon has
    // moved on.
    if (*base == *branch) return {};
    if (!canon) {
      push_branch_change(base, branch, canon);
      return {};
    }
    // Descends only when all three are objects; a side of another type makes this one change of
    // the whole value.
    if (base->is_object() && branch->is_object() && canon->is_object()) return members(*base, *branch, *canon);

    std::optional<std::vector<std::string>> ids[3];
    const Value* values[3] = {base, branch, canon};
    for (int i = 0; i < 3; ++i) {
      auto found = collection_ids(*values[i]);
      // An array with empty or duplicate ids ends the whole comparison with an error, while one
      // that is not keyed by ids just leaves its entry unset and falls through to a whole-value
      // change.
      if (!found) return std::move(found).take_error();
      ids[i] = std::move(found).value();
    }
    if (ids[0] && ids[1] && ids[2]) return items(*base, *branch, *canon, *ids[0], *ids[1], *ids[2]);
    push_branch_change(base, branch, canon);
    return {};
  }

  std::vector<BranchChange> take() { return std::move(changes_); }

  // Makes one change at the current path, unless its base and branch sides are equal.
  void push_branch_change(const Value* base, const Value* branch, const Value* canon) {
    ChangeSide b = base ? ChangeSide{true, *base} : ChangeSide{};
    ChangeSide r = branch ? ChangeSide{true, *branch} : ChangeSide{};
    if (b == r) return;
    ChangeSide c = canon ? ChangeSide{true, *canon} : ChangeSide{};
    // With base 1 and branch 2, canon 2 is already applied, canon 1 is ready and canon 3 is a
    // conflict. Base and branch are known to differ here, so the first two cases cannot both hold.
    ChangeState state = c == r ? ChangeState::AlreadyApplied : c == b ? ChangeState::Ready : ChangeState::Conflict;
    BranchChange change;
    // The id must be computed before the sides are moved into the change below.
    change.id = change_id(owner_, file_, path_, b, r, c);
    change.owner = owner_;
    change.file = file_;
    change.path = path_;
    change.base = std::move(b);
    change.branch = std::move(r);
    change.canon = std::move(c);
    change.state = state;
    changes_.push_back(std::move(change));
  }

 private:
  Result<void> members(const Value& base, const Value& branch, const Value& canon) {
    // The set gives a sorted order, so the changes do not depend on how the members are ordered in
    // the document. Keys found in canon alone are left out.
    std::set<std::string> keys;
    for (const auto& [key, value] : base.as_object()) keys.insert(key);
    for (const auto& [key, value] : branch.as_object()) keys.insert(key);
    for (const auto& key : keys) {
      path_.push_back({ChangePathSegment::Kind::Field, key});
      auto r = diff_json_values(base.as_object().find(key), branch.as_object().find(key),
                                canon.as_object().find(key));
      // Popped before the result is tested, so the path is restored on failure as well.
      path_.pop_back();
      if (!r) return r;
    }
    return {};
  }

  Result<void> items(const Value& base, const Value& branch, const Value& canon, const std::vector<std::string>& base_ids,
                     const std::vector<std::string>& branch_ids, const std::vector<std::string>& canon_ids) {
    std::set<std::string> ids(base_ids.begin(), base_ids.end());
    ids.insert(branch_ids.begin(), branch_ids.end());
    // Indexed once: a linear search per id is quadratic in long collections (a book's sections).
    const auto base_index = index_by_id(base), branch_index = index_by_id(branch), canon_index = index_by_id(canon);
    for (const auto& id : ids) {
      path_.push_back({ChangePathSegment::Kind::Item, id});
      auto r = diff_json_values(lookup(base_index, id), lookup(branch_index, id), lookup(canon_index, id));
      path_.pop_back();
      if (!r) return r;
    }
    // Whole id lists are compared, so adding or removing an item also gives an order change: base
    // [a, b] and branch [a, b, c] report item c and then the order.
    if (base_ids != branch_ids) {
      path_.push_back({ChangePathSegment::Kind::Order, {}});
      Value b = ids_value(base_ids), r = ids_value(branch_ids), c = ids_value(canon_ids);
      push_branch_change(&b, &r, &c);
      path_.pop_back();
    }
    return {};
  }

  // References, not copies: the strings given to the constructor must outlive the differ.
  const std::string& owner_;
  const std::string& file_;
  ChangePath path_;
  std::vector<BranchChange> changes_;
};

const Value* pointer(const std::optional<Value>& value) { return value ? &*value : nullptr; }

}  // namespace

ChangeSide side_of(const std::optional<Value>& value) { return value ? ChangeSide{true, *value} : ChangeSide{}; }

std::string_view state_word(ChangeState state) {
  switch (state) {
    case ChangeState::Ready:
      return "ready";
    case ChangeState::Conflict:
      return "conflict";
    case ChangeState::AlreadyApplied:
      return "alreadyApplied";
  }
  return "ready";
}

// The value is written for an absent side too, and only the flag tells it from a present one. This
// text goes into change_id, so altering it alters the ids.
void write_change_side(const ChangeSide& side, std::string& out) {
  out += side.present ? "{\"present\":true,\"value\":" : "{\"present\":false,\"value\":";
  json::write_compact(side.value, out);
  out += '}';
}

void write_path_segment(const ChangePathSegment& segment, std::string& out) {
  switch (segment.kind) {
    case ChangePathSegment::Kind::Field:
      out += "{\"kind\":\"field\",\"key\":";
      json::append_quoted(out, segment.text);
      out += '}';
      return;
    case ChangePathSegment::Kind::Item:
      out += "{\"kind\":\"item\",\"id\":";
      json::append_quoted(out, segment.text);
      out += '}';
      return;
    case ChangePathSegment::Kind::Order:
      out += "{\"kind\":\"order\"}";
      return;
  }
}

void write_branch_change(const BranchChange& change, std::string& out) {
  out += "{\"id\":";
  json::append_quoted(out, change.id);
  out += ",\"owner\":";
  json::append_quoted(out, change.owner);
  out += ",\"file\":";
  json::append_quoted(out, change.file);
  out += ",\"path\":";
  write_path(change.path, out);
  out += ",\"base\":";
  write_change_side(change.base, out);
  out += ",\"branch\":";
  write_change_side(change.branch, out);
  out += ",\"canon\":";
  write_change_side(change.canon, out);
  out += ",\"state\":\"";
  out += state_word(change.state);
  out += "\"}";
}

std::string change_id(const std::string& owner, const std::string& file, const ChangePath& path,
                      const ChangeSide& base, const ChangeSide& branch, const ChangeSide& canon) {
  // The three sides are part of the hashed text, so the same edit gets another id once canon
  // changes at that place. Quoting keeps the fields apart: owner "a" with file "b,c" cannot read
  // like "a,b" with "c".
  std::string text = "[1,";
  json::append_quoted(text, owner);
  text += ',';
  json::append_quoted(text, file);
  text += ',';
  write_path(path, text);
  for (const ChangeSide* side : {&base, &branch, &canon}) {
    text += ',';
    write_change_side(*side, text);
  }
  text += ']';
  return model::sha256_hex(text);
}

// Three outcomes: the ids in order for a keyed array, nullopt for a value not keyed by string ids,
// and an error for a keyed array with an empty or repeated id. An empty array counts as keyed, so
// items added to it are reported one by one.
Result<std::optional<std::vector<std::string>>> collection_ids(const Value& value) {
  using Ids = std::optional<std::vector<std::string>>;
  if (!value.is_array()) return Ids();
  std::vector<std::string> ids;
  for (const Value& element : value.as_array()) {
    const Value& id = element["id"];
    if (!element.is_object() || !id.is_string()) return Ids();
    ids.push_back(id.as_string());
  }
  // Runs after every element has shown a string id, so an array with one unkeyed element is never
  // refused for its duplicates. The views point into `ids`, which no longer grows.
  std::set<std::string_view> seen;
  for (const auto& id : ids) {
    if (id.empty() || !seen.insert(id).second) return make_error(kBadIds);
  }
  return Ids(std::move(ids));
}

Result<std::vector<BranchChange>> diff_json_document(const std::string& owner, const std::string& file,
                                                     const std::optional<Value>& base,
                                                     const std::optional<Value>& branch,
                                                     const std::optional<Value>& canon) {
  Differ differ(owner, file);
  if (auto r = differ.diff_json_values(pointer(base), pointer(branch), pointer(canon)); !r)
    return std::move(r).take_error();
  return differ.take();
}

std::vector<BranchChange> diff_whole_value(const std::string& owner, const std::string& file,
                                           const std::optional<Value>& base, const std::optional<Value>& branch,
                                           const std::optional<Value>& canon) {
  Differ differ(owner, file);
  // Skips the descent, so there is at most one change, with an empty path, and ids inside arrays
  // are not checked.
  differ.push_branch_change(pointer(base), pointer(branch), pointer(canon));
  return differ.take();
}

// An empty path gives the whole document. nullopt means that just the last step is missing, as for
// a member not yet added; a gap earlier on the path is an error, since there is no parent to hold
// the value.
Result<std::optional<Value>> read_value_at_path(const Value& document, const ChangePath& path) {
  const Value* current = &document;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool last = i + 1 == path.size();
    const auto& segment = path[i];
    switch (segment.kind) {
      case ChangePathSegment::Kind::Order:
        // An order segment names the sequence of ids, not a value stored in the document, so there
        // is nothing to step into.
        return make_error("Order is a collection property");
      case ChangePathSegment::Kind::Item: {
        auto ids = collection_ids(*current);
        if (!ids) return std::move(ids).take_error();
        // The path expects a keyed array here; a value that is no longer one cannot be searched by
        // id.
        if (!ids->has_value()) return make_error("A reviewed collection changed type");
        const Value* element = element_with_id(*current, segment.text);
        if (!element) {
          if (last) return std::optional<Value>();
          return make_error("A reviewed object no longer exists");
        }
        current = element;
        break;
      }
      case ChangePathSegment::Kind::Field: {
        // A value that is not an object is treated like one without the member.
        const Value* member = current->is_object() ? current->as_object().find(segment.text) : nullptr;
        if (!member) {
          if (last) return std::optional<Value>();
          return make_error("A reviewed parent no longer exists");
        }
        current = member;
        break;
      }
    }
  }
  return std::optional<Value>(*current);
}

}  // namespace sorvel::domain
