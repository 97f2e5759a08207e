// The book as one composition pass sets it: a copy with the branch marks and pro styles, the
// text frames read into their chapters, the apparatus rendered with its bibliography and index
// appended, the endnotes gathered and the notes numbered. Each pass makes its own, since the
// index locators are the page labels of the pass before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"

namespace sorvel::print {

struct PrintWorkingCopy {
  std::optional<model::Book> book;  // none: the book is composed as it is
  bool apparatus_applied = false;   // the apparatus gave the copy citations, a bibliography or an index
};

// Under the storage lock (the project's apparatus is read). Each step works on the newest copy;
// the error of the branch marks, the styles or the text frames is answered as it is.
Result<PrintWorkingCopy> prepare_print_working_copy(const model::Book& book,
                                                    const std::filesystem::path& project_folder,
                                                    const domain::apparatus::IndexMarkPageMaps& index_page_maps);

}  // namespace sorvel::print
