/*
 * Walks the list of sections to tell what is printed and where the body starts. Each walk asks
 * section_in_print before anything else, so a volume left out of print is never entered. Counting
 * chapters and looking for a contents page descend into volumes; the search for the body stays at
 * the top level, because its result is an index into the list it was given.
 */
#include "src/export/print/sections/print_outline.hpp"

#include <variant>

#include "src/export/common/sections/sections.hpp"

namespace sorvel::print {

namespace {

// Front-matter pages that are shown rather than read: the contents come after them.
bool display_role(const std::string& role) {
  for (const char* r : {"map", "blurb", "other", "epigraph", "copyright", "half_title", "title_page",
                        "dedication", "full_page_image"})
    if (role == r) return true;
  return false;
}

}  // namespace

bool section_in_print(const model::Section& section) {
  return exporting::section_included_for_target(section, "print");
}

std::size_t count_sections_for_print(const std::vector<model::Section>& sections) {
  std::size_t chapters = 0;
  for (const auto& section : sections) {
    if (!section_in_print(section)) continue;
    if (const auto* volume = std::get_if<model::Volume>(&section))
      chapters += count_sections_for_print(volume->sections);
    else if (std::holds_alternative<model::Chapter>(section))
      ++chapters;
  }
  return chapters;
}

bool print_has_contents_page(const std::vector<model::Section>& sections) {
  for (const auto& section : sections) {
    if (!section_in_print(section)) continue;
    if (const auto* volume = std::get_if<model::Volume>(&section)) {
      // Only a hit ends the search; after a volume without one the loop goes on to the sections
      // behind it.
      if (print_has_contents_page(volume->sections)) return true;
    } else if (const auto* front = std::get_if<model::FrontMatterBlock>(&section); front && front->role == "toc") {
      return true;
    }
  }
  return false;
}

std::pair<bool, std::size_t> first_print_body_section(const std::vector<model::Section>& sections) {
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!section_in_print(sections[i])) continue;
    const auto* front = std::get_if<model::FrontMatterBlock>(&sections[i]);
    if (!front || !display_role(front->role)) return {true, i};
  }
  return {false, sections.size()};
}

}  // namespace sorvel::print
