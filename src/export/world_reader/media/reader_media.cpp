/*
 * Writes the media references chosen in a selection in two forms that share one numbering: a list
 * section inside an entry's article and a JSON data script for the reader. A reference is numbered
 * by its 1-based place in selection.media_references, and both functions build the id
 * "reader-media-" plus that number, which ties a list item to its JSON record. The section skips
 * references that were not chosen, whereas the script fails when a chosen entry or reference is
 * not in the world.
 */
#include "src/export/world_reader/media/reader_media.hpp"

#include "json/text.hpp"
#include "src/export/world_reader/images/art_markup.hpp"
#include "src/export/world_reader/pages/reader_text.hpp"

namespace sorvel::exporting::world_reader::art {
namespace {

// The playback labels must hold exactly these seven keys, and they are written to the JSON in this
// order.
constexpr const char* kPlaybackKeys[] = {"close", "fallback", "load",       "notice",
                                         "open",  "source",   "unavailable"};

// The slash after the host is part of the match, so a longer host name that merely starts alike
// falls through to the last return.
std::string_view provider(std::string_view url) {
  if (url.starts_with("https://open.spotify.com/")) return "Spotify";
  if (url.starts_with("https://music.apple.com/")) return "Apple Music";
  return "YouTube";
}

// Empty text is blank, since the loop never runs. The scan steps over whole UTF-8 sequences: E2 80
// 8A (U+200A) is skipped as three bytes, while E2 80 8B is one past the range and returns false.
bool blank(std::string_view text) {
  // Unicode white space at both ends: ASCII space and controls, NBSP, the U+2000 block and the like.
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
      ++i;
    } else if (text.substr(i, 2) == "\xC2\xA0" || text.substr(i, 2) == "\xC2\x85") {
      i += 2;
    } else if (text.substr(i, 3) == "\xE1\x9A\x80" || text.substr(i, 3) == "\xE3\x80\x80" ||
               text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9" ||
               text.substr(i, 3) == "\xE2\x80\xAF" || text.substr(i, 3) == "\xE2\x81\x9F" ||
               (text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
                static_cast<unsigned char>(text[i + 2]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 2]) <= 0x8A)) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// Counts UTF-8 code points by leaving out continuation bytes, which have the form 10xxxxxx: of the
// pair C3 A9 just C3 is counted.
std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The 1-based number of the first choice of this entry's reference, or 0.
std::size_t choice_number(const model::world_reader::Selection& selection, std::string_view entry,
                          std::string_view reference) {
  for (std::size_t n = 0; n < selection.media_references.size(); ++n) {
    const auto& choice = selection.media_references[n];
    if (choice.entry_id == entry && choice.reference_id == reference) return n + 1;
  }
  return 0;
}

}  // namespace

std::string render_entry_media_section(const model::WorldEntity& entry,
                                       const model::world_reader::Selection& selection,
                                       std::string_view media_label) {
  std::string items;
  // Items keep the entry's own order but carry the selection's numbers: if the entry lists r1, r2
  // and the choices are r2, r1, then r1 comes first with number 2.
  for (const model::WorldMediaReference& reference : entry.media_references) {
    const std::size_t number = choice_number(selection, entry.id, reference.id);
    if (number == 0) continue;
    const std::string title = selection.allow_external_links ? "<a href=\"" + html_escape(reference.url) +
                                                                   "\" rel=\"noreferrer noopener\">" +
                                                                   html_escape(reference.title) + "</a>"
                                                             : html_escape(reference.title);
    const std::string marker =
        selection.media_playback ? " data-media=\"reader-media-" + std::to_string(number) + "\"" : "";
    items += "<li" + marker + "><span class=\"reader-media-provider\">" +
             std::string(provider(reference.url)) + "</span><h3>" + title +
             "</h3><p class=\"reader-media-source\">" + html_escape(reference.url) + "</p></li>";
  }
  if (items.empty()) return {};
  return "<section class=\"reader-media\"><h2>" + html_escape(media_label) + "</h2><ul>" + items +
         "</ul></section>";
}

Result<std::string> render_reader_media(const model::World& world,
                                        const model::world_reader::Selection& selection,
                                        const Labels& labels) {
  if (!selection.media_playback) return std::string();
  const LabelMap& playback = labels.playback;
  // Equal size plus the presence of all seven keys leaves no room for an extra one, and it means
  // playback.at below cannot throw.
  bool valid = playback.size() == std::size(kPlaybackKeys);
  for (const char* key : kPlaybackKeys) {
    auto found = playback.find(key);
    valid = valid && found != playback.end() && !blank(found->second) && characters(found->second) <= 500;
  }
  if (!valid) return make_error("Invalid reader playback labels.");
  std::string json = "{\"choices\":[";
  for (std::size_t n = 0; n < selection.media_references.size(); ++n) {
    const auto& choice = selection.media_references[n];
    const model::WorldEntity* entry = nullptr;
    for (const model::WorldEntity& e : world.entities)
      if (e.id == choice.entry_id) {
        entry = &e;
        break;
      }
    if (!entry) return make_error("Missing media entry");
    const model::WorldMediaReference* reference = nullptr;
    for (const model::WorldMediaReference& r : entry->media_references)
      if (r.id == choice.reference_id) {
        reference = &r;
        break;
      }
    if (!reference) return make_error("Missing media reference");
    if (n) json += ',';
    json += "{\"id\":";
    json::append_quoted(json, "reader-media-" + std::to_string(n + 1));
    json += ",\"title\":";
    json::append_quoted(json, reference->title);
    json += ",\"url\":";
    json::append_quoted(json, reference->url);
    json += '}';
  }
  json += "],\"labels\":{";
  for (std::size_t k = 0; k < std::size(kPlaybackKeys); ++k) {
    if (k) json += ',';
    json::append_quoted(json, kPlaybackKeys[k]);
    json += ':';
    json::append_quoted(json, playback.at(kPlaybackKeys[k]));
  }
  json += "}}";
  // A title or label may contain text that would close the script element, so the finished JSON
  // goes through escape_script_json as a whole.
  return "<script type=\"application/json\" id=\"reader-playback-data\">" + escape_script_json(json) +
         "</script>";
}

}  // namespace sorvel::exporting::world_reader::art
