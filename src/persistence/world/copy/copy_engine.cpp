/*
 * Plans the copying of chosen entries from one World into another under new ids.
 * copy_entries_independently works on a duplicate of the destination: it fixes the new entry ids
 * first, then builds property fields, entries, notes, relations and lore accounts in that order,
 * and checks the joined World before it returns a plan. A CopyContext passes through these steps
 * and gathers the references that leave the selection and the images to be copied. Ids come from
 * copy_identity, which hashes its input, so the same request gives the same ids again. Image files
 * are not copied here; the plan lists their old and new names.
 */
#include "src/persistence/world/copy/copy_engine.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "json/text.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/world/world_document.hpp"
#include "src/domain/world/operations/entry_labels.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/world/entry_changes/world_wiki_references.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"

namespace sorvel::persistence {
namespace {

// text_of returns a reference, so its fallback has to outlive the call.
const std::string kEmpty;

// A missing member and one that is not a string both read as empty. The result points into the
// value, so a caller that goes on to change that member must take a copy first.
const std::string& text_of(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  return member && member->is_string() ? member->as_string() : kEmpty;
}

const json::Array& array_of(const json::Value& value, std::string_view key) {
  static const json::Array none;
  const json::Value* member = value.find(key);
  return member && member->is_array() ? member->as_array() : none;
}

// What one run carries between its steps.
struct CopyContext {
  // These three are borrowed from the caller and must outlive the context. The destination here is
  // the unchanged one, not the result being built, so a mapped choice can name just an entry that
  // was there before the copy.
  const IndependentCopyRequest& request;
  const json::Value& source;
  const json::Value& destination;
  // Source entry id to copy id. It is filled for the whole selection before any text is rewritten,
  // so an entry can refer to one that is copied after it.
  std::map<std::string, std::string> entry_map;
  // Keyed by source entry id, or by a made-up key for references that can only be detached. A
  // reference met many times therefore gives one record, and the plan lists the records in key
  // order.
  std::map<std::string, model::CopyReference> external;
  // Source image name to the name of its copy; an image used in several places appears once.
  std::map<std::string, std::string> assets;

  // The copy of a selected entry; none for an entry left behind.
  const std::string* copy_of(const std::string& id) const {
    const auto found = entry_map.find(id);
    return found == entry_map.end() ? nullptr : &found->second;
  }

  // The entry's name in the source World, or its id when it has none.
  std::string source_entry_display_name(const std::string& id) const {
    return domain::entity_name_or_id(source, id);
  }

  const json::Value* source_entry(std::string_view id) const {
    for (const json::Value& entry : array_of(source, "entities"))
      if (text_of(entry, "id") == id) return &entry;
    return nullptr;
  }

  // The copy, the chosen destination entry, or none (detached), recording every reference that
  // leaves the selection so that the review can ask the author about it.
  Result<std::optional<std::string>> map_copied_reference(const std::string& id) {
    // An empty id is no reference at all, so it comes back detached and leaves no record for the
    // review.
    if (id.empty()) return std::optional<std::string>{};
    // Membership of the selection wins: a choice the request holds for a selected entry is not
    // looked at.
    if (auto copied = entry_map.find(id); copied != entry_map.end()) return std::optional(copied->second);
    std::optional<std::string> choice;
    // A key that is absent or holds null is still undecided, an empty string means detach, and
    // other text is the id of a destination entry.
    if (auto chosen = request.references.find(id); chosen != request.references.end() && chosen->second) {
      choice = *chosen->second;
      if (!choice->empty()) {
        int found = 0;
        for (const json::Value& entry : array_of(destination, "entities"))
          if (text_of(entry, "id") == *choice) ++found;
        // The id must occur exactly once among the destination's entries; with none or two the
        // reference would have no clear target.
        if (found != 1) return make_error("A mapped destination entry is missing or ambiguous.");
      }
    }
    // An undecided reference is recorded without a choice and then treated as detached, so the run
    // goes on and one plan can show all open questions. Undecided and detached give the same
    // return value; only this record tells them apart.
    external[id] = model::CopyReference{id, source_entry_display_name(id), choice, false};
    if (choice && !choice->empty()) return choice;
    return std::optional<std::string>{};
  }

  Result<void> record_detach_only_reference(const std::string& key, const std::string& label) {
    std::optional<std::string> choice;
    if (auto chosen = request.references.find(key); chosen != request.references.end() && chosen->second) {
      // The empty string is the one decision accepted here. An undecided key passes too and is
      // recorded without a choice, which later puts it among the unresolved ones.
      if (!chosen->second->empty())
        return make_error(
            "This manuscript or map reference must be explicitly detached; its source cannot be mapped to "
            "an entry.");
      choice = std::string();
    }
    external[key] = model::CopyReference{key, label, choice, true};
    return {};
  }

  // Gives the image its new name and notes the pair in assets. The name depends on the operation
  // and the old name alone, so a second use of the same picture gets the same copy. An empty name
  // stays empty and is not noted.
  Result<std::string> copy_owned_image(const std::string& name) {
    if (name.empty()) return std::string();
    if (!is_safe_asset_name(name))
      return make_error(
          "An owned image has an unsupported path. Keep it in the World's image folder before copying.");
    const std::size_t dot = name.rfind('.');
    // "portrait.png" keeps "png". A name without a dot, or with its only dot in front as in
    // ".cover", gets "bin".
    const std::string extension = dot == std::string::npos || dot == 0 ? "bin" : name.substr(dot + 1);
    std::string copy = copy_identity(request.operation_id, "asset", name) + "." + extension;
    assets[name] = copy;
    return copy;
  }

  // Wiki references "[[ID|label]]" and "[[ID]]" follow the entry to its copy or chosen entry;
  // a detached one leaves its label (or the source entry's name) as plain text, its punctuation
  // escaped so that it cannot become Markdown. References are those the World's own scanner
  // finds, so code spans and fenced blocks stay as written.
  Result<std::string> rewrite_copied_text(const std::string& text) {
    // A failed scan ends the whole copy, since the references in the text could not then be
    // followed.
    auto found = find_wiki_references(text, false);
    if (!found) return std::move(found).take_error();
    struct Replacement {
      // Byte offsets into the text as it was scanned, with end just past the last byte.
      std::uint64_t start, end;
      std::string with;
    };
    std::vector<Replacement> replacements;
    for (const WikiReference& reference : *found) {
      auto mapped = map_copied_reference(reference.entry_id);
      if (!mapped) return std::move(mapped).take_error();
      if (*mapped) {
        // Only the id is exchanged, so the brackets and the label stay: "[[e1|Anna]]" becomes
        // "[[copy-...|Anna]]".
        replacements.push_back({reference.id_start, reference.id_end, **mapped});
        continue;
      }
      if (!reference.whole)
        return make_error(
            "A wrapped Wiki reference cannot be detached safely. Map it to a destination entry or copy its "
            "dependency.");
      const std::string label =
          reference.label.empty() ? source_entry_display_name(reference.entry_id) : reference.label;
      std::string escaped;
      for (char c : label) {
        const auto u = static_cast<unsigned char>(c);
        // The four ranges are the ASCII punctuation marks, so "*Anna*" becomes "\*Anna\*".
        // Letters, digits, spaces and bytes from 128 up pass through, which leaves UTF-8
        // characters whole.
        if ((u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126))
          escaped += '\\';
        escaped += c;
      }
      // Here the span of the full reference is replaced, brackets included, unlike the mapped case
      // above.
      replacements.push_back({reference.start, reference.end, std::move(escaped)});
    }
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const Replacement& a, const Replacement& b) { return a.start < b.start; });
    // With the list sorted by start, comparing neighbours is enough to find an overlap. Two edits
    // over the same bytes would spoil each other.
    for (std::size_t i = 0; i + 1 < replacements.size(); ++i)
      if (replacements[i].end > replacements[i + 1].start)
        return make_error("Overlapping Wiki references need repair before copying.");
    std::string out = text;
    // Works from the last edit to the first, because a replacement of another length shifts what
    // follows it but not the offsets before it.
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it)
      out.replace(it->start, it->end - it->start, it->with);
    // The image scan needs the finished text: spans taken before the references were replaced
    // would no longer fit.
    return copy_shown_images(out);
  }

  // Pictures the text shows from the World's image folder travel with it: each is listed for
  // copying and rebuilt inline under its copy's name. Pictures from elsewhere (a web address, a
  // path with a scheme) and all other text stay as written.
  Result<std::string> copy_shown_images(const std::string& text) {
    std::vector<ScannedImage> images = scan_markdown(text, false).images;
    std::stable_sort(images.begin(), images.end(),
                     [](const ScannedImage& a, const ScannedImage& b) { return a.span.start < b.span.start; });
    struct Rebuilt {
      SourceSpan span;
      std::string with;
    };
    std::vector<Rebuilt> rebuilt;
    for (const ScannedImage& image : images) {
      // After the sort an outer image comes before one nested in its span. The outer one is
      // rebuilt as a whole, so an edit inside it would clash.
      if (!rebuilt.empty() && image.span.start < rebuilt.back().span.end) continue;  // inside another
      // A colon marks a scheme, as in "https:", and a leading "//" an address without one. Such
      // pictures are not the World's own and get no entry in assets.
      if (image.destination.find(':') != std::string::npos || image.destination.starts_with("//")) continue;
      auto copy = copy_owned_image(image.destination);
      if (!copy) return std::move(copy).take_error();
      std::string description;
      for (char c : image.alt) {
        // A bare bracket in the description could end it early, so "a]b" is written "a\]b"; a
        // backslash is doubled so that it stays a plain character.
        if (c == '\\') description += "\\\\";
        else if (c == '[') description += "\\[";
        else if (c == ']') description += "\\]";
        else description += c;
      }
      std::string title;
      if (!image.title.empty()) {
        std::string quoted;
        for (char c : image.title) {
          // A quote would close the title and a backslash could escape the closing quote, so both
          // are written as character references.
          if (c == '"') quoted += "&quot;";
          else if (c == '\\') quoted += "&#92;";
          else quoted += c;
        }
        title = " \"" + quoted + "\"";
      }
      rebuilt.push_back({image.span, "![" + description + "](<" + *copy + ">" + title + ")"});
    }
    std::string out = text;
    // Back to front again, so that the earlier spans stay true.
    for (auto it = rebuilt.rbegin(); it != rebuilt.rend(); ++it)
      out.replace(it->span.start, it->span.end - it->span.start, it->with);
    return out;
  }
};

// Moves the items to the end of the named list. A missing or null list is created first, while
// another type is an error. With no items the World is left as it is and gains no empty list. The
// caller must pass an object.
Result<void> append_to(json::Value& world, std::string_view key, json::Array items) {
  if (items.empty()) return {};
  json::Object& root = world.as_object();
  json::Value* list = root.find(key);
  if (!list || list->is_null()) list = &root.insert_or_assign(std::string(key), json::Value(json::Array{}));
  if (!list->is_array()) return make_error("Invalid destination collection");
  for (json::Value& item : items) list->as_array().push_back(std::move(item));
  return {};
}

// Builds a new string, so the caller can store it over the member it was read from. A missing
// member counts as empty, and the result then begins with the two line feeds.
std::string with_paragraph(const json::Value& entry, std::string_view key, const std::string& addition) {
  return text_of(entry, key) + "\n\n" + addition;
}

// The lore accounts of the copied entries travel with them: each account gets an identity of the
// copy, its sources are re-pointed, and a source that cannot follow (outside the selection and
// not mapped, the account's own entry, or a repeat) stays in a history beside it, never over an
// earlier history.
Result<void> copy_lore_accounts(CopyContext& context, const std::set<std::string>& selection,
                                json::Value& result) {
  const json::Value* building = context.source.find("worldBuilding");
  const json::Value* accounts =
      building && building->is_object() ? building->find("accountsByEntry") : nullptr;
  if (!accounts || !accounts->is_object()) return {};
  // Collected apart from the result, keyed by the copy's id, so the result is not touched until
  // each source account has been read and mapped.
  std::map<std::string, json::Array> lists;
  for (const std::string& id : selection) {
    const json::Value* list = accounts->find(id);
    if (!list || !list->is_array()) continue;
    // Safe to look up with at(), because entry_map holds each id of the selection.
    const std::string& owner = context.entry_map.at(id);
    json::Array copied;
    for (const json::Value& account : list->as_array()) {
      if (!account.is_object()) return make_error("Invalid source lore account");
      // An `id` that is not text reads as the empty text, like every other text member.
      const std::string& key = text_of(account, "id");
      json::Value copy = account;
      // The entry id is part of the key, so accounts with the same id under two entries still get
      // different copies: "e1:a" and "e2:a" hash apart.
      copy.as_object().insert_or_assign(
          "id", json::Value(copy_identity(context.request.operation_id, "account", id + ":" + key)));
      json::Array sources, history;
      if (const json::Value* ids = account.find("sourceIds"); ids && ids->is_array()) {
        for (const json::Value& source : ids->as_array()) {
          if (!source.is_string()) return make_error("Invalid account source identity");
          auto mapped = context.map_copied_reference(source.as_string());
          if (!mapped) return std::move(mapped).take_error();
          // Two different sources may be mapped to the same destination entry. The first is then
          // kept as a source and the second goes to the history, as does one that would make the
          // entry its own source.
          const bool follows = *mapped && **mapped != owner &&
                               std::none_of(sources.begin(), sources.end(), [&](const json::Value& kept) {
                                 return kept.as_string() == **mapped;
                               });
          if (follows)
            sources.emplace_back(**mapped);
          else
            history.emplace_back(
                json::Object{{"id", source},
                             {"name", json::Value(context.source_entry_display_name(source.as_string()))}});
        }
      }
      copy.as_object().insert_or_assign("sourceIds", json::Value(std::move(sources)));
      if (!history.empty()) {
        // An account that already has a copiedSourceHistory keeps it, and the new one becomes
        // "copiedSourceHistory_", with one more underscore for each name in use.
        std::string name = "copiedSourceHistory";
        while (copy.as_object().contains(name)) name += '_';
        copy.as_object().insert_or_assign(name, json::Value(std::move(history)));
      }
      copied.push_back(std::move(copy));
    }
    lists.emplace(owner, std::move(copied));
  }
  // Without accounts to carry, the destination gains no worldBuilding member.
  if (lists.empty()) return {};
  json::Object& root = result.as_object();
  json::Value* destination = root.find("worldBuilding");
  // An absent member is created with version 1, while a null one becomes a plain empty object.
  if (!destination)
    destination =
        &root.insert_or_assign("worldBuilding", json::Value(json::Object{{"version", json::Value(1)}}));
  else if (destination->is_null())
    *destination = json::Value(json::Object{});
  if (!destination->is_object()) return make_error("Invalid destination world-building data");
  json::Value* by_entry = destination->as_object().find("accountsByEntry");
  if (!by_entry)
    by_entry = &destination->as_object().insert_or_assign("accountsByEntry", json::Value(json::Object{}));
  if (!by_entry->is_object()) return make_error("Invalid destination lore accounts");
  for (auto& [owner, list] : lists) {
    // The key is the new entry's id, so finding it here means this id already has accounts in the
    // destination. They are not overwritten.
    if (by_entry->as_object().contains(owner))
      return make_error("The independent copy account identity already exists; review a new operation.");
    by_entry->as_object().insert_or_assign(owner, json::Value(std::move(list)));
  }
  return {};
}

// Every answer a copy carries must fit the property the destination declares for it.
Result<void> validate_copied_answers(const model::World& world, const std::set<std::string>& copies) {
  for (const model::WorldEntity& entry : world.entities) {
    // The destination's own entries are passed over, so an old answer there that does not fit
    // cannot block the copy.
    if (!copies.contains(entry.id)) continue;
    const model::WorldPropertyTemplate* found = nullptr;
    for (const model::WorldPropertyTemplate& candidate : world.property_templates)
      if (candidate.kind == entry.kind) {
        found = &candidate;
        break;
      }
    for (const auto& [key, answer] : entry.fields) {
      // A blank answer counts as not given: it needs no property definition and fits each type.
      if (trim_unicode_space(answer).empty()) continue;
      const model::WorldProperty* property = nullptr;
      if (found)
        for (const model::WorldProperty& candidate : found->fields)
          if (candidate.id == key) property = &candidate;
      if (!property) return make_error("A copied answer has no property definition.");
      const std::string value = trim_unicode_space(answer);
      bool fits = true;
      switch (property->type) {
        case model::WorldPropertyType::text:
          break;
        case model::WorldPropertyType::number:
        case model::WorldPropertyType::date: {
          char* end = nullptr;
          // strtod must use up the trimmed text: "12 km" stops after "12" and fails.
          const double number = std::strtod(value.c_str(), &end);
          // strtod also reads hexadecimal numbers, "nan" and "inf". The letters x and n rule these
          // out, so "0x10" is refused and not taken as 16, and isfinite turns away overflows such
          // as "1e999".
          fits = end == value.c_str() + value.size() && std::isfinite(number) &&
                 value.find_first_of("xXnN") == std::string::npos;
          // A date is a whole number of at most 2^53 - 1 in size, up to which a double holds each
          // integer exactly. "-44" and "7.0" pass, "1.5" does not.
          if (fits && property->type == model::WorldPropertyType::date)
            fits = std::trunc(number) == number && std::fabs(number) <= 9007199254740991.0;
          break;
        }
        case model::WorldPropertyType::select:
          // Compared with the answer as stored, not the trimmed value, so the option text must
          // match exactly.
          fits = std::find(property->options.begin(), property->options.end(), answer) !=
                 property->options.end();
          break;
        case model::WorldPropertyType::entity:
          // `answer` is a structured binding, which clang 14 cannot capture by itself.
          fits = std::any_of(world.entities.begin(), world.entities.end(),
                             [&, &answer = answer](const model::WorldEntity& other) {
                               return other.id == answer &&
                                      (property->entity_kind.empty() || other.kind == property->entity_kind);
                             });
          break;
      }
      if (!fits)
        return make_error("The answer to \u2018" + property->label + "\u2019 on \u2018" + entry.name +
                          "\u2019 does not match its property type. Correct it before copying.");
    }
  }
  return {};
}

}  // namespace

// The scope goes into the hash in front of the key, so an entry and a note with the same key get
// different ids: "entry:7" and "note:7". Equal arguments give equal ids, which lets separate steps
// work out the same id without passing it on. Changing the format would break that match between
// runs.
std::string copy_identity(std::string_view operation_id, std::string_view scope, std::string_view key) {
  const std::string digest = content_hash_hex(std::string(scope) + ":" + std::string(key));
  return "copy-" + std::string(operation_id) + "-" + digest.substr(0, 20);
}

// Converts the record without checking the operation id; copy_request_from_record is the variant
// that refuses one that is not a canonical UUID.
IndependentCopyRequest copy_request_as_sent(model::IndependentCopyRequest record) {
  IndependentCopyRequest request;
  // The identity as received: its exact text enters every copy identity and names the receipt.
  request.operation_id = std::move(record.operation_id);
  request.entries = std::move(record.entries);
  for (auto& [key, choice] : record.references) request.references.emplace(key, std::move(choice));
  request.names = std::move(record.names);
  request.include_notes = record.include_notes;
  return request;
}

Result<IndependentCopyRequest> copy_request_from_record(model::IndependentCopyRequest record) {
  if (!canonical_uuid(record.operation_id)) return make_error("Invalid independent-copy operation ID.");
  return copy_request_as_sent(std::move(record));
}

// Two stages can fail here: the JSON not having the record's shape, and then the operation id.
Result<IndependentCopyRequest> read_copy_request(const json::Value& value) {
  auto record = json::read_value<model::IndependentCopyRequest>(value);
  if (!record) return std::move(record).take_error();
  return copy_request_from_record(std::move(record).value());
}

// Written by hand so that the members keep this fixed order.
std::string write_copy_request_json(const IndependentCopyRequest& request) {
  std::string out = "{\"operationId\":";
  json::append_quoted(out, request.operation_id);
  out += ",\"entries\":[";
  for (std::size_t i = 0; i < request.entries.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, request.entries[i]);
  }
  out += "],\"references\":{";
  bool first = true;
  for (const auto& [key, choice] : request.references) {
    if (!first) out += ',';
    first = false;
    json::append_quoted(out, key);
    out += ':';
    // null and "" must stay distinct, since the first is an open question and the second a
    // decision to detach.
    if (choice)
      json::append_quoted(out, *choice);
    else
      out += "null";
  }
  out += "},\"names\":{";
  first = true;
  for (const auto& [key, name] : request.names) {
    if (!first) out += ',';
    first = false;
    json::append_quoted(out, key);
    out += ':';
    json::append_quoted(out, name);
  }
  out += "},\"includeNotes\":";
  out += request.include_notes ? "true" : "false";
  out += '}';
  return out;
}

// Returns a plan and leaves both Worlds as they were. An error at some step gives no plan at all,
// while undecided references do not stop it.
Result<IndependentCopyPlan> copy_entries_independently(const json::Value& source,
                                                       const json::Value& destination,
                                                       const IndependentCopyRequest& request) {
  // Checked again here, because a request made by copy_request_as_sent has not been through this
  // test.
  if (!canonical_uuid(request.operation_id)) return make_error("Invalid independent-copy operation ID.");
  if (request.entries.empty() || request.entries.size() > 500)
    return make_error("Choose between one and 500 entries to copy.");
  if (auto r = check_world_identities(source); !r) return std::move(r).take_error();
  if (auto r = check_world_identities(destination); !r) return std::move(r).take_error();
  if (!destination.is_object()) return make_error("Invalid destination collection");
  // The set also fixes the order of work: entries are copied in id order, not in the order of the
  // request. A repeated id makes it smaller than the list, so [a, b, a] gives 2 against 3 and is
  // refused.
  const std::set<std::string> selection(request.entries.begin(), request.entries.end());
  if (selection.size() != request.entries.size()) return make_error("Choose each entry once.");

  CopyContext context{request, source, destination, {}, {}, {}};
  for (const std::string& id : selection)
    context.entry_map[id] = copy_identity(request.operation_id, "entry", id);
  json::Value result = destination;
  const json::Value* existing_templates = destination.find("propertyTemplates");
  // Templates grow in this separate array through two steps, the field pass and the entry pass,
  // and go into the result after both.
  json::Array templates =
      existing_templates && existing_templates->is_array() ? existing_templates->as_array() : json::Array{};
  // For each kind, the source field id to the field id its copy uses.
  std::map<std::string, std::map<std::string, std::string>> kind_fields;
  std::uint64_t added_fields = 0;

  // The pointer leads into templates, so it must be fetched anew after a template has been added.
  auto template_of = [&](const std::string& kind) -> json::Value* {
    for (json::Value& t : templates)
      if (text_of(t, "kind") == kind) return &t;
    return nullptr;
  };

  // Property templates: every field a copied answer needs, under copy identities.
  for (const std::string& id : selection) {
    const json::Value* entry = context.source_entry(id);
    if (!entry) return make_error("A selected source entry no longer exists.");
    const std::string kind = text_of(*entry, "kind");
    // The first selected entry of a kind settles the fields for all selected entries of that kind.
    if (kind_fields.count(kind)) continue;
    const json::Value* source_template = nullptr;
    for (const json::Value& t : array_of(source, "propertyTemplates"))
      if (text_of(t, "kind") == kind) {
        source_template = &t;
        break;
      }
    // Starts from the whole source template, answered or not, and then adds the keys that selected
    // entries answer without a definition.
    json::Array definitions = source_template ? array_of(*source_template, "fields") : json::Array{};
    for (const json::Value& other : array_of(source, "entities")) {
      const json::Value* fields = other.find("fields");
      if (!selection.count(text_of(other, "id")) || text_of(other, "kind") != kind || !fields ||
          !fields->is_object())
        continue;
      for (const auto& [key, answer] : fields->as_object()) {
        (void)answer;
        bool known = false;
        // definitions grows during the loop, so a key shared by several entries is added once. It
        // becomes a text field labelled with the key itself.
        for (const json::Value& d : definitions) known = known || text_of(d, "id") == key;
        if (!known)
          definitions.push_back(json::Value(json::Object{
              {"id", json::Value(key)}, {"label", json::Value(key)}, {"type", json::Value("text")}}));
      }
    }
    std::map<std::string, std::string> field_map;
    json::Array output;
    for (json::Value definition : definitions) {
      if (!definition.is_object()) continue;
      const std::string old_id = text_of(definition, "id");
      // The kind is part of the key, so "person:age" and "place:age" give two fields.
      const std::string new_id = copy_identity(request.operation_id, "field", kind + ":" + old_id);
      field_map[old_id] = new_id;
      definition.as_object().insert_or_assign("id", json::Value(new_id));
      const std::string default_value = text_of(definition, "defaultValue");
      if (!default_value.empty()) {
        // A default of an entity field is an entry id and is mapped as one; other defaults are
        // text that may hold references and images.
        if (text_of(definition, "type") != "entity") {
          auto rewritten = context.rewrite_copied_text(default_value);
          if (!rewritten) return std::move(rewritten).take_error();
          definition.as_object().insert_or_assign("defaultValue", json::Value(*rewritten));
        } else {
          auto mapped = context.map_copied_reference(default_value);
          if (!mapped) return std::move(mapped).take_error();
          if (*mapped) {
            definition.as_object().insert_or_assign("defaultValue", json::Value(**mapped));
          } else {
            definition.as_object().erase("defaultValue");
            // The entity field stays without its default, and a text field beside it carries the
            // source entry's name. The entry pass below works out the same "detached" id and uses
            // this field again.
            output.push_back(json::Value(json::Object{
                {"id", json::Value(copy_identity(request.operation_id, "detached", kind + ":" + old_id))},
                {"label", json::Value(text_of(definition, "label"))},
                {"type", json::Value("text")},
                {"defaultValue", json::Value(context.source_entry_display_name(default_value))}}));
          }
        }
      }
      output.push_back(std::move(definition));
    }
    if (!output.empty()) {
      added_fields += output.size();
      // An existing template of the kind keeps its fields and gets the new ones at its end.
      // Otherwise a template is made, named after the kind if the source gives no name.
      if (json::Value* target = template_of(kind)) {
        json::Value* fields = target->is_object() ? target->as_object().find("fields") : nullptr;
        if (!fields || !fields->is_array()) return make_error("Invalid destination template");
        for (json::Value& d : output) fields->as_array().push_back(std::move(d));
      } else {
        const std::string name = source_template && !text_of(*source_template, "name").empty()
                                     ? text_of(*source_template, "name")
                                     : kind;
        templates.push_back(json::Value(
            json::Object{{"id", json::Value(copy_identity(request.operation_id, "template", kind))},
                         {"kind", json::Value(kind)},
                         {"name", json::Value(name)},
                         {"fields", json::Value(std::move(output))}}));
      }
    }
    kind_fields[kind] = std::move(field_map);
  }

  // Starts with the destination's names and takes in each chosen one, so copies differ from the
  // old entries and from each other.
  std::set<std::string> names;
  for (const json::Value& entry : array_of(destination, "entities")) names.insert(text_of(entry, "name"));

  // Entries.
  json::Array copied;
  for (const std::string& id : selection) {
    // The field pass has already returned an error for an id without an entry, so the pointer is
    // not null here.
    json::Value entry = *context.source_entry(id);
    if (!entry.is_object()) return make_error("A selected source entry no longer exists.");
    json::Object& object = entry.as_object();
    const std::string kind = text_of(entry, "kind");
    // A copy of the map for this entry alone. A detached answer below redirects its key, and the
    // next entry of the kind may still have an answer that can be mapped.
    std::map<std::string, std::string> field_map = kind_fields[kind];
    auto given = request.names.find(id);
    // A name given in the request replaces the source name even when it is blank, and then fails
    // the next test instead of falling back.
    const std::string name =
        trim_unicode_space(given != request.names.end() ? given->second : text_of(entry, "name"));
    if (name.empty()) return make_error("Give the copied entry a name.");
    std::string chosen = name;
    // With "Anna" and "Anna (copy 1)" taken, the next one is "Anna (copy 2)".
    for (int n = 1; names.count(chosen); ++n) chosen = name + " (copy " + std::to_string(n) + ")";
    names.insert(chosen);
    object.insert_or_assign("id", json::Value(context.entry_map[id]));
    object.insert_or_assign("name", json::Value(chosen));
    for (const char* key : {"summary", "body"}) {
      const json::Value* text = object.find(key);
      if (!text || !text->is_string()) continue;
      auto rewritten = context.rewrite_copied_text(text->as_string());
      if (!rewritten) return std::move(rewritten).take_error();
      object.insert_or_assign(key, json::Value(*rewritten));
    }
    if (!text_of(entry, "image").empty()) {
      auto image = context.copy_owned_image(text_of(entry, "image"));
      if (!image) return std::move(image).take_error();
      object.insert_or_assign("image", json::Value(*image));
    }
    if (const std::string parent = text_of(entry, "parentId"); !parent.empty()) {
      auto mapped = context.map_copied_reference(parent);
      if (!mapped) return std::move(mapped).take_error();
      if (*mapped) {
        object.insert_or_assign("parentId", json::Value(**mapped));
      } else {
        object.erase("parentId");
        // The parent's name is kept as a last paragraph of the body. This comes after the body has
        // been rewritten, so the name is not searched for references.
        object.insert_or_assign(
            "body", json::Value(with_paragraph(entry, "body", context.source_entry_display_name(parent))));
      }
    }
    if (const json::Value* fields = object.find("fields"); fields && fields->is_object()) {
      // Answers are gathered apart because the loop walks the old fields; they replace them when
      // it is done.
      json::Object answers;
      json::Value* target = template_of(kind);
      for (const auto& [key, answer] : fields->as_object()) {
        if (!answer.is_string()) return make_error("A property answer is not text.");
        const std::string new_key = field_map.count(key) ? field_map[key] : key;
        const json::Value* definition = nullptr;
        if (target)
          for (const json::Value& d : array_of(*target, "fields"))
            if (text_of(d, "id") == new_key) definition = &d;
        // The template decides whether an answer is an entry id or text. An empty answer takes the
        // text path below and stays empty.
        if (definition && text_of(*definition, "type") == "entity" && !answer.as_string().empty()) {
          auto mapped = context.map_copied_reference(answer.as_string());
          if (!mapped) return std::move(mapped).take_error();
          if (*mapped) {
            answers.insert_or_assign(new_key, json::Value(**mapped));
            continue;
          }
          const std::string detached = copy_identity(request.operation_id, "detached", kind + ":" + key);
          json::Value* list = target->as_object().find("fields");
          // The field may be there already, from a detached default value or from an earlier entry
          // of the same kind.
          bool present = false;
          for (const json::Value& d : list->as_array()) present = present || text_of(d, "id") == detached;
          if (!present) {
            // Copied out before the push, since a growing list may move its elements and leave
            // definition pointing nowhere.
            const std::string label = text_of(*definition, "label");
            list->as_array().push_back(json::Value(json::Object{{"id", json::Value(detached)},
                                                                {"label", json::Value(label)},
                                                                {"type", json::Value("text")}}));
            ++added_fields;
          }
          // Redirects the key so that the fact's position, moved below, follows the answer to its
          // new field.
          field_map[key] = detached;
          answers.insert_or_assign(detached,
                                   json::Value(context.source_entry_display_name(answer.as_string())));
          continue;
        }
        auto rewritten = context.rewrite_copied_text(answer.as_string());
        if (!rewritten) return std::move(rewritten).take_error();
        answers.insert_or_assign(new_key, json::Value(*rewritten));
      }
      object.insert_or_assign("fields", json::Value(std::move(answers)));
    }
    // Has to come after the answers, which may have changed field_map. A key without a mapping
    // keeps its name.
    if (const json::Value* positions = object.find("factPositions"); positions && positions->is_object()) {
      json::Object moved;
      for (const auto& [key, value] : positions->as_object())
        moved.insert_or_assign(field_map.count(key) ? field_map[key] : key, value);
      object.insert_or_assign("factPositions", json::Value(std::move(moved)));
    }
    copied.push_back(std::move(entry));
  }

  // Note cards attached to the selected entries, on boards of their own.
  IndependentCopyPlan plan;
  json::Array boards;
  if (request.include_notes) {
    for (const json::Value& board : array_of(source, "boards")) {
      const std::string board_id = text_of(board, "id");
      // A board that belongs to a selected entry gives up all its notes. On other boards a note is
      // taken when it belongs to a selected entry or is bound to one.
      const bool board_selected = selection.count(text_of(board, "entityId")) > 0;
      json::Array taken;
      for (const json::Value& node : array_of(board, "nodes")) {
        if (text_of(node, "kind") != "note") continue;
        const json::Value* binding = node.find("binding");
        const bool bound = binding && binding->is_object() && text_of(*binding, "kind") == "entity" &&
                           selection.count(text_of(*binding, "id"));
        if (!selection.count(text_of(node, "entityId")) && !board_selected && !bound) continue;
        json::Value card = node;
        json::Object& o = card.as_object();
        // The board id is part of the key because two boards may hold notes with the same id.
        const std::string new_id =
            copy_identity(request.operation_id, "note", board_id + ":" + text_of(node, "id"));
        o.insert_or_assign("id", json::Value(new_id));
        for (const char* key : {"image", "sampledFrom"}) {
          if (text_of(card, key).empty()) continue;
          auto image = context.copy_owned_image(text_of(card, key));
          if (!image) return std::move(image).take_error();
          o.insert_or_assign(key, json::Value(*image));
        }
        if (!text_of(card, "entityId").empty()) {
          auto mapped = context.map_copied_reference(text_of(card, "entityId"));
          if (!mapped) return std::move(mapped).take_error();
          // A detached owner is written as an empty string and the member stays, unlike the
          // binding below, which is removed.
          o.insert_or_assign("entityId", json::Value(*mapped ? **mapped : std::string()));
        }
        // binding points into the source note, not into the card, so it stays valid while the card
        // is changed.
        if (binding && !binding->is_null()) {
          if (text_of(*binding, "kind") != "entity") {
            // A note bound to something other than an entry cannot follow it, so the kind and id
            // are added to its text, for example "map · m1".
            const std::string label = text_of(*binding, "kind") + " \u00b7 " + text_of(*binding, "id");
            if (auto r =
                    context.record_detach_only_reference("note-binding:" + board_id + ":" + new_id, label);
                !r)
              return std::move(r).take_error();
            o.insert_or_assign("text", json::Value(with_paragraph(card, "text", label)));
            o.erase("binding");
          } else {
            auto mapped = context.map_copied_reference(text_of(*binding, "id"));
            if (!mapped) return std::move(mapped).take_error();
            if (*mapped)
              o.find("binding")->as_object().insert_or_assign("id", json::Value(**mapped));
            else
              o.erase("binding");
          }
        }
        if (const json::Value* origin = node.find("origin"); origin && !origin->is_null()) {
          std::string label;
          // Joins the members that have text: a title "Dawn" with no surface and a time "noon"
          // give "Dawn · noon". If none has text, the reference is still recorded but the note
          // gains no paragraph.
          for (const char* key : {"sectionTitle", "surface", "capturedAt"})
            if (!text_of(*origin, key).empty())
              label += (label.empty() ? "" : " \u00b7 ") + text_of(*origin, key);
          if (auto r = context.record_detach_only_reference("note-origin:" + board_id + ":" + new_id, label);
              !r)
            return std::move(r).take_error();
          if (!label.empty()) o.insert_or_assign("text", json::Value(with_paragraph(card, "text", label)));
        }
        // Removed from each card, whether or not an origin was found above.
        o.erase("origin");
        o.erase("inbox");
        plan.note_cards.push_back(card);
        taken.push_back(std::move(card));
        ++plan.notes;
      }
      if (taken.empty()) continue;
      // Uses copy_of and not the mapping, so a board whose owner is outside the selection is left
      // without one and raises no question for the review.
      const std::string* owner = context.copy_of(text_of(board, "entityId"));
      boards.push_back(json::Value(json::Object{
          {"id", json::Value(copy_identity(request.operation_id, "board", board_id))},
          {"name", json::Value(text_of(board, "name") + " (independent copy)")},
          {"nodes", json::Value(std::move(taken))},
          {"entityId", json::Value(owner ? *owner : std::string())}}));
    }
  }

  // Relations among the copies stay relations; one that leaves the copy becomes text.
  json::Array relations;
  // Runs after the entries have been rewritten, so the lines added to their bodies are not
  // searched for references.
  for (const json::Value& relation : array_of(source, "relations")) {
    const std::string from = text_of(relation, "from"), to = text_of(relation, "to");
    if (!selection.count(from) && !selection.count(to)) continue;
    auto mapped_from = context.map_copied_reference(from);
    if (!mapped_from) return std::move(mapped_from).take_error();
    auto mapped_to = context.map_copied_reference(to);
    if (!mapped_to) return std::move(mapped_to).take_error();
    // An end outside the selection may have been mapped to a destination entry; the relation then
    // joins the copy to that entry.
    if (*mapped_from && *mapped_to) {
      json::Value copy = relation;
      copy.as_object().insert_or_assign(
          "id", json::Value(copy_identity(request.operation_id, "relation", text_of(relation, "id"))));
      copy.as_object().insert_or_assign("from", json::Value(**mapped_from));
      copy.as_object().insert_or_assign("to", json::Value(**mapped_to));
      relations.push_back(std::move(copy));
      continue;
    }
    std::string label = text_of(relation, "label");
    // Without a label the kind stands in, so "parent_of" reads "parent of" and the line becomes
    // "Anna · parent of · Ben".
    if (label.empty()) {
      label = text_of(relation, "kind");
      for (char& c : label)
        if (c == '_') c = ' ';
    }
    std::string line = context.source_entry_display_name(from) + " \u00b7 " + label + " \u00b7 " +
                       context.source_entry_display_name(to);
    if (!text_of(relation, "inverseLabel").empty())
      line = line + " (reverse: " + text_of(relation, "inverseLabel") + ")";
    // Only a selected end has a copy to carry the line.
    const std::string* from_copy = context.copy_of(from);
    const std::string* to_copy = context.copy_of(to);
    for (json::Value& entry : copied) {
      const std::string& id = text_of(entry, "id");
      if ((from_copy && id == *from_copy) || (to_copy && id == *to_copy))
        entry.as_object().insert_or_assign("body", json::Value(with_paragraph(entry, "body", line)));
    }
  }

  // Taken before the entries are moved into the result, and after the relation lines, so the plan
  // and the World show the same bodies.
  plan.entries = copied;
  if (auto r = append_to(result, "entities", std::move(copied)); !r) return std::move(r).take_error();
  if (auto r = append_to(result, "boards", std::move(boards)); !r) return std::move(r).take_error();
  if (auto r = append_to(result, "relations", std::move(relations)); !r) return std::move(r).take_error();
  // Waits until here because the entry pass may still have added fields for detached answers.
  if (!templates.empty()) result.as_object().insert_or_assign("propertyTemplates", json::Value(templates));
  // Mapping the account sources can add to context.external, so this must run before the
  // references are put into the plan.
  if (auto r = copy_lore_accounts(context, selection, result); !r) return std::move(r).take_error();

  // The joined World is checked as a whole: first its identities, then whether it reads as a typed
  // World, then the copied answers, which need that typed form.
  if (auto r = check_world_identities(result); !r) return std::move(r).take_error();
  auto typed = model::deserialize_world_value_ref(result);
  if (!typed) return make_error("The independent copy would be invalid: " + typed.error());
  std::set<std::string> copies;
  for (const auto& [from, to] : context.entry_map) copies.insert(to);
  if (auto r = validate_copied_answers(*typed, copies); !r) return std::move(r).take_error();
  // Raises the version to 37 at least and never lowers it: 36 or no version gives 37, and 40 stays
  // 40.
  std::uint64_t version = 37;
  if (const json::Value* stated = result.find("schemaVersion"); stated && stated->is_integer())
    version = std::max<std::uint64_t>(version, stated->as_uint());
  result.as_object().insert_or_assign("schemaVersion", json::Value::from_uint(version));

  for (auto& [key, reference] : context.external) {
    // An empty choice is a decision and is not listed. A plan can come back with unresolved keys,
    // so success alone does not mean each reference was settled.
    if (!reference.choice) plan.unresolved.push_back(key);
    plan.references.push_back(reference);
  }
  plan.template_fields = added_fields;
  // The whole list, with the destination's own templates next to those added.
  plan.templates = json::Value(templates);
  plan.assets = context.assets;
  // Moved last, because the steps above still read or change result.
  plan.world = std::move(result);
  return plan;
}

// Writes the plan for the review; the finished World in plan.world is not part of the output.
std::string write_copy_plan_json(const IndependentCopyPlan& plan) {
  json::Array unresolved;
  for (const std::string& id : plan.unresolved) unresolved.push_back(json::Value(id));
  json::Object assets;
  for (const auto& [from, to] : plan.assets) assets.insert_or_assign(from, json::Value(to));
  // The plan's keys in the order the front end reads them (an Object would sort them).
  const std::vector<std::pair<std::string, json::Value>> members{
      {"entries", json::Value(plan.entries)},
      {"notes", json::Value::from_uint(plan.notes)},
      {"noteCards", json::Value(plan.note_cards)},
      {"references", json::Value()},  // written below, in its record's own key order
      {"templateFields", json::Value::from_uint(plan.template_fields)},
      {"templates", plan.templates},
      {"warnings",
       json::Value(json::Array{
           json::Value("Only selected entries, their authored lore accounts, attached notes and owned "
                       "images are copied. Maps, languages, timeline, knowledge, and manuscript "
                       "evidence stay in the source."),
           json::Value("Copied notes retain their text; original manuscript-origin links are removed.")})},
      {"unresolved", json::Value(std::move(unresolved))},
      {"assets", json::Value(std::move(assets))}};
  std::string out = "{";
  for (const auto& [key, value] : members) {
    // The opening brace is one character, so a longer string means that a member came before.
    if (out.size() > 1) out += ',';
    json::append_quoted(out, key);
    out += ':';
    // The value in the members list is just a placeholder that holds this key's place; the records
    // are written one by one below.
    if (key != "references") {
      json::write_compact(value, out);
      continue;
    }
    out += '[';
    for (std::size_t i = 0; i < plan.references.size(); ++i) {
      if (i > 0) out += ',';
      json::write_compact(plan.references[i], out);
    }
    out += ']';
  }
  return out + "}";
}

}  // namespace sorvel::persistence
