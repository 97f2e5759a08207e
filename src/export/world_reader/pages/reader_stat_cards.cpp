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

// A missing version counts as a mismatch, so callers can pass the result of a lookup directly.
bool is_version_one(const json::Value* version) {
  return version && version->is_integer() && version->as_int() == 1;
}

// Fails on a missing or non-string member as well as on an unknown word. The card's class names
// rely on this, because they read the members later without further checks.
bool is_word_of(const json::Value& design, const char* key, std::initializer_list<std::string_view> allowed) {
  const json::Value* member = design.find(key);
  if (!member || !member->is_string()) return false;
  for (auto a : allowed)
    if (member->as_string() == a) return true;
  return false;
}

// A trimmed text that reads as a finite decimal number: sign, digits with an optional point and
// fraction (not the point alone), an optional exponent.
bool finite_decimal(std::string_view text) {
  // Trimming changes only the local view; callers that go on to use the text keep its outer
  // spaces.
  text = model::utf::trim(text);
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and a lone
  // sign fail.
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
    // An exponent mark needs at least one digit after it: "1e3" passes, "1e" and "1e+" do not.
    if (exponent == 0) return false;
  }
  // Anything left over rejects the text, as in "12 kg" or "1,000".
  if (i != text.size()) return false;
  // The shape has been checked first because strtod alone would also accept forms such as "inf",
  // "nan" and hexadecimal. What remains to catch is overflow: "1e999" has the right shape but
  // becomes infinite. The copy supplies the terminating null that a view does not guarantee.
  return std::isfinite(std::strtod(std::string(text).c_str(), nullptr));
}

}  // namespace

std::string stat_card_row(std::string_view label, std::string_view value) {
  return "<div><dt>" + html_escape(label) + "</dt><dd>" + html_escape(value) + "</dd></div>";
}

// Accepts a design as a whole or not at all: one unknown word in palette, frame or finish rejects
// the other two as well. The result is the pointer passed in, so it lives only as long as the JSON
// value that holds it.
const json::Value* valid_card_design(const json::Value* value) {
  if (!value || !value->is_object() || !is_version_one(value->find("version"))) return nullptr;
  const bool valid = is_word_of(*value, "palette", {"verdant", "obsidian", "frost", "ember"}) &&
                     is_word_of(*value, "frame", {"gilded", "silver", "ink"}) &&
                     is_word_of(*value, "finish", {"matte", "shimmer"});
  return valid ? value : nullptr;
}

// Picks the label and value pairs for a card in the order of the resolved statistics. Each filter
// drops a single row; an entry with no usable values simply gives an empty list.
std::vector<std::pair<std::string, std::string>> entry_stat_card_rows(const ReaderRenderContext& context,
                                                                      const model::WorldEntity& entry) {
  // The table is borrowed from the world, and null stands for a world without one.
  const json::Value* table = context.world.world_building && context.world.world_building->entry_table
                                 ? &*context.world.world_building->entry_table
                                 : nullptr;
  std::vector<std::pair<std::string, std::string>> statistics;
  // With no card selection, or when the chosen columns cannot be resolved, the statistics stay
  // empty and so do the rows.
  if (context.selection.cards) {
    auto resolved = domain::resolve_card_statistics(context.selection.cards->column_ids, table);
    if (resolved) statistics = std::move(*resolved);
  }
  // Archived fields are read from the first template of the entry's kind only; the loop stops
  // there, so a later template of the same kind has no effect.
  std::set<std::string> archived;
  for (const auto& t : context.world.property_templates) {
    if (t.kind != entry.kind) continue;
    for (const auto& p : t.fields)
      if (p.archived) archived.insert(p.id);
    break;
  }
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [id, label] : statistics) {
    if (archived.contains(id)) continue;
    // A fact placed after the horizon is left out. With the horizon at 5, a fact at 5 stays and
    // one at 6 goes. A fact without a position always passes this test.
    auto position = entry.fact_positions.find(id);
    if (context.selection.horizon && position != entry.fact_positions.end() &&
        position->second > *context.selection.horizon)
      continue;
    // A missing field and a value that is not a finite number are both skipped, so the card never
    // shows an empty or textual statistic.
    auto value = entry.fields.find(id);
    if (value == entry.fields.end() || !finite_decimal(value->second)) continue;
    rows.emplace_back(label, value->second);
  }
  return rows;
}

// Chooses a design, then assembles the card in one string. The entry's own design comes first,
// then the table's shared one, then the built-in words.
std::string render_entry_stat_card(const json::Value* table, std::string_view entry_id,
                                   std::string_view entry_name, std::string_view kind_text,
                                   std::string_view portrait,
                                   const std::vector<std::pair<std::string, std::string>>& rows) {
  const json::Value* design = nullptr;
  if (table && table->is_object()) {
    if (const json::Value* designs = table->find("cardDesigns"); designs && designs->is_array()) {
      for (const json::Value& record : designs->as_array()) {
        // Records of another version are passed over before their other members are read.
        if (!record.is_object() || !is_version_one(record.find("version"))) continue;
        const json::Value* id = record.find("entryId");
        if (!id || !id->is_string() || id->as_string() != entry_id) continue;
        // An archived record is skipped and the search goes on, so a later live record for the
        // same entry can still be used. Only a boolean true counts as archived.
        if (const json::Value* gone = record.find("archived"); gone && gone->is_bool() && gone->as_bool())
          continue;
        // The first live record for the entry ends the search even if its design is invalid. In
        // that case the pointer is null and the shared design below is tried, not a later record.
        design = valid_card_design(record.find("design"));
        break;
      }
    }
    if (!design) design = valid_card_design(table->find("cardDesign"));
  }
  // Looks up a member without checking it, which holds only because the pointer is either null or
  // came from the design check. Without a design all three words take their fallbacks together.
  const auto word = [&](const char* key, const char* fallback) {
    return design ? design->find(key)->as_string() : std::string(fallback);
  };
  std::string stats;
  // The numeric test is repeated because the rows come in as a parameter and need not have been
  // built by the function above.
  for (const auto& [label, value] : rows)
    if (finite_decimal(value)) stats += stat_card_row(label, value);
  const std::string name = html_escape(entry_name);
  // The portrait goes in unescaped, so it must already be finished markup. The design words need
  // no escaping, as they come from the fixed lists or the fallbacks, while the name, the kind and
  // the statistics are escaped.
  return "<section class=\"world-stat-card card-palette-" + word("palette", "verdant") + " card-frame-" +
         word("frame", "gilded") + " card-finish-" + word("finish", "matte") +
         "\" tabindex=\"0\" aria-label=\"" + name + "\"><div class=\"entry-card-portrait\">" +
         std::string(portrait) + "<span class=\"entry-card-category\">" + html_escape(kind_text) +
         "</span><strong class=\"entry-card-name\">" + name +
         "</strong></div><div class=\"entry-card-details\"><dl class=\"entry-card-stats\">" + stats +
         "</dl></div></section>";
}

}  // namespace sorvel::exporting::world_reader
