// One composition of the book as the PDF export composes it, and the same with a check's
// recorder in this thread's slot.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::commands {

// What the checks learn from a composition: the printed page count and the print settings it was
// set with.
struct ComposedPrintBook {
  std::uint32_t page_count = 0;
  model::PageSettings page_settings;
  bool bleed = false;
};

// The book's print PDF composed on this thread exactly as the PDF export composes it (with its
// extra pass when page references must be resolved); the PDF itself is dropped. The composition's
// error text unchanged when it fails.
Result<ComposedPrintBook> compose_print_book(const model::Book& book, const std::string& project);

// `install` puts the recorder in the slot and `take` empties it again, whether the composition
// succeeds or not; answers the composition and what was taken.
template <class Install, class Take>
auto compose_recording(const model::Book& book, const std::string& project, Install install, Take take) {
  install();
  auto run = compose_print_book(book, project);
  auto collector = take();
  return std::make_pair(std::move(run), std::move(collector));
}

}  // namespace sorvel::commands
