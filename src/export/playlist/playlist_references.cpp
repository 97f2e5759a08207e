/*
 * Holds what playlist output has to agree on: anchors and picture names, the order in which music
 * destinations are tried, the search for playlists, tracks and chapters, and the wording of cues.
 * The anchor and name functions depend on nothing but their arguments, so the markup and the later
 * link step arrive at the same strings separately. Lookups go through the book's sections, nested
 * volumes and box set members included, and answer pointers into the book, which must outlive them
 * unchanged. Labels and cue texts are returned unescaped, so a caller writing markup has to escape
 * them.
 */
#include "src/export/playlist/playlist_references.hpp"

#include <array>

#include "model/story/utf.hpp"
#include "src/export/checks/listening_url.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/docx/docx_package.hpp"
#include "src/export/shrink/package_url.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::exporting {
namespace {

// Web-player hosts named after their service when a destination has no label of its own.
constexpr std::string_view kAppleMusicHost = "music.apple.com";
constexpr std::string_view kSpotifyHost = "open.spotify.com";

// Blank as the track line judges it: absent, or nothing but Unicode white space.
bool blank(const model::OptionalText& text) { return !text || model::utf::is_blank(*text); }

// Appends in reading order, going into a volume's sections before moving on to the next section.
// The pointers lead to the nodes in the book, so adding or removing nodes afterwards would leave
// them dangling.
void collect_nodes(const std::vector<model::Section>& sections,
                   std::vector<const model::ContentNode*>& nodes) {
  for (const model::Section& section : sections) {
    if (const auto* volume = std::get_if<model::Volume>(&section)) collect_nodes(volume->sections, nodes);
    if (const auto* blocks = section_nodes(section))
      for (const model::ContentNode& node : *blocks) nodes.push_back(&node);
  }
}

// One language's labels under its two-letter code. The rows are filled by position, so the four
// texts must keep the order used in kEnglish.
struct LabelRow {
  std::string_view code;
  CueLabels labels;
};

constexpr CueLabels kEnglish{"For this moment", "From the playlist", "Music reference unavailable",
                             "Return to passage"};

// The size is written out and must follow the number of rows: one row too many does not compile,
// and a missing one would leave an empty row at the end.
constexpr std::array<LabelRow, 16> kLabelRows{{
    {"fr", {"Pour cet instant", "Dans la playlist", "Référence musicale indisponible", "Retour au passage"}},
    {"de",
     {"Für diesen Moment", "Aus der Playlist", "Musikverweis nicht verfügbar", "Zurück zur Textstelle"}},
    {"es", {"Para este momento", "De la playlist", "Referencia musical no disponible", "Volver al pasaje"}},
    {"nl",
     {"Voor dit moment", "Uit de afspeellijst", "Muziekverwijzing niet beschikbaar",
      "Terug naar de passage"}},
    {"pl", {"Na tę chwilę", "Z playlisty", "Odnośnik muzyczny niedostępny", "Wróć do fragmentu"}},
    {"cs", {"Pro tuto chvíli", "Z playlistu", "Hudební odkaz není dostupný", "Zpět k úryvku"}},
    {"ro",
     {"Pentru acest moment", "Din lista de redare", "Referință muzicală indisponibilă", "Înapoi la pasaj"}},
    {"it",
     {"Per questo momento", "Dalla playlist", "Riferimento musicale non disponibile",
      "Torna al brano di testo"}},
    {"pt",
     {"Para este momento", "Da lista de reprodução", "Referência musical indisponível", "Voltar à passagem"}},
    {"nb",
     {"For dette øyeblikket", "Fra spillelisten", "Musikkreferanse utilgjengelig", "Tilbake til avsnittet"}},
    {"no",
     {"For dette øyeblikket", "Fra spillelisten", "Musikkreferanse utilgjengelig", "Tilbake til avsnittet"}},
    {"nn",
     {"For denne augneblinken", "Frå spelelista", "Musikkreferanse utilgjengeleg", "Tilbake til avsnittet"}},
    {"sv", {"För det här ögonblicket", "Från spellistan", "Musikreferens saknas", "Tillbaka till texten"}},
    {"da",
     {"Til dette øjeblik", "Fra afspilningslisten", "Musikhenvisning ikke tilgængelig",
      "Tilbage til afsnittet"}},
    {"fi",
     {"Tähän hetkeen", "Soittolistalta", "Musiikkiviite ei ole käytettävissä", "Takaisin tekstikohtaan"}},
    {"is",
     {"Fyrir þessa stund", "Af spilunarlistanum", "Tónlistartilvísun ekki tiltæk", "Aftur að textanum"}},
}};

}  // namespace

// Two digits a byte, so "a1" becomes "6131". Different texts never give the same result, and it
// holds only 0-9 and a-f, so ids with quotes, spaces or any other character can go into an
// attribute or a comment unescaped.
std::string hex_text(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and index before the digits; as
    // unsigned, 0xC3 gives "c3".
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

// Playlist "p1" with track "t2" gives "playlist-7031-track-7432". The word "track" has letters
// that are no hex digits, so a track's anchor can never equal that of another playlist.
std::string playlist_anchor_id(std::string_view playlist_id, const std::string* track_id) {
  std::string anchor = "playlist-" + hex_text(playlist_id);
  if (track_id) anchor += "-track-" + hex_text(*track_id);
  return anchor;
}

std::string cue_anchor(std::string_view cue_id) { return "listening-cue-" + hex_text(cue_id); }

// The name depends on the address alone, so destinations that share an address share one picture.
// Callers pass the address as valid_listening_url returns it; another spelling would give another
// name.
std::string qr_image_name(std::string_view url) {
  return "playlist-qr-" + persistence::content_hash_hex(url) + ".png";
}

// The same five references as the DOCX writer's attribute escape (the apostrophe as "&apos;").
std::string escape_playlist_xhtml(std::string_view text) { return escape_xml_attr(text); }

// A label of its own wins, unless it is blank. Otherwise the host decides: the two known players
// get their service's name, any other host is shown as it is, and an address that cannot be parsed
// as an absolute URL gives an empty label.
std::string music_destination_label(const model::MusicDestination& destination) {
  if (!blank(destination.label)) return *destination.label;
  // The label names where the address leads, whatever its scheme: whether it may be linked is
  // the link's own question. An opaque base lets only an absolute URL through.
  shrink::PackageUrl no_base;
  no_base.scheme = "x-no-base";
  no_base.hierarchical = false;
  const auto url = shrink::parse_url_reference(destination.url, no_base);
  if (!url) return {};
  const std::string& host = url->host;
  if (host == kAppleMusicHost) return "Apple Music";
  if (host == kSpotifyHost) return "Spotify";
  return host;
}

// Counts from one and pads to two digits: index 0 gives "01", 9 gives "10" and 99 gives "100".
std::string playlist_track_number(std::size_t index) {
  const std::string number = std::to_string(index + 1);
  return number.size() < 2 ? "0" + number : number;
}

// Each call answers the next usable destination, the track's first and then the playlist's, and
// null once both are used up. The positions live in `walk`, so a walk runs once and a new search
// needs a new one. With a track holding one unusable and one usable address and a playlist holding
// one usable address, the calls give the track's second, the playlist's, then null.
const model::MusicDestination* next_linked_music_destination(LinkedMusicWalk& walk) {
  const auto next = [](const std::vector<model::MusicDestination>& destinations,
                       std::size_t& at) -> const model::MusicDestination* {
    while (at < destinations.size()) {
      // The position moves on before the test, so neither a skipped nor a returned destination
      // comes up again.
      const model::MusicDestination& destination = destinations[at++];
      if (valid_listening_url(destination.url)) return &destination;
    }
    return nullptr;
  };
  if (walk.track)
    if (const model::MusicDestination* found = next(walk.track->destinations, walk.track_at)) return found;
  if (walk.playlist) return next(walk.playlist->destinations, walk.playlist_at);
  return nullptr;
}

// A null id takes the first usable destination. With an id, one whose address is unusable is
// passed over as if it were absent, and the answer is null rather than some other destination.
const model::MusicDestination* choose_music_destination(const model::PlaylistBlock& playlist,
                                                        const model::PlaylistTrack* track,
                                                        const std::string* destination_id) {
  LinkedMusicWalk walk{track, &playlist};
  while (const model::MusicDestination* destination = next_linked_music_destination(walk))
    if (!destination_id || destination->id == *destination_id) return destination;
  return nullptr;
}

std::vector<const model::ContentNode*> collect_story_nodes(const std::vector<model::Section>& sections) {
  std::vector<const model::ContentNode*> nodes;
  collect_nodes(sections, nodes);
  return nodes;
}

// The book's own sections come first, then the box set members in their order, which also decides
// which playlist wins in find_playlist_block.
std::vector<const model::ContentNode*> collect_book_story_nodes(const model::Book& book) {
  std::vector<const model::ContentNode*> nodes;
  collect_nodes(book.sections, nodes);
  if (book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books) collect_nodes(member.sections, nodes);
  return nodes;
}

// Gathers the nodes of the whole book on each call, so a caller with many lookups pays for it
// every time. The first playlist with the id wins, and the pointer stays good after the temporary
// list is gone because it leads into the book.
const model::PlaylistBlock* find_playlist_block(const model::Book& book, std::string_view playlist_id) {
  for (const model::ContentNode* node : collect_book_story_nodes(book))
    if (const auto* playlist = std::get_if<model::PlaylistBlock>(node);
        playlist && playlist->id == playlist_id)
      return playlist;
  return nullptr;
}

const model::PlaylistTrack* playlist_track_by_id(const model::PlaylistBlock& playlist,
                                                 std::string_view track_id) {
  for (const model::PlaylistTrack& track : playlist.tracks)
    if (track.id == track_id) return &track;
  return nullptr;
}

// Searches depth first through volumes and stops at the first chapter with the id; other kinds of
// section are passed over.
std::optional<std::string> chapter_title_by_id(const std::vector<model::Section>& sections,
                                               const std::string& id) {
  for (const model::Section& section : sections) {
    if (const auto* chapter = std::get_if<model::Chapter>(&section); chapter && chapter->id == id)
      return chapter->title;
    if (const auto* volume = std::get_if<model::Volume>(&section))
      if (auto title = chapter_title_by_id(volume->sections, id)) return title;
  }
  return std::nullopt;
}

// The book's own chapters take precedence; members are searched only while no title has been
// found.
std::optional<std::string> track_chapter_title(const model::Book& book, const std::string& chapter_id) {
  auto title = chapter_title_by_id(book.sections, chapter_id);
  if (!title && book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books)
      if (!title) title = chapter_title_by_id(member.sections, chapter_id);
  return title;
}

CueLabels listening_cue_labels(const model::Book& book) {
  const std::string_view language = book.metadata.language;
  // Cuts off region and script: "pt-BR" and "pt_BR" both give "pt", and a language without a
  // separator stays whole.
  const std::string_view primary = language.substr(0, language.find_first_of("-_"));
  // Codes of any other length, the empty one included, get English, as do two-letter codes without
  // a row.
  if (primary.size() != 2) return kEnglish;
  for (const LabelRow& row : kLabelRows)
    if (row.code == primary) return row.labels;
  return kEnglish;
}

// Joins a lead-in and a title with a middle dot. The caption, when not blank, is the lead-in;
// otherwise a label is, chosen by `reference`.
std::string listening_cue_text(const model::Book& book, const model::ListeningCueBlock& cue, bool reference) {
  const CueLabels labels = listening_cue_labels(book);
  const bool captioned = !blank(cue.caption);
  const model::PlaylistBlock* playlist = find_playlist_block(book, cue.playlist_id);
  const model::PlaylistTrack* track =
      playlist && cue.track_id ? playlist_track_by_id(*playlist, *cue.track_id) : nullptr;
  // A track id that leads nowhere counts as a missing reference even when the playlist exists; the
  // playlist's title is not used in its place.
  if (!playlist || (cue.track_id && !track))
    return captioned ? *cue.caption : std::string(labels.unavailable);
  std::string title;
  if (track)
    title = playlist_track_label(*track);
  else
    title = blank(playlist->title) ? std::string(labels.from_playlist) : *playlist->title;
  const std::string prefix =
      captioned ? *cue.caption : std::string(reference ? labels.from_playlist : labels.for_moment);
  // An uncaptioned reference to an untitled playlist has the same label as lead-in and title, and
  // would otherwise read "From the playlist · From the playlist".
  return prefix == title ? title : prefix + " \u00b7 " + title;
}

}  // namespace sorvel::exporting
