#include "src/import/scrivener/scrivener_binder.hpp"

#include <algorithm>
#include <system_error>

#include "json/utf8/ascii_case.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "model/story/utf.hpp"
#include "src/archive/xml_events.hpp"
#include "src/import/assembly/heading_classify.hpp"
#include "src/import/scrivener/binder_attributes.hpp"
#include "src/persistence/files/folder_walks.hpp"

namespace sorvel::importers {
namespace {

namespace fs = std::filesystem;

// The part after the last dot of the name, in any letter case.
bool has_binder_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  return dot != std::string::npos && json::ascii_lower(std::string_view(name).substr(dot + 1)) == "scrivx";
}

BinderItem read_binder_item_attributes(const std::vector<archive::XmlAttribute>& attributes) {
  BinderItem item;
  for (const auto& attribute : attributes) {
    const std::string value = json::replace_invalid_utf8(attribute.written);
    if (attribute.name == "Type")
      item.type = value;
    else if (attribute.name == "UUID" || attribute.name == "ID")
      item.id = value;
    else if (attribute.name == "LabelID")
      item.label_id = normalize_binder_id(value);
    else if (attribute.name == "StatusID")
      item.status_id = normalize_binder_id(value);
  }
  return item;
}

// Walks the binder's events once; the flags follow the elements that carry titles, label and
// status definitions, and an item's own label and status.
struct BinderWalk {
  enum class Field { None, Label, Status };
  struct Definition {
    std::string id;
    std::string text;
  };

  ScrivenerBinder binder;
  std::vector<BinderItem> open;
  bool seen = false;
  bool in_title = false, in_labels = false, in_status_items = false, in_settings = false;
  Field field = Field::None;
  std::optional<Definition> pending;

  void place(BinderItem item) {
    if (open.empty())
      binder.items.push_back(std::move(item));
    else
      open.back().children.push_back(std::move(item));
  }

  void start(const archive::XmlEvent& event) {
    const std::string_view name = event.name;
    // Of the empty elements only a binder item counts: an empty title, label or list is nothing.
    if (event.self_closing && name != "BinderItem") return;
    if (name == "BinderItem") {
      seen = true;
      BinderItem item = read_binder_item_attributes(*event.attributes);
      if (event.self_closing)
        place(std::move(item));
      else
        open.push_back(std::move(item));
    } else if (name == "Title") {
      if (!in_settings) in_title = true;
    } else if (name == "Labels") {
      in_labels = true;
    } else if (name == "StatusItems") {
      in_status_items = true;
    } else if (name == "LabelSettings" || name == "StatusSettings") {
      in_settings = true;
    } else if ((name == "Label" || name == "Status") && (in_labels || in_status_items)) {
      Definition definition;
      for (const auto& attribute : *event.attributes)
        if (attribute.name == "ID") definition.id = attribute.written;
      pending = std::move(definition);
    } else if (name == "LabelID") {
      field = Field::Label;
    } else if (name == "StatusID") {
      field = Field::Status;
    }
  }

  void end(const archive::XmlEvent& event) {
    const std::string_view name = event.name;
    if (event.self_closing && name != "BinderItem") return;
    if (name == "BinderItem") {
      if (event.self_closing || open.empty()) return;  // an empty item was placed at its start
      BinderItem item = std::move(open.back());
      open.pop_back();
      place(std::move(item));
    } else if (name == "Title") {
      in_title = false;
    } else if (name == "Labels") {
      in_labels = false;
    } else if (name == "StatusItems") {
      in_status_items = false;
    } else if (name == "LabelSettings" || name == "StatusSettings") {
      in_settings = false;
    } else if ((name == "Label" || name == "Status") && pending) {
      const auto key = normalize_binder_id(pending->id);
      const std::string shown = std::string(model::utf::trim(pending->text));
      if (key && !shown.empty()) (name == "Label" ? binder.label_names : binder.status_names)[*key] = shown;
      pending.reset();
    } else if (name == "LabelID" || name == "StatusID") {
      field = Field::None;
    }
  }

  void text(const archive::XmlEvent& event) {
    if (event.cdata) return;
    const auto piece = archive::xml_text_to_string(event);
    if (!piece || piece->empty()) return;
    if (pending) {
      pending->text += *piece;
    } else if (in_title && !open.empty()) {
      open.back().title += *piece;
    } else if (!open.empty() && field == Field::Label) {
      open.back().label_id = normalize_binder_id(*piece);
    } else if (!open.empty() && field == Field::Status) {
      open.back().status_id = normalize_binder_id(*piece);
    }
  }
};

}  // namespace

std::string binder_item_title(std::string_view title) {
  std::string trimmed = std::string(model::utf::trim(title));
  return trimmed.empty() ? "Untitled" : trimmed;
}

std::optional<std::string> normalize_binder_id(std::string_view text) {
  std::string id = std::string(model::utf::trim(text));
  if (id.empty() || id == "-1") return std::nullopt;
  return id;
}

Result<ScrivenerProjectLocation> locate_scrivener_project(const std::filesystem::path& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) {
    if (!has_binder_extension(path)) return make_error("SCRIVENER_NOT_A_PROJECT");
    const fs::path parent = path.parent_path();
    return ScrivenerProjectLocation{parent.empty() ? fs::path(".") : parent, path};
  }
  // The folder the author chose may be a link to the project; its entries are not followed.
  const fs::path folder = fs::canonical(path, error);
  if (error) return make_error("SCRIVENER_FOLDER_UNREADABLE");
  auto entries = persistence::list_folder(folder);
  if (!entries) return make_error("SCRIVENER_FOLDER_UNREADABLE");
  std::vector<std::string> candidates;
  for (const auto& entry : *entries)
    if (has_binder_extension(entry.name)) candidates.push_back(entry.name);
  if (candidates.empty()) return make_error("SCRIVENER_NO_BINDER");
  std::sort(candidates.begin(), candidates.end());
  return ScrivenerProjectLocation{path, path / candidates.front()};
}

Result<ScrivenerBinder> parse_scrivener_binder(std::string_view xml) {
  BinderWalk walk;
  // Attribute values are taken as written.
  archive::XmlOptions options;
  options.attributes_as_written = true;
  // A reference to an entity is never expanded: in a value it stays as written, in text it
  // reads as nothing.
  options.undeclared_entities_as_references = true;
  // A binder cut short between tags keeps the items it closed; those still open are dropped.
  options.open_elements_at_end = true;
  // Text that is not UTF-8 loses only the piece that holds it, not the whole binder.
  const auto readable = without_invalid_utf8(xml);
  if (readable) xml = *readable;
  // What a document type declares is not used at all, so none of its entities (parameter
  // entities included) is declared to the XML reader.
  const auto undeclared = without_document_type(xml);
  if (undeclared) xml = *undeclared;
  // A malformed attribute is skipped; the item keeps the attributes around it.
  const auto cleaned = without_malformed_attributes(xml);
  auto read = archive::read_xml_events(
      cleaned ? std::string_view(*cleaned) : xml,
      [&](const archive::XmlEvent& event) {
        switch (event.kind) {
          case archive::XmlEventKind::StartElement:
            walk.start(event);
            break;
          case archive::XmlEventKind::EndElement:
            walk.end(event);
            break;
          default:
            walk.text(event);
            break;
        }
        return archive::XmlNext::Continue;
      },
      options);
  if (!read) return make_error("SCRIVENER_BINDER_DAMAGED");
  if (!walk.seen) return make_error("SCRIVENER_BINDER_EMPTY");
  return std::move(walk.binder);
}

const BinderItem* find_draft_folder(const std::vector<BinderItem>& items) {
  for (const auto& item : items)
    if (item.type == "DraftFolder") return &item;
  for (const auto& item : items) {
    const std::string title = lower_unicode(std::string(model::utf::trim(item.title)));
    if (title == "manuscript" || title == "draft") return &item;
  }
  return nullptr;
}

std::vector<const BinderItem*> collect_text_items(const BinderItem& item) {
  std::vector<const BinderItem*> found;
  if (item.type == "Text") found.push_back(&item);
  for (const auto& child : item.children) {
    auto below = collect_text_items(child);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

}  // namespace sorvel::importers
