#include "src/world_companion/composition/companion_changes.hpp"

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::companion {

namespace {
// The chapter in its stored form, keys in the order book.json keeps them.
json::Value stored_form(const model::Section& section) {
  auto parsed = json::parse(json::write_compact(section));
  return parsed ? std::move(*parsed) : json::to_value(section);
}
}  // namespace

json::Value write_companion_change(const CompanionChange& change) {
  json::Object images;
  for (const auto& [id, url] : change.after_images) images.insert_or_assign(id, json::Value(url));
  json::Object out;
  out.insert_or_assign("kind", json::Value(change.kind));
  out.insert_or_assign("title", json::Value(change.title));
  out.insert_or_assign("before", change.before ? stored_form(*change.before) : json::Value());
  out.insert_or_assign("after", change.after ? stored_form(*change.after) : json::Value());
  out.insert_or_assign("afterImages", json::Value(std::move(images)));
  return json::Value(std::move(out));
}

}  // namespace sorvel::companion
