/*
 * Reads the manuscript into the typed book, then walks that book and the raw JSON side by side:
 * the links are found in the typed runs, but their pointers must fit the file as written. A Place
 * carries a raw value with its pointer; field and element step it down while Walk descends through
 * sections, nodes and runs. Both sides must advance by the same index at each level, or a link is
 * listed with another run's pointer.
 */
#include "src/persistence/world/entry_changes/manuscript_entry_references.hpp"

#include <type_traits>
#include <variant>

#include "model/book/book.hpp"

namespace sorvel::persistence {

namespace {

using json::Value;

// One record of the file as the book reader read it, with its pointer. A record in positional form
// holds its fields by their place in the record's table (after the tag in a tagged one), so the
// pointer of a field is that index where an object's would be the key.
struct Place {
  // Null when the raw JSON has no value there; field and element then answer an empty Place, so
  // the walk needs no checks of its own.
  const Value* value = nullptr;
  std::string pointer;
};

// T cannot be deduced and must name the record that `at` holds, since its table gives the
// position. With tag_slots at 1, the field at table index 2 is array element 3; the object form
// ignores both.
template <class T>
Place field(const Place& at, std::string_view key, std::size_t tag_slots = 0) {
  if (!at.value) return {};
  if (at.value->is_object()) return {at.value->as_object().find(key), at.pointer + "/" + std::string(key)};
  if (!at.value->is_array()) return {};
  const json::RecordInfo& info = *sorvel_json_record(json::Exact<T>{});
  for (std::uint32_t i = 0; i < info.count; ++i)
    if (info.fields[i].key == key) {
      const std::size_t index = i + tag_slots;
      const auto& array = at.value->as_array();
      // A positional record may end before this field: the value is then null, but the pointer is
      // still given.
      return {index < array.size() ? &array[index] : nullptr, at.pointer + "/" + std::to_string(index)};
    }
  return {};
}

Place element(const Place& list, std::size_t i) {
  if (!list.value || !list.value->is_array() || i >= list.value->as_array().size()) return {};
  return {&list.value->as_array()[i], list.pointer + "/" + std::to_string(i)};
}

struct Walk {
  std::vector<model::ManuscriptEntryReference>& out;

  void runs(const std::vector<model::TextRun>& list, const Place& at, const std::string& section,
            const std::string& node) {
    for (std::size_t r = 0; r < list.size(); ++r) {
      const model::TextRun& run = list[r];
      if (!run.world_ref || run.world_ref->empty()) continue;
      const Place mark = field<model::TextRun>(element(at, r), "worldRef");
      out.push_back({mark.pointer, *run.world_ref, section, node, run.text});
    }
  }

  template <class Node>
  void node(const Node& n, const Place& at, const std::string& section) {
    // Only the branch for the node's kind is compiled, so each may use members other kinds lack. A
    // kind named in no branch compiles to nothing and its links go unlisted.
    constexpr bool kRuns =
        std::is_same_v<Node, model::Paragraph> || std::is_same_v<Node, model::BlockQuote> ||
        std::is_same_v<Node, model::EpigraphBlock> || std::is_same_v<Node, model::FlashbackBlock> ||
        std::is_same_v<Node, model::DreamSequenceBlock> || std::is_same_v<Node, model::ExcerptBlock> ||
        std::is_same_v<Node, model::RedactedBlock> || std::is_same_v<Node, model::StoryDocumentBlock> ||
        std::is_same_v<Node, model::NewsArticleBlock> || std::is_same_v<Node, model::WrittenNote> ||
        std::is_same_v<Node, model::DiaryEntryBlock> || std::is_same_v<Node, model::SocialPostBlock> ||
        std::is_same_v<Node, model::LetterBlock>;
    if constexpr (kRuns) {
      runs(n.runs, field<Node>(at, "runs", 1), section, n.id);
    } else if constexpr (std::is_same_v<Node, model::Heading> || std::is_same_v<Node, model::EndnoteNode>) {
      if (n.runs) runs(*n.runs, field<Node>(at, "runs", 1), section, n.id);
    } else if constexpr (std::is_same_v<Node, model::FootnoteNode>) {
      runs(n.content, field<Node>(at, "content", 1), section, n.id);
    } else if constexpr (std::is_same_v<Node, model::ListBlock>) {
      // Items are read without a tag slot, and their links are listed under the id of the whole
      // list.
      const Place items = field<Node>(at, "items", 1);
      for (std::size_t k = 0; k < n.items.size(); ++k)
        runs(n.items[k].runs, field<model::ListItem>(element(items, k), "runs"), section, n.id);
    }
  }

  void sections(const std::vector<model::Section>& list, const Place& at) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Place here = element(at, i);
      std::visit(
          [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            // Links in a Volume are listed under the ids of the sections inside it; a Part is
            // passed over.
            if constexpr (std::is_same_v<S, model::Volume>) {
              sections(s.sections, field<S>(here, "sections", 1));
            } else if constexpr (!std::is_same_v<S, model::Part>) {
              const Place nodes = field<S>(here, "nodes", 1);
              for (std::size_t j = 0; j < s.nodes.size(); ++j) {
                const Place at_node = element(nodes, j);
                std::visit([&](const auto& n) { node(n, at_node, s.id); },
                           static_cast<const model::ContentNodeVariant&>(s.nodes[j]));
              }
            }
          },
          static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock,
                                         model::Part, model::Volume>&>(list[i]));
    }
  }
};

}  // namespace

std::vector<model::ManuscriptEntryReference> find_manuscript_entry_references(const Value& manuscript) {
  std::vector<model::ManuscriptEntryReference> out;
  // A manuscript the book reader refuses gives an empty list, the same answer as one without
  // links.
  auto book = model::deserialize_book_value(manuscript);
  if (!book) return out;
  Walk walk{out};
  const Place root{&manuscript, ""};
  walk.sections(book->sections, field<model::Book>(root, "sections"));
  // In object form these pointers read like "/boxSetBooks/1/sections/0/nodes/2/runs/1/worldRef".
  if (book->box_set_books) {
    const Place box = field<model::Book>(root, "boxSetBooks");
    for (std::size_t i = 0; i < book->box_set_books->size(); ++i)
      walk.sections((*book->box_set_books)[i].sections,
                    field<model::BoxSetBook>(element(box, i), "sections"));
  }
  return out;
}

}  // namespace sorvel::persistence
