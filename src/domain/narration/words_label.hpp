// The label a reader hears for a front- or back-matter section without a title of its own: its
// role's words, each capitalised ("half_title" becomes "Half Title").
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// Splits at every "_" (empty pieces count), upper-cases the first character of each piece by
// its full Unicode mapping ("ß" becomes "SS"), leaves the rest as it is, and joins with " ".
std::string words_label(std::string_view identifier);

}  // namespace sorvel::domain
