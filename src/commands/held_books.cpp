// Books held between their outline's open and the room's requests for the other sections.
#include "src/commands/held_books.hpp"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "json/record.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::commands {

namespace {

// A room asks for the rest of its book within seconds; a few books cover reopened drafts and a
// branch opened beside its book. Older ones are dropped (the room then reads the file again).
constexpr std::size_t kHeldBooks = 3;

struct Held {
  std::string key;
  std::string path;
  std::shared_ptr<const model::Book> book;
};

std::mutex held_mutex;
std::deque<Held> held_books;

// The blocks of a section with text of its own; null for parts and volumes.
std::vector<model::ContentNode>* nodes_of(model::Section& section) {
  return std::visit([](auto& s) -> std::vector<model::ContentNode>* {
    if constexpr (requires { s.nodes; }) return &s.nodes;
    else return nullptr;
  }, static_cast<std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock, model::Part,
                              model::Volume>&>(section));
}

// Every section in reading order: a volume, then its own sections.
void in_reading_order(std::vector<model::Section>& sections, std::vector<model::Section*>& out) {
  for (auto& section : sections) {
    out.push_back(&section);
    if (auto* volume = std::get_if<model::Volume>(&section)) in_reading_order(volume->sections, out);
  }
}

std::vector<model::Section*> reading_order(model::Book& book) {
  std::vector<model::Section*> out;
  in_reading_order(book.sections, out);
  return out;
}

}  // namespace

void write_outline_and_hold(const std::string& path, model::Book book, std::string& answer) {
  auto held = std::make_shared<model::Book>(std::move(book));
  std::vector<model::Section*> order = reading_order(*held);
  // The section the room shows first keeps its blocks.
  std::size_t first = order.size();
  for (std::size_t i = 0; i < order.size() && first == order.size(); ++i) {
    if (std::holds_alternative<model::Chapter>(*order[i])) first = i;
  }
  for (std::size_t i = 0; i < order.size() && first == order.size(); ++i) {
    if (nodes_of(*order[i])) first = i;
  }
  // The left-out blocks wait aside while the outline is written, then go back.
  std::vector<std::pair<std::vector<model::ContentNode>*, std::vector<model::ContentNode>>> aside;
  std::string unloaded = "[";
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto* nodes = nodes_of(*order[i]);
    if (!nodes || i == first) continue;
    aside.emplace_back(nodes, std::move(*nodes));
    nodes->clear();
    if (unloaded.size() > 1) unloaded += ',';
    unloaded += std::to_string(i);
  }
  unloaded += ']';
  json::write_compact(*held, answer);
  for (auto& [nodes, kept] : aside) *nodes = std::move(kept);
  const std::string key = persistence::new_uuid_v4();
  answer += ",\"unloaded\":";
  answer += unloaded;
  answer += ",\"held\":\"";
  answer += key;
  answer += '"';
  std::lock_guard lock(held_mutex);
  held_books.push_back({key, path, std::move(held)});
  while (held_books.size() > kHeldBooks) held_books.pop_front();
}

Result<std::string> held_sections_json(const std::string& path, const std::string& key,
                                       const std::vector<std::uint64_t>& places) {
  std::shared_ptr<const model::Book> book;
  {
    std::lock_guard lock(held_mutex);
    for (const auto& held : held_books) {
      if (held.key == key && held.path == path) book = held.book;
    }
  }
  if (!book) return make_error("The book's other chapters are no longer held; the book is read again.");
  // Read only: the sections are found through a non-const walk of a book no one changes.
  std::vector<model::Section*> order = reading_order(const_cast<model::Book&>(*book));
  std::string out = "[";
  for (std::uint64_t place : places) {
    auto* nodes = place < order.size() ? nodes_of(*order[place]) : nullptr;
    if (!nodes) return make_error("No section with text at place " + std::to_string(place) + " of the book.");
    if (out.size() > 1) out += ',';
    json::write_compact(*nodes, out);
  }
  out += ']';
  return out;
}

}  // namespace sorvel::commands
