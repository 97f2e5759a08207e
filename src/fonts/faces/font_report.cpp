/*
 * Flattens a slot table into a list with one entry per filled role: `font_report` walks the roles
 * in a fixed order and `add` completes each entry from its set. A set shared by several roles is
 * reported once for each.
 */
#include "src/fonts/faces/font_report.hpp"

namespace sorvel::fonts {

namespace {

void add(std::vector<LoadedFamily>& report, const FontSetPtr& set, LoadedFamily entry) {
  // Skipping sets without a regular face keeps the promise of `LoadedFamily` that this face is
  // there.
  if (!set || !set->regular) return;
  entry.family = set->family;
  entry.bold = set->bold != nullptr;
  entry.italic = set->italic != nullptr;
  entry.bold_italic = set->bold_italic != nullptr;
  report.push_back(std::move(entry));
}

}  // namespace

std::vector<LoadedFamily> font_report(const FontTable& table) {
  std::vector<LoadedFamily> report;
  const auto role = [](SlotKind kind) {
    LoadedFamily entry;
    entry.kind = kind;
    return entry;
  };
  add(report, table.body, role(SlotKind::Body));
  add(report, table.heading, role(SlotKind::Heading));
  add(report, table.chapter_title, role(SlotKind::ChapterTitle));
  add(report, table.chapter_number, role(SlotKind::ChapterNumber));
  add(report, table.page_furniture, role(SlotKind::PageFurniture));
  for (std::uint8_t level = 1; level <= 3; ++level) {
    LoadedFamily entry = role(SlotKind::HeadingLevel);
    entry.level = level;
    // Levels 1 to 3 sit at indices 0 to 2.
    add(report, table.heading_levels[level - 1], entry);
  }
  add(report, table.built_in_serif, role(SlotKind::BuiltInSerif));
  add(report, table.built_in_sans, role(SlotKind::BuiltInSans));
  add(report, table.handwriting, role(SlotKind::Handwriting));
  add(report, table.monospace, role(SlotKind::Monospace));
  LoadedFamily drop = role(SlotKind::Custom);
  // The flag alone tells this entry from an author-chosen family, since its kind is also Custom
  // and its key stays 0.
  drop.drop_cap = true;
  add(report, table.drop_cap, drop);
  for (const auto& [key, set] : table.custom) {
    LoadedFamily entry = role(SlotKind::Custom);
    entry.custom_key = key;
    add(report, set, entry);
  }
  return report;
}

}  // namespace sorvel::fonts
