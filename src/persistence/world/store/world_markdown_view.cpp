/*
 * Turns a World held in memory into a map from relative path to Markdown text, with one page per
 * entry and a README. Entry names and ids become slugs, slugs become base names, and base names
 * become stems; the stems of all entries are settled before the first page is written, because a
 * page may link to an entry that comes later. Front matter values go out as JSON strings, while
 * bodies, summaries and fields pass through the link rewriting. A front matter text that is not
 * valid UTF-8 fails the whole view, so no partial view is returned.
 */
#include "src/persistence/world/store/world_markdown_view.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <set>

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"

namespace sorvel::persistence {
namespace {

// Room kept for "-" and a 64-digit hash after the base name, and for ".md".
constexpr std::size_t kBaseNameLimit = kEntityFileNameLimit - 3 - 65;

// The alphabetic property covers letters of every script; the number types add digits and signs
// such as "²" or "½", which are not alphabetic.
bool is_slug_character(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  // `text[end]` below is the first byte to be dropped. While it is a continuation byte the cut
  // would split a character, so the end moves back: "abcé" is 5 bytes, and a limit of 4 gives
  // "abc", not "abc" and half of "é".
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The root locale keeps the result independent of the user's language; Turkish rules, for one,
// lower "I" differently. The keys of the group counts and the lookups in them must both come from
// this function, or shared names go unnoticed.
std::string lower_case(const std::string& text) {
  std::string out;
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

// An empty list gives "[]"; one item that is not valid UTF-8 fails the whole list.
Result<std::string> json_list(const std::vector<std::string>& items) {
  json::Array array;
  for (const auto& item : items) {
    if (!json::is_valid_utf8(item)) return make_error("the text is not valid UTF-8");
    array.emplace_back(item);
  }
  return json::write_compact(json::Value(std::move(array)));
}

// One "key: value" line of the front matter.
Result<void> add_text_line(std::string& page, std::string_view key, std::string_view value) {
  auto text = entity_json_text(value);
  if (!text) return make_error("Could not write an entity name: " + text.error());
  page.append(key).append(": ").append(*text).append("\n");
  return {};
}

}  // namespace

// Called with an empty text it gives the notice alone, which the view puts into every entry page;
// without a branch that is an empty string.
std::string prepend_branch_notice(const ViewBranchNotice* branch, std::string_view text) {
  if (!branch || branch->line.empty()) return std::string(text);
  std::string line;
  for (char c : branch->line) {
    // A break would end the quote and let the rest of the name read as Markdown of its own.
    if (c == '\n' || c == '\r') c = ' ';
    line += c;
  }
  return "> " + escape_markdown_text(line) + "\n>\n> " + branch->notice + "\n\n" + std::string(text);
}

// Separators are only remembered, and written when the next kept character arrives. That folds a
// run into one "-" and leaves none at the ends: "Anna (2nd)!" becomes "Anna-2nd".
std::string file_name_slug(std::string_view text, std::string_view fallback) {
  const std::string trimmed = trim_unicode_space(std::string(text));
  const auto* data = reinterpret_cast<const std::uint8_t*>(trimmed.data());
  const auto length = static_cast<std::int32_t>(trimmed.size());
  std::string out;
  bool pending_separator = false;
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    // U8_NEXT moves `i` past the character, so the loop has no step of its own. Malformed bytes
    // give a negative `c` and count as a separator.
    U8_NEXT(data, i, length, c);
    if (c >= 0 && is_slug_character(c)) {
      if (pending_separator && !out.empty()) out += '-';
      pending_separator = false;
      out.append(trimmed, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    } else {
      pending_separator = true;
    }
  }
  return out.empty() ? std::string(fallback) : out;
}

// The limit for the base name is 255 - 3 - 65 = 187 bytes. The id slug keeps at most 93 of them
// and the name gets the rest after the "-": with an id of 36 bytes, 187 - 1 - 36 = 150 bytes.
std::string entity_file_name(std::string_view name, std::string_view id) {
  const std::string name_slug = file_name_slug(name, "unnamed");
  const std::string id_slug = file_name_slug(id, "missing-id");
  std::string base = name_slug + "-" + id_slug;
  if (base.size() <= kBaseNameLimit) return base;
  // A long name gives way to the id first, which tells entries apart; the id keeps at most half.
  const std::string_view id_part = cut_at_character(id_slug, kBaseNameLimit / 2);
  const std::string_view name_part = cut_at_character(name_slug, kBaseNameLimit - 1 - id_part.size());
  // A cut can fall just after a "-" of the slug, which would double the separator here or leave
  // one at the end of the base name.
  std::string name_kept(name_part);
  while (!name_kept.empty() && name_kept.back() == '-') name_kept.pop_back();
  base = name_kept + "-" + std::string(id_part);
  while (!base.empty() && base.back() == '-') base.pop_back();
  return base;
}

// `base_names` must run parallel to `entities`, and the counts must be keyed by the lower-cased
// base names. Names are compared without case because "Anna-1.md" and "anna-1.md" are one file on
// a file system that ignores case. All members of such a group get the suffix, the first one
// included, so a stem does not depend on the order of the entries.
std::vector<std::pair<std::string, std::string>> assign_entity_file_stems(
    const std::vector<model::WorldEntity>& entities, const std::vector<std::string>& base_names,
    const std::map<std::string, std::size_t>& group_counts) {
  std::vector<std::pair<std::string, std::string>> stems;
  stems.reserve(entities.size());
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const auto found = group_counts.find(lower_case(base_names[i]));
    const bool shared = found != group_counts.end() && found->second > 1;
    stems.emplace_back(entities[i].id,
                       shared ? base_names[i] + "-" + content_hash_hex(entities[i].id) : base_names[i]);
  }
  return stems;
}

// A JSON string also reads as a double-quoted YAML string, so a colon, quote or line break in a
// name cannot break the front matter.
Result<std::string> entity_json_text(std::string_view text) {
  if (!json::is_valid_utf8(text)) return make_error("the text is not valid UTF-8");
  return json::write_compact(json::Value(std::string(text)));
}

// With the stem "Anna-e1" for the id "e1", "[[e1|Her]]" becomes "[[Anna-e1|Her]]". A link without
// a bar, or with an unknown id, is copied unchanged.
std::string rewrite_entry_links(std::string_view text, const std::vector<model::WorldEntity>& entities,
                                const std::map<std::string, std::string>& stems,
                                std::string_view image_prefix) {
  // The set holds views into the ids of `entities`, which outlive this call.
  std::set<std::string_view> ids;
  for (const auto& entity : entities) ids.insert(entity.id);
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t open = text.find("[[", at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("]]", open + 2);
    // An opening without its closing brackets ends the search; the rest of the text is then copied
    // as it stands.
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string_view inner = text.substr(open + 2, close - open - 2);
    const std::size_t bar = inner.find('|');
    const auto stem =
        bar == std::string_view::npos ? stems.end() : stems.find(std::string(inner.substr(0, bar)));
    if (stem != stems.end() && ids.count(inner.substr(0, bar))) {
      out.append("[[").append(stem->second).append("|").append(inner.substr(bar + 1)).append("]]");
    } else {
      out.append(text.substr(open, close + 2 - open));
    }
    at = close + 2;
  }
  out.append(text.substr(at));
  return rewrite_markdown_image_links(out, image_prefix);
}

Result<WorldEntityView> write_world_entity_view(const model::World& world, const ViewBranchNotice* branch) {
  const auto& entities = world.entities;
  std::vector<std::string> base_names;
  std::map<std::string, std::size_t> group_counts;
  base_names.reserve(entities.size());
  // The counts must be complete before any stem is given out, since a later entry can turn an
  // earlier base name into a shared one.
  for (const auto& entity : entities) {
    base_names.push_back(entity_file_name(entity.name, entity.id));
    ++group_counts[lower_case(base_names.back())];
  }
  // Each page is stored under its entry's own stem; links by identifier take the last entry of
  // that identifier.
  const auto own_stems = assign_entity_file_stems(entities, base_names, group_counts);
  std::map<std::string, std::string> stems;
  for (const auto& [id, stem] : own_stems) stems.insert_or_assign(id, stem);
  const std::string notice = prepend_branch_notice(branch, "");

  WorldEntityView view;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    const auto& entity = entities[i];
    std::string page = "---\n";
    // These three keys are written even when empty, as is the alias list; the remaining ones are
    // left out when they have no value.
    for (const auto& [key, value] : {std::pair<std::string_view, const std::string*>{"id", &entity.id},
                                     {"kind", &entity.kind},
                                     {"name", &entity.name}}) {
      if (auto added = add_text_line(page, key, *value); !added) return std::move(added).take_error();
    }
    auto aliases = json_list(entity.aliases);
    if (!aliases) return make_error("Could not write entity aliases: " + aliases.error());
    page += "aliases: " + *aliases + "\n";
    if (!entity.tags.empty()) {
      auto tags = json_list(entity.tags);
      if (!tags) return make_error("Could not write entity tags: " + tags.error());
      page += "tags: " + *tags + "\n";
    }
    for (const auto& [key, value] :
         {std::pair<std::string_view, const std::string*>{"summary", &entity.summary},
          {"image", &entity.image}}) {
      if (value->empty()) continue;
      if (auto added = add_text_line(page, key, *value); !added) return std::move(added).take_error();
    }
    if (entity.pinned) page += "pinned: true\n";
    for (const auto& [key, value] :
         {std::pair<std::string_view, const std::string*>{"parentId", &entity.parent_id},
          {"createdAt", &entity.created_at},
          {"updatedAt", &entity.updated_at}}) {
      if (value->empty()) continue;
      if (auto added = add_text_line(page, key, *value); !added) return std::move(added).take_error();
    }
    page += "---\n\n";
    // Below the front matter, because Markdown applications recognise front matter only at the
    // very start of a file.
    page += notice;
    // Only the heading is trimmed; the front matter keeps the name exactly as stored.
    page += "# " + trim_unicode_space(entity.name) + "\n";
    if (!entity.image.empty())
      page += "\n" + world_image_markdown(entity.image, entity.name, "../world/") + "\n";
    if (!entity.summary.empty())
      page += "\n" + rewrite_entry_links(entity.summary, entities, stems, "../world/") + "\n";
    // The first entry with the parent's id is taken, and its stem by position. When no entry has
    // that id the line is left out, though `parentId` still stands in the front matter.
    if (!entity.parent_id.empty()) {
      for (std::size_t p = 0; p < entities.size(); ++p) {
        if (entities[p].id != entity.parent_id) continue;
        page += "\nParent: [[" + own_stems[p].second + "|" + entities[p].name + "]]\n";
        break;
      }
    }
    if (!entity.body.empty())
      page += "\n" + rewrite_entry_links(entity.body, entities, stems, "../world/") + "\n";
    // A field with an empty value still gets its heading.
    for (const auto& [field, value] : entity.fields) {
      page += "\n## " + field + "\n\n" + rewrite_entry_links(value, entities, stems, "../world/") + "\n";
    }
    view.insert_or_assign("entities/" + own_stems[i].second + ".md", std::move(page));
  }

  // The README lies beside "world/" and not in "entities/", so its picture links take the prefix
  // without "../".
  const std::string world_name = trim_unicode_space(world.name);
  std::string readme = "# " + world_name + "\n";
  if (!world.cover_image.empty()) {
    readme += "\n" + world_image_markdown(world.cover_image, world_name, "world/") + "\n";
  }
  if (!world.description.empty()) {
    readme += "\n" + rewrite_entry_links(world.description, entities, stems, "world/") + "\n";
  }
  if (!world.boards.empty()) {
    readme += "\n## Boards\n";
    // Each item brings its own leading line break, which also gives the blank line under the
    // heading.
    for (const auto& board : world.boards) {
      readme += "\n- " + board.name + " (" + std::to_string(board.nodes.size()) + " cards, " +
                std::to_string(board.edges.size()) + " connections)";
    }
    readme += "\n";
  }
  readme +=
      "\n`world.json` is the complete, lossless world and `world/` contains its images. `entities/` is a "
      "readable "
      "Markdown view with YAML front matter, ready to browse in Obsidian without plugins. Import this folder "
      "into "
      "Sorvel to restore the complete world.\n";
  // The README has no front matter, so here the notice can stand at the very top.
  readme = prepend_branch_notice(branch, readme);
  view.insert_or_assign("README.md", std::move(readme));
  return view;
}

}  // namespace sorvel::persistence
