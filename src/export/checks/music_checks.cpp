/*
 * Judges the playlists and listening cues that one edition includes and turns what is broken into
 * findings. playlist_and_cue_findings gathers chapter ids, then the included blocks of the book
 * and its box set members, and runs check_playlist and check_cue over them. These share one
 * CheckContext, which carries the edition's choice and the growing list, so the ids must be in
 * place before the first check. check_playlist_and_cue_references runs the version gate first and
 * condenses the errors into one text; warnings alone let the export go on.
 */
#include "src/export/checks/music_checks.hpp"

#include <set>
#include <unordered_set>

#include "model/story/utf.hpp"
#include "src/export/checks/listening_url.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/playlist/playlist_references.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::exporting {

namespace fs = std::filesystem;
using export_risk::PrintRiskFinding;
using export_risk::push_print_risk_finding;
using export_risk::RiskLevel;

namespace {

constexpr std::uint8_t kError = static_cast<std::uint8_t>(RiskLevel::error);
constexpr std::uint8_t kWarning = static_cast<std::uint8_t>(RiskLevel::warning);
constexpr std::size_t kErrorsShown = 5;

std::string quoted(const std::string& title) { return "\u2018" + title + "\u2019"; }

// Goes down into volumes, so a chapter nested in one is found too. Only chapter ids enter the set:
// a track assigned to a volume's own id is treated as having lost its chapter.
void collect_chapter_ids(const std::vector<model::Section>& sections, std::unordered_set<std::string>& ids) {
  for (const model::Section& section : sections) {
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) ids.insert(chapter->id);
    if (const auto* volume = std::get_if<model::Volume>(&section)) collect_chapter_ids(volume->sections, ids);
  }
}

// The asset's file must be a regular file the exporters can load: named as `project_asset_path`
// allows, under "assets/", reached without leaving the project.
bool artwork_file_exists(const model::Book& book, const fs::path& project, const std::string& asset_id) {
  for (const model::ImageAsset& asset : book.assets) {
    if (asset.id != asset_id) continue;
    auto path = project_asset_path(project, asset.filename);
    std::error_code error;
    // symlink_status judges the last path component itself, so an asset that is a link is refused
    // even when it leads to a regular file. With the error_code overload a missing file is a plain
    // "no" instead of an exception. A failed file does not end the loop; a later asset with the
    // same id may still match.
    if (path && fs::is_regular_file(fs::symlink_status(*path, error))) return true;
  }
  return false;
}

bool has_valid_destination(const model::PlaylistBlock& playlist, const std::string& id) {
  LinkedMusicWalk walk{nullptr, &playlist};
  while (const model::MusicDestination* destination = next_linked_music_destination(walk))
    if (destination->id == id) return true;
  return false;
}

// Holds references to the caller's book and project path, so it must not outlive the call that
// builds it.
struct CheckContext {
  const model::Book& book;
  const fs::path& project;
  bool print = false;
  std::unordered_set<std::string> chapter_ids;
  std::vector<PrintRiskFinding> findings;
};

void check_playlist(CheckContext& c, const model::PlaylistBlock& playlist) {
  const model::PlaylistPresentation& shown = c.print ? playlist.print : playlist.ebook;
  // A playlist hidden in this edition is not checked at all, so the same broken link can stop the
  // EPUB and leave the print PDF alone.
  if (!shown.visible) return;
  std::set<std::string> seen;
  for (const model::PlaylistTrack& track : playlist.tracks) {
    // An empty id is reported without entering the set. Ids "a", "a", "" give two findings: one
    // for the second "a" and one for the empty id.
    if (track.id.empty() || !seen.insert(track.id).second)
      push_print_risk_finding(c.findings, playlist.id, "playlist-track-id",
                              "Give every playlist entry a unique identifier before export.", kError);
    // Unicode white space too: a title of only no-break or ideographic spaces prints as nothing.
    if (model::utf::is_blank(track.title) || model::utf::is_blank(track.artist))
      push_print_risk_finding(
          c.findings, playlist.id, "playlist-track-incomplete",
          "Complete each track's title and artist, or remove the empty track before exporting.", kError);
    if (track.group_id) {
      bool found = false;
      for (const model::PlaylistGroup& group : playlist.groups) found = found || group.id == *track.group_id;
      if (!found)
        push_print_risk_finding(c.findings, playlist.id, "playlist-group-missing",
                                "The group for " + quoted(track.title) +
                                    " was removed. Choose a current group or clear its group assignment.",
                                kError);
    }
    // The ids were gathered without regard to the target, so a chapter that is merely left out of
    // this edition does not count as removed.
    if (track.chapter_id && !c.chapter_ids.count(*track.chapter_id))
      push_print_risk_finding(c.findings, playlist.id, "playlist-chapter-missing",
                              "The chapter assigned to " + quoted(track.title) +
                                  " was removed. Reassign it or clear the chapter association.",
                              kWarning);
    // The disk is touched last, and only when artwork is shown. An empty asset id means no artwork
    // here, whereas an empty group id above is looked up like any other.
    if (shown.show_artwork && track.artwork_asset_id && !track.artwork_asset_id->empty() &&
        !artwork_file_exists(c.book, c.project, *track.artwork_asset_id))
      push_print_risk_finding(c.findings, playlist.id, "playlist-artwork-missing",
                              "Restore the artwork for " + quoted(track.title) +
                                  ", choose another image, or turn artwork off for this edition.",
                              kError);
    // Each bad link has its own finding, whether or not a QR code uses it: a track with two plain
    // http addresses is reported twice.
    for (const model::MusicDestination& destination : track.destinations)
      if (!valid_listening_url(destination.url))
        push_print_risk_finding(c.findings, playlist.id, "playlist-link-invalid",
                                "Use a complete HTTPS listening URL for " + quoted(track.title) + ".",
                                kError);
  }
  for (const model::MusicDestination& destination : playlist.destinations)
    if (!valid_listening_url(destination.url))
      push_print_risk_finding(c.findings, playlist.id, "playlist-link-invalid",
                              "Use a complete HTTPS playlist URL before exporting.", kError);
  for (const std::string& id : shown.qr_destination_ids)
    if (!has_valid_destination(playlist, id))
      push_print_risk_finding(
          c.findings, playlist.id, "playlist-qr-destination-missing",
          "A selected playlist QR destination was removed. Select an existing listening link or "
          "switch that QR off.",
          kError);
}

void check_cue(CheckContext& c, const model::ListeningCueBlock& cue) {
  const model::ListeningCuePresentation& shown = c.print ? cue.print : cue.ebook;
  const auto& settings = c.book.export_settings;
  const std::optional<bool>& cues_on =
      c.print ? settings.include_listening_cues_in_print : settings.include_listening_cues_in_ebook;
  // An unset setting counts as on; only an explicit false skips the cue. Leaving here before the
  // lookup is what lets an author clear a dangling reference by hiding the cue.
  if (!cues_on.value_or(true) || shown.mode == model::ListeningCueMode::hidden) return;

  const model::PlaylistBlock* playlist = find_playlist_block(c.book, cue.playlist_id);
  const model::PlaylistTrack* track =
      playlist && cue.track_id ? playlist_track_by_id(*playlist, *cue.track_id) : nullptr;
  // A null track has two meanings: the cue names none and stands for the whole playlist, which is
  // fine, or the named track is gone. cue.track_id tells them apart.
  if (!playlist || (cue.track_id && !track)) {
    push_print_risk_finding(
        c.findings, cue.id, "listening-cue-reference-missing",
        "A listening cue points to a removed playlist or track. Reassign the cue or hide it for "
        "this edition.",
        kError);
    // The code below dereferences the playlist, so a lost reference has to end here; a cue
    // therefore yields at most one finding.
    return;
  }
  if (!shown.show_qr) return;
  const std::string* wanted = shown.destination_id ? &*shown.destination_id : nullptr;
  if (!choose_music_destination(*playlist, track, wanted))
    push_print_risk_finding(
        c.findings, cue.id, "listening-cue-qr-missing",
        "This listening cue has no valid QR destination. Add a track/playlist URL, choose a "
        "current link, or turn its QR off.",
        kError);
}

}  // namespace

std::vector<PrintRiskFinding> playlist_and_cue_findings(const model::Book& book, const fs::path& project,
                                                        std::string_view target) {
  // The values follow the member order of CheckContext, so a member added or moved there changes
  // what is set here. The target is compared exactly: anything but "print" is judged as an ebook.
  CheckContext c{book, project, target == "print", {}, {}};
  // The box set's books share this one set with the main sections, so a track in one member may
  // name a chapter of another without a warning.
  collect_chapter_ids(book.sections, c.chapter_ids);
  if (book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books)
      collect_chapter_ids(member.sections, c.chapter_ids);

  std::vector<const model::ContentNode*> blocks;
  blocks_included_for_target(book.sections, target, blocks);
  if (book.box_set_books)
    for (const model::BoxSetBook& member : *book.box_set_books)
      blocks_included_for_target(member.sections, target, blocks);
  // Every playlist is judged before any cue, so the first errors shown are the playlists'.
  for (const model::ContentNode* node : blocks)
    if (const auto* playlist = std::get_if<model::PlaylistBlock>(node)) check_playlist(c, *playlist);
  for (const model::ContentNode* node : blocks)
    if (const auto* cue = std::get_if<model::ListeningCueBlock>(node)) check_cue(c, *cue);
  // The list is a member of a local, not a local itself, so without the move it would be copied.
  return std::move(c.findings);
}

std::optional<std::string> check_playlist_and_cue_references(const model::Book& book, const fs::path& project,
                                                             std::string_view target) {
  // When the gate refuses, its text is the whole answer and no playlist is examined.
  if (auto gate = persistence::check_bible_source_music(book); !gate) return gate.error();
  std::string listed;
  std::size_t errors = 0;
  for (const PrintRiskFinding& finding : playlist_and_cue_findings(book, project, target)) {
    if (!export_risk::is_error(finding) || errors == kErrorsShown) continue;
    // The count is tested before it grows, so the first message gets no line break in front: A and
    // B become "A\nB". Once it reaches five, the test above skips the rest.
    listed += (errors++ ? "\n" : "") + finding.message;
  }
  if (errors == 0) return std::nullopt;
  return "Check your playlist before exporting:\n" + listed;
}

}  // namespace sorvel::exporting
