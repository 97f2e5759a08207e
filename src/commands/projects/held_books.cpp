// Books held between their outline's open and the room's requests for the other sections.
#include "src/commands/projects/held_books.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "json/record.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::commands {

namespace {

// A room asks for the rest of its book within seconds; a few books cover reopened drafts and a
// branch opened beside its book. Older ones are dropped (the room then reads the file again).
constexpr std::size_t kHeldBooks = 3;
// The outline's first answer holds the top-level sections up to this many entries of the binder
// (and at least up to the first chapter); the rest follows in a second answer, after the room has
// shown the first chapter. A book of thousands of sections otherwise spends most of its open
// passing entries the binder draws later.
constexpr std::size_t kFirstEntries = 300;

struct Held {
  std::string key;
  std::string path;
  std::shared_ptr<const model::Book> book;
  BookText text;  // where the blocks left in the text are
  std::shared_ptr<const std::string> rest;  // the top-level sections the first answer left out
};

// How many entries of the binder a section is: itself and, for a volume, its sections'.
std::size_t entries_of(const model::Section& section) {
  std::size_t n = 1;
  if (const auto* volume = std::get_if<model::Volume>(&section))
    for (const auto& inner : volume->sections) n += entries_of(inner);
  return n;
}

std::mutex held_mutex;
std::deque<Held> held_books;

// A block list in compact text, each block through write_content_node.
void append_nodes(const std::vector<model::ContentNode>& nodes, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) out += ',';
    model::write_content_node(nodes[i], out);
  }
  out += ']';
}

}  // namespace

void write_outline_and_hold(const std::string& path, model::Book book, BookText text, std::string& answer) {
  auto held = std::make_shared<model::Book>(std::move(book));
  std::vector<model::Section*> order = reading_order(*held);
  // The section the room shows first keeps its blocks.
  const std::size_t first = first_shown_section(order);
  // The left-out blocks wait aside (by their places) while the outline is written, then go back.
  std::vector<std::pair<std::size_t, std::vector<model::ContentNode>>> aside;
  std::string unloaded = "[";
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto* nodes = nodes_of(*order[i]);
    if (!nodes || i == first) continue;
    aside.emplace_back(i, std::move(*nodes));
    nodes->clear();
    if (unloaded.size() > 1) unloaded += ',';
    unloaded += std::to_string(i);
  }
  unloaded += ']';
  // The top-level sections that reach the first shown section and the binder's first entries.
  auto& sections = held->sections;
  const std::size_t wanted = std::max(kFirstEntries, first < order.size() ? first + 1 : 0);
  std::size_t head = 0;
  for (std::size_t covered = 0; head < sections.size() && covered < wanted; ++head) covered += entries_of(sections[head]);
  std::vector<model::Section> rest(std::make_move_iterator(sections.begin() + static_cast<std::ptrdiff_t>(head)),
                                   std::make_move_iterator(sections.end()));
  sections.resize(head);
  json::write_compact(*held, answer);
  auto rest_json = std::make_shared<std::string>();
  if (!rest.empty()) json::write_compact(rest, *rest_json);
  std::move(rest.begin(), rest.end(), std::back_inserter(sections));
  order = reading_order(*held);
  for (auto& [place, kept] : aside) *nodes_of(*order[place]) = std::move(kept);
  const std::string key = persistence::new_uuid_v4();
  answer += ",\"unloaded\":";
  answer += unloaded;
  if (!rest_json->empty()) {
    answer += ",\"restFrom\":";
    answer += std::to_string(head);
  }
  answer += ",\"held\":\"";
  answer += key;
  answer += '"';
  std::lock_guard lock(held_mutex);
  held_books.push_back({key, path, std::move(held), std::move(text), std::move(rest_json)});
  while (held_books.size() > kHeldBooks) held_books.pop_front();
}

Result<std::string> held_rest_json(const std::string& path, const std::string& key) {
  std::lock_guard lock(held_mutex);
  for (const auto& held : held_books) {
    if (held.key == key && held.path == path) return held.rest->empty() ? std::string("[]") : *held.rest;
  }
  return make_error("The book's other chapters are no longer held; the book is read again.");
}

Result<std::string> held_sections_json(const std::string& path, const std::string& key,
                                       const std::vector<std::uint64_t>& places) {
  std::shared_ptr<const model::Book> book;
  BookText text;
  {
    std::lock_guard lock(held_mutex);
    for (const auto& held : held_books) {
      if (held.key == key && held.path == path) {
        book = held.book;
        text = held.text;
      }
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
    if (place < text.nodes.size() && text.nodes[place].second) {
      // Left in the text at the open: read now, with the checks the open makes of every block.
      auto read = read_kept_nodes(text, place);
      if (!read) return make_error("The book's section at place " + std::to_string(place) + " could not be read: " + read.error());
      std::vector<model::Section> checked(1, model::Chapter{});
      auto& kept = std::get<model::Chapter>(checked[0]).nodes;
      kept = std::move(*read);
      bool music = false;
      if (auto r = persistence::check_music_versions(checked, music); !r) return make_error(r.error());
      append_nodes(kept, out);
      continue;
    }
    append_nodes(*nodes, out);
  }
  out += ']';
  return out;
}

}  // namespace sorvel::commands
