// A book of one chapter, the smallest book an exporter or an importer takes.
#pragma once

#include <utility>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::test_support {

// A book whose one chapter, "One", holds `nodes`, with these image records.
inline model::Book one_chapter_book(std::vector<model::ContentNode> nodes, std::vector<model::ImageAsset> assets = {}) {
  model::Chapter chapter;
  chapter.id = "c1";
  chapter.title = "One";
  chapter.nodes = std::move(nodes);
  model::Book book;
  book.sections = {chapter};
  book.assets = std::move(assets);
  return book;
}

}  // namespace sorvel::test_support
