// The binder of a Scrivener project: the .scrivx file that lists its documents as a tree of
// binder items, with the label and status names the items point to. Documents themselves live
// under Files/Data/<id>/ as content.rtf and synopsis.txt.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::importers {

struct ScrivenerProjectLocation {
  std::filesystem::path project_folder;
  std::filesystem::path binder_file;
};

struct BinderItem {
  std::string id;
  std::string type;  // "Text", "DraftFolder", "TrashFolder", "ResearchFolder", "PDF", …
  std::string title;
  std::vector<BinderItem> children;
  std::optional<std::string> label_id;
  std::optional<std::string> status_id;
};

struct ScrivenerBinder {
  std::vector<BinderItem> items;
  std::map<std::string, std::string> label_names;
  std::map<std::string, std::string> status_names;
};

// Failures are bare codes: "SCRIVENER_NOT_A_PROJECT", "SCRIVENER_FOLDER_UNREADABLE",
// "SCRIVENER_NO_BINDER".
Result<ScrivenerProjectLocation> locate_scrivener_project(const std::filesystem::path& path);

// "SCRIVENER_BINDER_DAMAGED" for malformed XML, "SCRIVENER_BINDER_EMPTY" without any item.
Result<ScrivenerBinder> parse_scrivener_binder(std::string_view xml);

// The top-level "DraftFolder", else the first top-level item titled Manuscript or Draft.
const BinderItem* find_draft_folder(const std::vector<BinderItem>& items);

// The item itself when it is a text document, then its descendants' text documents, pre-order.
std::vector<const BinderItem*> collect_text_items(const BinderItem& item);

// The title trimmed, or "Untitled" when nothing remains.
std::string binder_item_title(std::string_view title);

// Trimmed; empty text and "-1" (Scrivener's "no label") give none.
std::optional<std::string> normalize_binder_id(std::string_view text);

}  // namespace sorvel::importers
