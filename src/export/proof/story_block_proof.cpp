/*
 * Cuts a book down to one block: the result is a copy of the book whose only section is a copy of
 * the one that held the block. The search covers volumes and box-set books and accepts exactly one
 * match. A listening cue also gets a hidden copy of its playlist, which the cut would otherwise
 * leave behind.
 */
#include "src/export/proof/story_block_proof.hpp"

#include <type_traits>
#include <variant>
#include <vector>

#include "src/export/playlist/playlist_references.hpp"

namespace sorvel::exporting {

namespace {

// The return type is spelled out because the lambda would otherwise return a copy of the id, and
// the function a reference to a temporary.
const std::string& node_id_of(const model::ContentNode& node) {
  return std::visit([](const auto& block) -> const std::string& { return block.id; },
                    static_cast<const model::ContentNodeVariant&>(node));
}

// One section copy per block with the identifier, each holding that block alone.
void collect_block_copies(const std::vector<model::Section>& sections, const std::string& node_id,
                          std::vector<model::Section>& matches) {
  for (const auto& section : sections) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          // Volumes are searched through their own sections, at any depth; parts are passed over.
          if constexpr (std::is_same_v<S, model::Volume>) {
            collect_block_copies(s.sections, node_id, matches);
          } else if constexpr (!std::is_same_v<S, model::Part>) {
            for (const auto& node : s.nodes) {
              if (node_id_of(node) != node_id) continue;
              // The section is copied whole before its blocks are replaced, so its other settings
              // come along.
              S copy = s;
              copy.nodes = {node};
              // The list was made for the full chapter, whose other blocks the copy no longer
              // holds.
              if constexpr (std::is_same_v<S, model::Chapter>) copy.chapter_page_node_ids.reset();
              matches.emplace_back(std::move(copy));
            }
          }
        },
        static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock, model::Part,
                                       model::Volume>&>(section));
  }
}

}  // namespace

Result<model::Book> isolate_story_block(const model::Book& book, const std::string& node_id) {
  std::vector<model::Section> matches;
  collect_block_copies(book.sections, node_id, matches);
  if (book.box_set_books) {
    for (const auto& inner : *book.box_set_books) collect_block_copies(inner.sections, node_id, matches);
  }
  if (matches.empty()) return make_error("The selected block was not found in the saved manuscript.");
  // An id used twice is an error even within one section, as each occurrence adds a copy.
  if (matches.size() > 1) return make_error("The selected block ID is ambiguous.");

  model::Section section = std::move(matches.front());
  std::visit(
      [&](auto& s) {
        using S = std::decay_t<decltype(s)>;
        // No volume or part is ever collected, but the visitor must compile for them too.
        if constexpr (!std::is_same_v<S, model::Volume> && !std::is_same_v<S, model::Part>) {
          // front() is valid because each collected copy holds exactly one block.
          auto* cue = std::get_if<model::ListeningCueBlock>(&static_cast<model::ContentNodeVariant&>(s.nodes.front()));
          if (!cue) return;
          // The playlist as every exporter finds it: the first one by id, box-set books after the book.
          if (const auto* playlist = find_playlist_block(book, cue->playlist_id)) {
            model::PlaylistBlock hidden = *playlist;
            hidden.print.visible = false;
            hidden.ebook.visible = false;
            // Adding a block may move the others in memory, so cue must not be used after this.
            s.nodes.emplace_back(std::move(hidden));
          }
        }
      },
      static_cast<std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock, model::Part,
                               model::Volume>&>(section));
  model::Book proof = book;
  proof.sections = {std::move(section)};
  // Without this the box set's books would stay in the proof with all their sections. A block
  // found in one of them now stands directly in the outer book, under that book's settings.
  proof.box_set_books.reset();
  return proof;
}

}  // namespace sorvel::exporting
