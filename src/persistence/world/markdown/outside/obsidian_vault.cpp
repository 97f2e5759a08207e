/*
 * Reads a vault's files as notes whose links name full paths. vault_notes_from_files indexes the
 * files by path, name and alias, then goes through them again: notes get a lore kind if they have
 * none, then their embeds and their links are rewritten, while pictures keep their bytes. The
 * index has to be complete before the second pass, since a note may link to one that comes later
 * in the map. Both rewriting steps add to the same report.
 */
#include "src/persistence/world/markdown/outside/obsidian_vault.hpp"

#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "json/text.hpp"
#include "src/persistence/world/markdown/front_matter.hpp"
#include "src/persistence/world/markdown/markdown_links.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"
#include "src/persistence/world/markdown/note_mapping.hpp"

namespace sorvel::persistence {
namespace {

// Lowers ASCII letters only and leaves other bytes alone, so UTF-8 text stays intact but "É" and
// "é" remain different names.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_note(std::string_view path) { return is_markdown_note_path(path); }

std::string last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string without_md(std::string_view path) {
  return std::string(is_note(path) ? path.substr(0, path.size() - 3) : path);
}

// Every way a vault names one file, folded for case, to the paths it may mean.
class VaultIndex {
 public:
  // Paths are kept in a set, so a file at the vault root, whose path and last segment are the same
  // key, does not become ambiguous with itself.
  void add(const std::string& key, const std::string& path) { names_[folded(key)].insert(path); }

  // The one file a name means, else nothing (missing or ambiguous).
  std::optional<std::string> find(std::string_view name) const {
    std::string key = folded(name);
    while (key.starts_with("/")) key.erase(0, 1);
    auto hit = names_.find(key);
    // Only a name with no entry at all is tried again with ".md"; an ambiguous one does not get
    // here.
    if (hit == names_.end() && !is_note(key)) hit = names_.find(key + ".md");
    // With "Places/Harbor.md" and "Ships/Harbor.md", the key "harbor" holds two paths and finds
    // nothing, while "places/harbor" still finds one.
    if (hit == names_.end() || hit->second.size() != 1) return std::nullopt;
    return *hit->second.begin();
  }

 private:
  std::map<std::string, std::set<std::string>> names_;
};

void index_aliases(VaultIndex& index, const std::string& path, const std::string& text) {
  auto split = split_note_front_matter(text);
  // Front matter that cannot be read only costs the note its aliases here; its path and name are
  // indexed by the caller.
  if (!split) return;
  const json::Value* aliases = split->properties.find("aliases");
  if (!aliases) return;
  // Aliases may be a single string or a list, and list items that are not strings are skipped.
  if (aliases->is_string()) index.add(aliases->as_string(), path);
  if (aliases->is_array())
    for (const auto& alias : aliases->as_array())
      if (alias.is_string()) index.add(alias.as_string(), path);
}

std::string destination_text(const std::string& path) {
  // A Markdown link destination with spaces or unbalanced parentheses needs angle brackets, or the
  // link would end too early.
  return path.find_first_of(" ()") == std::string::npos ? path : "<" + path + ">";
}

// A vault note without a kind of its own is lore.
std::string with_lore_kind(const std::string& text) {
  auto split = split_note_front_matter(text);
  // Front matter the import cannot read stays as written, for the review to refuse it.
  if (!split || split->properties.find("kind")) return text;
  // An existing block gets the kind as its first line, keeping its other properties: "---\ntags:
  // [a]\n---" becomes "---\nkind: lore\ntags: [a]\n---". Both line-end forms of the opening fence
  // are tried, and a note that starts with neither gets a new block in front.
  for (const char* fence : {"---\n", "---\r\n"})
    if (text.starts_with(fence)) return std::string(fence) + "kind: lore\n" + text.substr(std::strlen(fence));
  return "---\nkind: lore\n---\n" + text;
}

// Square brackets inside a label could close the surrounding link early, so they are removed: "Map
// [old]" becomes "Map old".
std::string bracket_safe(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '[' && c != ']') out += c;
  return out;
}

// Embedded pictures and notes ("![[name]]") outside code become a picture or a link; what cannot
// be found becomes its shown text.
std::string rewrite_embeds(const std::string& path, std::string_view text, const VaultIndex& index,
                           VaultNotesReport& report) {
  std::string out;
  out.reserve(text.size());
  // The fence state is kept across lines, because a code block spans several; lines inside one are
  // copied unchanged.
  bool fenced = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t line_end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, line_end - at);
    // On a blank line the search gives npos, and clamping it to the line's length keeps substr in
    // range.
    std::string_view trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    if (trimmed.starts_with("```") || trimmed.starts_with("~~~")) {
      fenced = !fenced;
      out.append(line);
    } else if (fenced) {
      out.append(line);
    } else {
      // Inline code is tracked for one line at a time, so an unpaired backtick cannot stop the
      // rewriting of the lines after it.
      bool in_code = false;
      for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '`') {
          in_code = !in_code;
          out += line[i++];
          continue;
        }
        const bool embed = !in_code && line.substr(i).starts_with("![[");
        const std::size_t open = i + 3;
        const std::size_t close = embed ? line.find("]]", open) : std::string_view::npos;
        // This covers both a character that starts no embed and an embed with no closing brackets
        // on its line. Either way one character is copied and the scan goes on.
        if (close == std::string_view::npos) {
          out += line[i++];
          continue;
        }
        const std::string_view inner = line.substr(open, close - open);
        // For "![[map.png#top|Old map]]" the target is first "map.png#top" and the shown text "Old
        // map"; the part from the hash on is then cut, leaving "map.png" to look up.
        const std::size_t bar = inner.find('|');
        std::string_view target = bar == std::string_view::npos ? inner : inner.substr(0, bar);
        const std::string_view shown =
            bar == std::string_view::npos ? std::string_view() : inner.substr(bar + 1);
        if (const std::size_t hash = target.find('#'); hash != std::string_view::npos)
          target = target.substr(0, hash);
        ++report.links;
        // An embed that names only a heading has an empty target. It is not looked up, but is
        // still counted and reported as unresolved.
        const auto found = target.empty() ? std::nullopt : index.find(target);
        const std::string label = bracket_safe(shown.empty() ? target : shown);
        if (!found) {
          report.unresolved.push_back({path, std::string(target)});
          out += label;
        } else if (embed && !is_note(*found)) {
          out +=
              "![" + bracket_safe(without_md(last_segment(*found))) + "](" + destination_text(*found) + ")";
        } else {
          out += "[[" + *found + "|" + (label.empty() ? without_md(last_segment(*found)) : label) + "]]";
        }
        i = close + 2;
      }
    }
    // The line feed is copied only where the text had one, so a last line without it does not gain
    // one.
    if (line_end < text.size()) out += '\n';
    at = line_end + 1;
  }
  return out;
}

}  // namespace

json::Value vault_notes_report_json(const VaultNotesReport& report) {
  json::Object object;
  // Members are appended directly, so the report's keys keep the order written here.
  auto& members = object.raw_members();
  members.emplace_back("notes", json::Value(static_cast<unsigned long long>(report.notes)));
  members.emplace_back("pictures", json::Value(static_cast<unsigned long long>(report.pictures)));
  members.emplace_back("links", json::Value(static_cast<unsigned long long>(report.links)));
  json::Array excluded;
  for (const auto& path : report.excluded) excluded.emplace_back(path);
  members.emplace_back("excluded", json::Value(std::move(excluded)));
  json::Array unresolved;
  for (const auto& link : report.unresolved) {
    json::Object row;
    row.raw_members().emplace_back("note", json::Value(link.note));
    row.raw_members().emplace_back("target", json::Value(link.target));
    unresolved.emplace_back(std::move(row));
  }
  members.emplace_back("unresolvedLinks", json::Value(std::move(unresolved)));
  return json::Value(std::move(object));
}

Result<VaultNotes> vault_notes_from_files(const std::map<std::string, std::string>& files,
                                          std::vector<std::string> excluded) {
  VaultNotes notes;
  notes.report.excluded = std::move(excluded);
  VaultIndex index;
  for (const auto& [path, bytes] : files) {
    // A note such as "Places/Harbor.md" can be found by that path, by "Places/Harbor", by
    // "Harbor.md" and by "Harbor". Other files are found by their path or last segment, extension
    // included.
    index.add(path, path);
    index.add(is_note(path) ? without_md(path) : path, path);
    index.add(last_segment(path), path);
    if (is_note(path)) {
      index.add(without_md(last_segment(path)), path);
      // Invalid UTF-8 only skips the aliases in this pass; the second pass refuses the whole vault
      // for such a note.
      if (json::is_valid_utf8(bytes)) index_aliases(index, path, bytes);
    }
  }
  static const std::set<std::string> kPictures = {"png", "jpg", "jpeg", "gif", "webp", "svg"};
  for (const auto& file : files) {
    // Named, not bound: the link resolver below captures the path.
    const std::string& path = file.first;
    const std::string& bytes = file.second;
    if (is_note(path)) {
      if (!json::is_valid_utf8(bytes)) return make_error("A vault note is not UTF-8 text: " + path);
      ++notes.report.notes;
      // Embeds go first, so a note embed that has become a wiki link is still seen by the link
      // rewriting below.
      const std::string embedded = rewrite_embeds(path, with_lore_kind(bytes), index, notes.report);
      auto rewritten = rewrite_note_links(
          embedded, [&](const std::string& target, const std::string& label) -> std::optional<std::string> {
            std::string name = target;
            std::string shown = label;
            // The heading part is dropped from the target, and from the shown text only when that
            // merely repeats the target. A label "Harbor#Docks" on the same target becomes
            // "Harbor", while a label of the author's own stays whole.
            if (const std::size_t hash = name.find('#'); hash != std::string::npos) {
              if (shown == name) shown = name.substr(0, hash);
              name.resize(hash);
            }
            ++notes.report.links;
            std::optional<std::string> found;
            // A path relative to the linking note comes before a name found anywhere in the vault,
            // so a link can reach its neighbour even when the name is ambiguous. An empty name,
            // left by a link to a heading alone, is not searched in the index.
            if (auto relative = resolve_relative_note_path(path, name); relative && files.contains(*relative))
              found = *relative;
            else if (!name.empty())
              found = index.find(name);
            // A link must lead to a note. One that finds a picture or another file is reported
            // like a missing one and leaves its label as text.
            if (!found || !is_note(*found)) {
              notes.report.unresolved.push_back({path, name});
              return bracket_safe(shown);
            }
            return "[[" + *found + "|" + bracket_safe(shown) + "]]";
          });
      if (!rewritten) return std::move(rewritten).take_error();
      if (auto r = domain::add_import_input(notes.sources, path, std::move(*rewritten)); !r)
        return std::move(r).take_error();
      continue;
    }
    const std::size_t dot = path.rfind('.');
    // Files that are neither notes nor one of these picture types do not become sources. The
    // extension is folded first, so "Map.PNG" counts as a picture.
    if (dot == std::string::npos || !kPictures.contains(folded(path.substr(dot + 1)))) continue;
    ++notes.report.pictures;
    if (auto r = domain::add_import_input(notes.sources, path, bytes); !r) return std::move(r).take_error();
  }
  // Pictures alone do not make an import.
  if (notes.report.notes == 0) return make_error("No Markdown notes were found.");
  return notes;
}

Result<VaultNotes> read_obsidian_vault_notes(const std::filesystem::path& root) {
  auto listing = read_import_source_folder(root, obsidian_source_profile());
  if (!listing) return std::move(listing).take_error();
  return vault_notes_from_files(listing->files, std::move(listing->excluded));
}

}  // namespace sorvel::persistence
