// The pictures a book names for print alone (artwork layers, back cover, spine, sprayed edges),
// which an ebook leaves out.
#pragma once

#include <set>
#include <string>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// The ids, in byte order, of the print-only candidates that nothing else in the book names.
std::set<std::string> print_only_asset_ids(const model::Book& book);

}  // namespace sorvel::exporting
