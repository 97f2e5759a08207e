// The stat card of an entry: its portrait, kind, name and the chosen numeric statistics, in a
// design of fixed classes taken from the World's entry table.
#include <cmath>
#include <cstdlib>

#include "model/story/utf.hpp"
#include "src/domain/story_blocks/card_statistics.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_seams.hpp"

namespace sorvel::exporting::world_reader {
namespace {

struct CardDesign {
  std::string palette = "verdant", frame = "gilded", finish = "matte";
};

std::optional<CardDesign> valid_card_design(const json::Value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const json::Value* version = value->find("version");
  if (!version || !version->is_integer() || version->as_int() != 1) return std::nullopt;
  auto word = [&](const char* key,
                  std::initializer_list<std::string_view> allowed) -> std::optional<std::string> {
    const json::Value* member = value->find(key);
    if (!member || !member->is_string()) return std::nullopt;
    for (auto a : allowed)
      if (member->as_string() == a) return member->as_string();
    return std::nullopt;
  };
  auto palette = word("palette", {"verdant", "obsidian", "frost", "ember"});
  auto frame = word("frame", {"gilded", "silver", "ink"});
  auto finish = word("finish", {"matte", "shimmer"});
  if (!palette || !frame || !finish) return std::nullopt;
  return CardDesign{*palette, *frame, *finish};
}

// A trimmed text that reads as a finite decimal number: sign, digits with an optional point and
// fraction (not the point alone), an optional exponent.
bool finite_decimal(std::string_view text) {
  text = model::utf::trim(text);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  return std::isfinite(std::strtod(std::string(text).c_str(), nullptr));
}

}  // namespace

std::string stat_card_row(std::string_view label, std::string_view value) {
  return "<div><dt>" + html_escape(label) + "</dt><dd>" + html_escape(value) + "</dd></div>";
}

std::string render_entry_stat_card(ReaderRenderContext& context, const model::WorldEntity& entry) {
  const json::Value* table = context.world.world_building && context.world.world_building->entry_table
                                 ? &*context.world.world_building->entry_table
                                 : nullptr;
  std::vector<std::pair<std::string, std::string>> statistics;
  if (context.selection.cards) {
    auto resolved = domain::resolve_card_statistics(context.selection.cards->column_ids, table);
    if (resolved) statistics = std::move(*resolved);
  }
  std::set<std::string> archived;
  for (const auto& t : context.world.property_templates) {
    if (t.kind != entry.kind) continue;
    for (const auto& p : t.fields)
      if (p.archived) archived.insert(p.id);
    break;
  }
  std::string rows;
  for (const auto& [id, label] : statistics) {
    if (archived.contains(id)) continue;
    auto position = entry.fact_positions.find(id);
    if (context.selection.horizon && position != entry.fact_positions.end() &&
        position->second > *context.selection.horizon)
      continue;
    auto value = entry.fields.find(id);
    if (value == entry.fields.end() || !finite_decimal(value->second)) continue;
    rows += stat_card_row(label, value->second);
  }
  std::optional<CardDesign> design;
  if (table && table->is_object()) {
    if (const json::Value* designs = table->find("cardDesigns"); designs && designs->is_array()) {
      for (const json::Value& record : designs->as_array()) {
        if (!record.is_object()) continue;
        const json::Value* version = record.find("version");
        const json::Value* entry_id = record.find("entryId");
        const json::Value* gone = record.find("archived");
        if (!version || !version->is_integer() || version->as_int() != 1) continue;
        if (!entry_id || !entry_id->is_string() || entry_id->as_string() != entry.id) continue;
        if (gone && gone->is_bool() && gone->as_bool()) continue;
        design = valid_card_design(record.find("design"));
        break;
      }
    }
    if (!design) design = valid_card_design(table->find("cardDesign"));
  }
  if (!design) design = CardDesign{};
  const std::string portrait =
      entry.image.empty() ? std::string() : render_reader_image(context, entry.image, "");
  const std::string name = html_escape(entry.name);
  return "<section class=\"world-stat-card card-palette-" + design->palette + " card-frame-" + design->frame +
         " card-finish-" + design->finish + "\" tabindex=\"0\" aria-label=\"" + name +
         "\"><div class=\"entry-card-portrait\">" + portrait + "<span class=\"entry-card-category\">" +
         html_escape(label_or_key(context.labels.kinds, entry.kind)) +
         "</span><strong class=\"entry-card-name\">" + name +
         "</strong></div><div class=\"entry-card-details\"><dl class=\"entry-card-stats\">" + rows +
         "</dl></div></section>";
}

}  // namespace sorvel::exporting::world_reader
