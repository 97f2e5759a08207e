/*
 * Builds the reader's landing part, contents list and articles as one HTML string, and the
 * definition list of an entry's facts. render_reader_articles walks context.included.entry_ids
 * twice, first for the links and then for the articles, so both have the same order. The functions
 * share one ReaderRenderContext, which holds the current page, the lazily built relation index and
 * the record of facts left out. Rendering therefore changes the context, and context.page must be
 * set before the content of a page is rendered.
 */
#include "src/export/world_reader/pages/reader_articles.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/export/world_reader/pages/reader_sections.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"
#include "src/export/world_reader/reader_pictures.hpp"
#include "src/export/world_reader/reader_seams.hpp"

namespace sorvel::exporting::world_reader {
namespace {

// The entry table is loose JSON, so its shape is tested step by step: a missing or misshapen table
// has no columns, and a column without a string id is passed over.
bool is_table_column(const model::World& world, const std::string& key) {
  if (!world.world_building || !world.world_building->entry_table) return false;
  const json::Value& table = *world.world_building->entry_table;
  if (!table.is_object()) return false;
  const json::Value* columns = table.find("columns");
  if (!columns || !columns->is_array()) return false;
  for (const json::Value& column : columns->as_array()) {
    if (!column.is_object()) continue;
    const json::Value* id = column.find("id");
    if (id && id->is_string() && id->as_string() == key) return true;
  }
  return false;
}

// The set of entry and key pairs keeps the count honest when an entry's facts are rendered more
// than once: a repeat changes nothing.
void exclude_fact(ReaderRenderContext& context, const model::WorldEntity& entry, const std::string& key) {
  if (context.excluded_fact_keys.insert({entry.id, key}).second) ++context.excluded_facts;
}

std::string related_entries(ReaderRenderContext& context, const model::WorldEntity& entry) {
  // The first call indexes the relations by both ends, so later articles need not scan the whole
  // list. A relation from an entry to itself is added once, or it would be listed twice. The index
  // holds positions, so world.relations must not change while the context is in use.
  if (!context.relations_indexed) {
    const auto& relations = context.world.relations;
    for (std::size_t i = 0; i < relations.size(); ++i) {
      context.relations_by_entry[relations[i].from].push_back(i);
      if (relations[i].to != relations[i].from) context.relations_by_entry[relations[i].to].push_back(i);
    }
    context.relations_indexed = true;
  }
  std::string items;
  auto indexed = context.relations_by_entry.find(entry.id);
  if (indexed == context.relations_by_entry.end()) return items;
  for (std::size_t index : indexed->second) {
    const auto& relation = context.world.relations[index];
    std::string other, shown;
    if (relation.from == entry.id) {
      other = relation.to;
      shown = relation.kind;
    } else if (relation.to == entry.id) {
      // Seen from the far end, a relation is named by its inverse kind, or by its own kind when it
      // has no inverse. For a relation from A to B, A's article shows the kind itself and B's the
      // inverse.
      other = relation.from;
      auto inverse = model::inverse_relation_kind(relation.kind);
      shown = inverse ? std::string(*inverse) : relation.kind;
    } else {
      continue;
    }
    // Relations to entries outside this reader are dropped here, so their ids are not passed on to
    // render_entry_link.
    if (!context.entries.contains(other)) continue;
    std::string words;
    if (relation.kind == "custom")
      words = relation.label ? *relation.label : shown;
    else
      words = label_or_key(context.labels.relations, shown);
    items += "<li>" + html_escape(words) + " " + render_entry_link(context, other) + "</li>";
  }
  return items;
}

std::string render_article(ReaderRenderContext& context, const std::string& id) {
  // Throws if id has no record in context.entries, so the ids in included.entry_ids must all be
  // there.
  const IncludedEntry& included = context.entries.at(id);
  const model::WorldEntity& entry = *included.entry;
  context.page = entry.id;
  std::string out = "<article id=\"" + included.anchor + "\" tabindex=\"-1\"><header><p>" +
                    html_escape(label_or_key(context.labels.kinds, entry.kind)) + "</p><h1>" +
                    html_escape(entry.name) + "</h1>";
  // With cards selected, the entry's picture moves from the header to the stat card as its
  // portrait, so it is not drawn in both places.
  const bool cards = context.selection.cards.has_value();
  if (!cards && !entry.image.empty()) out += render_reader_image(context, entry.image, "");
  out += render_reader_text(context, entry.summary);
  out += "</header>";
  if (cards) {
    const auto& building = context.world.world_building;
    const json::Value* table = building && building->entry_table ? &*building->entry_table : nullptr;
    const std::string portrait =
        entry.image.empty() ? std::string() : render_reader_image(context, entry.image, "");
    out += render_entry_stat_card(table, entry.id, entry.name, label_or_key(context.labels.kinds, entry.kind),
                                  portrait, entry_stat_card_rows(context, entry));
  }
  // The items are escaped but the prefix is not, so it must be fixed text. Tags "sea" and "north"
  // become "#sea" and "#north" with a middle dot between them.
  auto joined = [](const std::vector<std::string>& items, std::string_view prefix) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) text += " \xC2\xB7 ";
      text += std::string(prefix) + html_escape(items[i]);
    }
    return text;
  };
  if (!entry.aliases.empty()) out += "<p>" + joined(entry.aliases, "") + "</p>";
  if (!entry.tags.empty()) out += "<p>" + joined(entry.tags, "#") + "</p>";
  if (!entry.parent_id.empty()) out += "<p>" + render_entry_link(context, entry.parent_id) + "</p>";
  out += render_reader_page_blocks(context, &entry);
  out += render_entry_media_section(context, entry);
  out += render_reader_model_figure(context, entry);
  const std::string related = related_entries(context, entry);
  if (!related.empty())
    out += "<section><h2>" + html_escape(context.labels.related) + "</h2><ul>" + related + "</ul></section>";
  out += "<p><a href=\"#contents\">" + html_escape(context.labels.back_to_contents) + "</a></p></article>";
  return out;
}

}  // namespace

std::string render_entry_facts(ReaderRenderContext& context, const model::WorldEntity& entry) {
  const model::WorldPropertyTemplate* kind_template = nullptr;
  for (const auto& candidate : context.world.property_templates) {
    if (candidate.kind == entry.kind) {
      kind_template = &candidate;
      break;
    }
  }
  std::string rows;
  for (const auto& [key, value] : entry.fields) {
    // Blank values are skipped before the other tests, so they are neither counted as left out nor
    // reported as unclassified.
    if (model::utf::is_blank(value)) continue;
    const model::WorldProperty* property = nullptr;
    if (kind_template) {
      for (const auto& candidate : kind_template->fields) {
        if (candidate.id == key) {
          property = &candidate;
          break;
        }
      }
    }
    if (property && property->archived) {
      exclude_fact(context, entry, key);
      continue;
    }
    // A fact at the horizon itself is still shown: with a horizon of 12, position 12 stays and 13
    // is left out. A fact without a position passes.
    if (context.selection.horizon) {
      auto position = entry.fact_positions.find(key);
      if (position != entry.fact_positions.end() && position->second > *context.selection.horizon) {
        exclude_fact(context, entry, key);
        continue;
      }
    }
    // A table column never becomes a row here. If the selected cards include the column it is left
    // to the stat card; otherwise it counts as left out.
    if (is_table_column(context.world, key)) {
      const auto& cards = context.selection.cards;
      const bool on_card = cards && std::find(cards->column_ids.begin(), cards->column_ids.end(), key) !=
                                        cards->column_ids.end();
      if (!on_card) exclude_fact(context, entry, key);
      continue;
    }
    std::string term, shown;
    if (property) {
      term = property->label;
      shown = property->type == model::WorldPropertyType::entity ? render_entry_link(context, value)
                                                                 : render_reader_text(context, value);
    } else {
      auto for_kind = context.labels.prompts.find(entry.kind);
      const std::string* prompt = nullptr;
      if (for_kind != context.labels.prompts.end()) {
        auto found = for_kind->second.find(key);
        if (found != for_kind->second.end()) prompt = &found->second;
      }
      // With neither a template property nor a prompt there is no term to show, so the fact is
      // reported as an issue and omitted, without adding to excluded_facts.
      if (!prompt) {
        context.push_issue("unclassifiedFact", key, true);
        continue;
      }
      term = *prompt;
      shown = render_reader_text(context, value);
    }
    rows += "<div><dt>" + html_escape(term) + "</dt><dd>" + shown + "</dd></div>";
  }
  return rows.empty() ? std::string() : "<dl>" + rows + "</dl>";
}

// The text closes a header element that it does not open, so the caller must have opened one
// before adding this string.
std::string render_reader_articles(ReaderRenderContext& context) {
  context.page = "landing";
  std::string out;
  if (!context.world.cover_image.empty()) out += render_reader_image(context, context.world.cover_image, "");
  out += render_reader_page_blocks(context, nullptr);
  out += "<nav aria-label=\"" + html_escape(context.labels.contents) + "\"><ul>";
  for (const auto& id : context.included.entry_ids) out += "<li>" + render_entry_link(context, id) + "</li>";
  out += "</ul></nav></header><main id=\"content\" tabindex=\"-1\">";
  for (const auto& id : context.included.entry_ids) out += render_article(context, id);
  out += "</main>";
  return out;
}

}  // namespace sorvel::exporting::world_reader
