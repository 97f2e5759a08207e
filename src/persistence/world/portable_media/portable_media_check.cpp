/*
 * Lists the picture references of a World that a portable folder cannot carry as they are, and the
 * media files it lacks. world_picture_references gathers names from fields and from Markdown text
 * into one set, so a name used in several places is judged once. collect_portable_media then sorts
 * each name into a warning, a missing file or neither, looking files up by their "world/" key.
 * Nothing is read from disk: the answer rests on the World and the file map passed in.
 */
#include "src/persistence/world/portable_media/portable_media_check.hpp"

#include <algorithm>

#include "src/persistence/branches/referenced_files.hpp"
#include "src/persistence/world/markdown/markdown_scan.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"

namespace sorvel::persistence {
namespace {

constexpr std::size_t kShownReferenceLimit = 240;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "ftp:", "https:", also "C:" (a drive letter reads as a scheme): letters first, then letters,
// digits, "+", "-" and ".".
bool has_scheme(std::string_view name) {
  // Only the text before the first colon is tested. "C:/maps/a.png" counts as having a scheme,
  // while "a/b:c.png" does not, because of the slash.
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0 || !ascii_letter(name[0])) return false;
  for (const char c : name.substr(0, colon)) {
    if (!ascii_letter(c) && !ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool supported_picture(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
  });
  for (std::string_view ending : {".png", ".jpg", ".jpeg", ".webp", ".svg"}) {
    if (lower.ends_with(ending)) return true;
  }
  return false;
}

std::string shown_reference(std::string_view name) {
  // An embedded picture carries its whole content in the reference, so only the scheme is shown,
  // in any letter case.
  if (name.size() >= 5) {
    std::string head(name.substr(0, 5));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    if (head == "data:") return "data:" + std::string(kEllipsis);
  }
  // Counted in characters, cut between them.
  std::size_t characters = 0, at = 0;
  while (at < name.size() && characters < kShownReferenceLimit) {
    // Steps over one lead byte and then its continuation bytes (10xxxxxx), so "é" moves at by two
    // and characters by one, and the cut cannot split a character.
    ++at;
    while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
    ++characters;
  }
  // A name of exactly 240 characters ends here whole; one of 241 is cut to 240 and gets the
  // ellipsis.
  if (at >= name.size()) return std::string(name);
  return std::string(name.substr(0, at)) + std::string(kEllipsis);
}

// Skips empty names, so callers can pass picture fields without testing them first.
void add_named(std::set<std::string>& names, const std::string& name) {
  if (!name.empty()) names.insert(name);
}

std::set<std::string> world_picture_references(const model::World& world) {
  std::set<std::string> names;
  add_named(names, world.cover_image);
  if (world.theme && world.theme->atmosphere && world.theme->atmosphere->image)
    add_named(names, *world.theme->atmosphere->image);
  for (const auto& entity : world.entities) add_named(names, entity.image);
  for (const auto& map : world.maps) {
    add_named(names, map.image);
    for (const auto& layer : map.layers) {
      if (layer.image) add_named(names, *layer.image);
    }
  }
  for (const auto& drawn : world.drawn_maps) {
    if (drawn.flattened) add_named(names, drawn.flattened->image);
  }
  for (const auto& board : world.boards) {
    for (const auto& name : board_experience_references(board)) add_named(names, name);
    for (const auto& node : board.nodes) add_named(names, node.image);
    if (board.ground) add_named(names, board.ground->image);
  }
  for (const auto& page : world.wiki_pages) {
    for (const auto& block : page.blocks) {
      if (block.kind == "image") add_named(names, block.source_id);
    }
  }

  // From here on the names come from Markdown text. Destinations are added as written, so
  // addresses and paths land in the same set as asset names.
  collect_markdown_image_targets(world.description, names);
  for (const auto& entity : world.entities) {
    collect_markdown_image_targets(entity.body, names);
    collect_markdown_image_targets(entity.summary, names);
    for (const auto& [key, value] : entity.fields) collect_markdown_image_targets(value, names);
  }
  for (const auto& event : world.events) {
    if (event.note) collect_markdown_image_targets(*event.note, names);
  }
  for (const auto& page : world.wiki_pages) {
    for (const auto& block : page.blocks) {
      if (block.kind == "text") collect_markdown_image_targets(block.text, names);
    }
  }
  if (world.bible) {
    for (const auto& section : world.bible->sections) collect_markdown_image_targets(section.body, names);
  }
  return names;
}

}  // namespace

void collect_markdown_image_targets(std::string_view markdown, std::set<std::string>& names) {
  if (markdown.empty()) return;
  for (const auto& image : scan_markdown(markdown, false).images) names.insert(image.destination);
}

PortableMediaCheck collect_portable_media(const model::World& world,
                                          const std::map<std::string, std::string>& files) {
  PortableMediaCheck check;
  std::set<std::string> missing;
  for (const std::string& name : world_picture_references(world)) {
    if (has_scheme(name) || name.starts_with("//")) {
      check.warnings.push_back({shown_reference(name), "external"});
    } else if (!is_safe_asset_name(name)) {
      check.warnings.push_back({shown_reference(name), "path"});
    } else if (!supported_picture(name)) {
      // A name such as "notes.txt" gets only this warning and is not looked up among the files.
      check.warnings.push_back({shown_reference(name), "format"});
    } else if (!files.contains("world/" + name)) {
      missing.insert(name);
    }
  }
  // Voice memos are looked up by their asset name alone, without the scheme, name or ending tests,
  // so an absent one is reported as missing and gives no warning.
  for (const auto& entity : world.entities) {
    for (const auto& memo : entity.voice_memos) {
      if (!files.contains("world/" + memo.asset)) missing.insert(memo.asset);
    }
  }
  // The set gives sorted names without repeats, so an asset lacking for two memos is listed once
  // and the result does not depend on entity order.
  check.missing.assign(missing.begin(), missing.end());
  return check;
}

}  // namespace sorvel::persistence
