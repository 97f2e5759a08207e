// One placed item of a typeset writing page, as the page's answer lists it under "items":
// {"id":…,"x":…,"y":…,"width":…,"height":…}, compact, numbers in their shortest form that reads
// back the same (a whole number with ".0"), a number that is not finite as null.
#pragma once

#include <string>
#include <vector>

namespace sorvel::commands {

struct WritingPageItem {
  std::string id;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

void write_writing_page_item_json(const WritingPageItem& item, std::string& out);
// The page's "items": a JSON array of the items in their order.
void write_writing_page_items_json(const std::vector<WritingPageItem>& items, std::string& out);

}  // namespace sorvel::commands
