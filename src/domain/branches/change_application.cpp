// Applying the author's chosen changes to one canon document.
#include <set>

#include "json/record.hpp"

#include "src/domain/branches/branch_diff.hpp"

namespace sorvel::domain {

using json::Value;

namespace {

// Applies chosen changes in two phases: first every selection is checked against the untouched
// document, then the changes are written to a copy. The check rebuilds the side that the document
// holds now and compares it with the canon side stored in the change, so a stale comparison is
// refused. Writing walks to the parent of the change's place and lets the last path segment decide
// how the value is set. Order changes take their own route in both phases, since their value is a
// list of ids and not a part of the document.
bool ends_in_order(const BranchChange& change) {
  return !change.path.empty() && change.path.back().kind == ChangePathSegment::Kind::Order;
}

// The side the canon holds now at the change's place.
Result<ChangeSide> current_side(const Value& document, const BranchChange& change) {
  if (!ends_in_order(change)) {
    auto value = read_value_at_path(document, change.path);
    if (!value) return std::move(value).take_error();
    return side_of(*value);
  }
  // The order segment names no value of its own, so the collection is read through the path
  // without it. Elements 'a' and 'b' give the side ["a","b"].
  ChangePath parent(change.path.begin(), change.path.end() - 1);
  auto collection = read_value_at_path(document, parent);
  if (!collection) return std::move(collection).take_error();
  if (!collection->has_value()) return make_error("Missing ordered collection");
  auto ids = collection_ids(**collection);
  if (!ids) return std::move(ids).take_error();
  if (!ids->has_value()) return make_error("Invalid ordered collection");
  json::Array array;
  for (const auto& id : **ids) array.emplace_back(id);
  return ChangeSide{true, Value(std::move(array))};
}

Value* element_with_id(Value& array, const std::string& id) {
  for (Value& element : array.as_array()) {
    const Value& element_id = element["id"];
    if (element_id.is_string() && element_id.as_string() == id) return &element;
  }
  return nullptr;
}

// May stop with earlier changes already written to `document`, so the caller must drop the copy on
// an error.
Result<void> apply_one(Value& document, const BranchChange& change) {
  if (change.path.empty()) {
    if (!change.branch.present) return make_error("Cannot delete a document through a JSON patch");
    document = change.branch.value;
    return {};
  }
  Value* current = &document;
  // Stops one segment short, so that `current` ends at the parent. For chapters, item 'c1', title,
  // the loop steps through the first two and leaves title to the switch below.
  for (std::size_t i = 0; i + 1 < change.path.size(); ++i) {
    const auto& segment = change.path[i];
    switch (segment.kind) {
      case ChangePathSegment::Kind::Field: {
        Value* member = current->is_object() ? current->as_object().find(segment.text) : nullptr;
        if (!member) return make_error("A selected parent no longer exists");
        current = member;
        break;
      }
      case ChangePathSegment::Kind::Item: {
        Value* element = current->is_array() ? element_with_id(*current, segment.text) : nullptr;
        if (!element) return make_error("A selected object no longer exists");
        current = element;
        break;
      }
      case ChangePathSegment::Kind::Order:
        return make_error("Invalid nested order path");
    }
  }
  const auto& last = change.path.back();
  switch (last.kind) {
    case ChangePathSegment::Kind::Field:
      if (!current->is_object()) return make_error("The selected parent is not an object");
      if (change.branch.present) {
        current->as_object().insert_or_assign(last.text, change.branch.value);
      } else {
        current->as_object().erase(last.text);
      }
      return {};
    case ChangePathSegment::Kind::Item: {
      if (!current->is_array()) return make_error("The selected collection is not an array");
      auto& array = current->as_array();
      for (auto it = array.begin(); it != array.end(); ++it) {
        const Value& id = (*it)["id"];
        if (id.is_string() && id.as_string() == last.text) {
          if (change.branch.present) {
            *it = change.branch.value;
          } else {
            array.erase(it);
          }
          // Erasing invalidates the iterator, so the search ends here.
          return {};
        }
      }
      // An unknown id is a new element and goes to the end; its position is left to an order
      // change. Deleting an element that is already gone succeeds without effect.
      if (change.branch.present) array.push_back(change.branch.value);
      return {};
    }
    case ChangePathSegment::Kind::Order: {
      auto order = json::read_value<std::vector<std::string>>(change.branch.value);
      if (!order) return std::move(order).take_error();
      if (!current->is_array()) return make_error("The selected order is not a collection");
      // `current` is emptied here and filled again at the end, with no return in between.
      json::Array remaining = std::move(current->as_array());
      json::Array ordered;
      // Ids without an element are passed over, and elements the list does not name follow in
      // their old order. Elements a, b, c, d with the order c, x, a become c, a, b, d.
      for (const std::string& id : *order) {
        for (auto it = remaining.begin(); it != remaining.end(); ++it) {
          const Value& element_id = (*it)["id"];
          if (element_id.is_string() && element_id.as_string() == id) {
            ordered.push_back(std::move(*it));
            remaining.erase(it);
            break;
          }
        }
      }
      for (auto& element : remaining) ordered.push_back(std::move(element));
      *current = Value(std::move(ordered));
      return {};
    }
  }
  return {};
}

}  // namespace

// `chosen` points into `changes`, which must stay unchanged during the call. Without selections
// the result is a plain copy.
Result<Value> apply_selected_changes(const Value& document, const std::vector<BranchChange>& changes,
                                     const std::vector<model::BranchAcceptanceSelection>& selections) {
  std::set<std::string> selected;
  std::vector<const BranchChange*> chosen;
  for (const auto& selection : selections) {
    if (!selected.insert(selection.id).second) return make_error("A change was selected more than once");
    const BranchChange* match = nullptr;
    int matches = 0;
    for (const auto& change : changes) {
      if (change.id == selection.id) {
        match = &change;
        ++matches;
      }
    }
    if (matches != 1) return make_error("A selected change is missing or ambiguous");
    auto current = current_side(document, *match);
    if (!current) return std::move(current).take_error();
    // Compares with the state at diff time, whatever the change's own state is. This has to happen
    // before any change is applied, because applying one could alter what another finds.
    if (!(*current == match->canon)) return make_error("Canon changed after comparison");
    if (match->state == ChangeState::Conflict && !selection.resolve_conflict) {
      return make_error("Resolve each selected conflict explicitly");
    }
    chosen.push_back(match);
  }
  for (const auto* change : chosen) {
    if (change->owner != chosen.front()->owner || change->file != chosen.front()->file) {
      return make_error("Apply selected JSON changes to one document at a time");
    }
  }
  Value result = document;
  // Added elements must exist before an order can place them. With a, b in canon and x added, the
  // first pass gives a, b, x, and the order a, x, b then moves x between them. Within a pass the
  // selection order holds.
  for (bool orders : {false, true}) {
    for (const auto* change : chosen) {
      if (ends_in_order(*change) != orders) continue;
      if (auto applied = apply_one(result, *change); !applied) return std::move(applied).take_error();
    }
  }
  return result;
}

}  // namespace sorvel::domain
