// A book's music in the EPUB: the playlist and cue markup, the links settled across pages once
// every page exists, the return links, and the QR pictures that are drawn only when shown.
#include "src/export/playlist/playlist_links.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/export/epub/node_markup.hpp"
#include "src/export/playlist/playlist_markup.hpp"
#include "src/export/playlist/playlist_references.hpp"

namespace sorvel::exporting {
namespace {

// Without a label the field keeps its default, and the name shown is then taken from the address's
// host.
model::MusicDestination destination(std::string id, std::string url, std::optional<std::string> label = {}) {
  model::MusicDestination d;
  d.id = std::move(id);
  d.url = std::move(url);
  if (label) d.label = *label;
  return d;
}

// The artist is fixed, so expected texts can rely on entries such as "Lights — The Gulls".
model::PlaylistTrack track(std::string id, std::string title,
                           std::vector<model::MusicDestination> destinations = {}) {
  model::PlaylistTrack t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.artist = "The Gulls";
  t.destinations = std::move(destinations);
  return t;
}

// The track id has no default here: each caller says whether the cue means one track or, with {},
// the whole playlist.
model::ListeningCueBlock cue(std::string id, std::string playlist, std::optional<std::string> track_id,
                             std::optional<std::string> caption = {}) {
  model::ListeningCueBlock c;
  c.id = std::move(id);
  c.playlist_id = std::move(playlist);
  if (track_id) c.track_id = *track_id;
  if (caption) c.caption = *caption;
  return c;
}

model::Chapter chapter(std::string id, std::vector<model::ContentNode> nodes) {
  model::Chapter c;
  c.id = std::move(id);
  // Reads c.id and not id, since id has been moved from by now and its content can no longer be
  // relied on.
  c.title = "Chapter " + c.id;
  c.nodes = std::move(nodes);
  return c;
}

// "Harbour" (tracks t1 and t2, the playlist's own address with its QR picture wanted) in one
// chapter, and cues in another: to the whole playlist, twice to t1, to a track that is gone and to
// a playlist that is gone.
model::Book harbour_book() {
  model::PlaylistBlock playlist;
  playlist.id = "pl";
  playlist.title = "Harbour";
  // Only t1 has an address of its own and only t1 is named by cues, so t2 shows what an entry
  // without links or returns looks like.
  playlist.tracks = {track("t1", "Lights", {destination("t1-shop", "https://shop.example/lights")}),
                     track("t2", "Boats")};
  playlist.destinations = {destination("web", "  https://Listen.Example.org/harbour  ", "Listen"),
                           destination("old", "http://listen.example.org/harbour")};
  playlist.ebook.qr_destination_ids = {"web", "old"};
  model::Book book;
  book.metadata.language = "en";
  // Other tests pick nodes by position: nodes[0] of the first chapter is the playlist and nodes[1]
  // of the second is c-now. A cue inserted before c-now would change what they test. The order of
  // c-now and c-later is also the order expected of the return links.
  book.sections = {chapter("a", {playlist}),
                   chapter("b", {cue("c-all", "pl", {}, " \u00a0 "), cue("c-now", "pl", "t1", "Now"),
                                 cue("c-later", "pl", "t1", " Later "), cue("c-gone", "pl", "t9", "Gone"),
                                 cue("c-lost", "nowhere", {})})};
  return book;
}

// The pages as the EPUB writer makes them: each chapter's blocks one after another.
DocumentTexts pages_of(const model::Book& book) {
  // Each entry is a file name with its text, in the order of the sections, so pages[0] is a.xhtml
  // and pages[1] is b.xhtml. The texts still hold the playlist-target: and playlist-returns:
  // markers that resolve_playlist_links settles later.
  DocumentTexts pages;
  for (const model::Section& section : book.sections) {
    // std::get throws if the section is not a chapter, so this helper suits only books without
    // volumes at the top level.
    const auto& c = std::get<model::Chapter>(section);
    std::string text;
    for (const model::ContentNode& node : c.nodes) {
      // Nodes of other kinds add nothing to the page.
      if (const auto* playlist = std::get_if<model::PlaylistBlock>(&node))
        text += render_playlist_xhtml(*playlist, book, book.assets);
      if (const auto* listening = std::get_if<model::ListeningCueBlock>(&node))
        text += listening_cue_xhtml(*listening, book);
    }
    pages.emplace_back(c.id + ".xhtml", text);
  }
  return pages;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ResolvePlaylistLinks, CuesLinkAcrossPagesAndEntriesLinkBack) {
  const model::Book book = harbour_book();
  DocumentTexts pages = pages_of(book);
  // The call rewrites the page texts in place, which is why the assertions below read the same
  // vector. The references into it are taken after the call.
  ASSERT_TRUE(resolve_playlist_links(book, pages));
  const std::string& list = pages[0].second;
  const std::string& cues = pages[1].second;
  const std::string playlist = playlist_anchor_id("pl");
  // Anchors spell ids as the hex of their bytes: "pl" is 70 6c and "t1" is 74 31. The value is
  // written out here so that the test pins the form itself and does not merely repeat the function
  // that makes it.
  const std::string lights = "playlist-706c-track-7431";
  EXPECT_EQ(playlist, "playlist-706c");

  // A cue to the whole playlist and cues to one track link to the page that holds them.
  EXPECT_TRUE(
      holds(cues, "<aside id=\"listening-cue-632d616c6c\" class=\"listening-cue\"><p><a href=\"a.xhtml#" +
                      playlist + "\">For this moment \u00b7 Harbour</a></p></aside>"));
  EXPECT_TRUE(holds(cues, "<a href=\"a.xhtml#" + lights + "\">Now \u00b7 Lights \u2014 The Gulls</a>"));
  // A cue whose track or playlist is gone keeps its words without a link.
  EXPECT_TRUE(
      holds(cues, "<aside id=\"" + cue_anchor("c-gone") + "\" class=\"listening-cue\"><p>Gone</p></aside>"));
  // This is c-lost, which has neither a playlist nor a caption, so the label for a missing
  // reference is all that is left to show.
  EXPECT_TRUE(holds(cues, "<p>Music reference unavailable</p>"));

  // The playlist links back to its blank-captioned cue (a no-break space is white space too); the track to
  // both of its cues, in book order, a caption used with its blanks; the entry without cues keeps no
  // placeholder.
  EXPECT_TRUE(holds(list, "<!--playlist-returns:" + playlist + "-->") == false);
  // The caption of c-all is only white space, so the return link falls back to the language's
  // standard words.
  EXPECT_TRUE(holds(list,
                    "<p class=\"playlist-returns\"><a href=\"b.xhtml#listening-cue-632d616c6c\">Return to "
                    "passage</a></p>"));
  EXPECT_TRUE(holds(list, "<p class=\"playlist-returns\"><a href=\"b.xhtml#" + cue_anchor("c-now") +
                              "\">Now</a> \u00b7 <a href=\"b.xhtml#" + cue_anchor("c-later") +
                              "\"> Later </a></p>"));
  // A marker left behind would reach the reader as a dead link or a stray comment, so every page
  // is searched and not just the two that hold music.
  for (const auto& [name, text] : pages) {
    EXPECT_FALSE(holds(text, "playlist-target:")) << name;
    EXPECT_FALSE(holds(text, "<!--playlist-returns:")) << name;
  }
  const std::size_t boats = list.find("id=\"playlist-706c-track-7432\"");
  // If the entry were missing, the search below would start at npos, find nothing and pass without
  // having tested anything.
  ASSERT_NE(boats, std::string::npos);
  EXPECT_EQ(list.find("playlist-returns", boats), std::string::npos);
}

TEST(ResolvePlaylistLinks, MarkersWithoutAPageAreUnwrappedAndBrokenOnesLeft) {
  model::Book book = harbour_book();
  // The playlist's page a.xhtml is left out. The odd page names an anchor that no page holds and
  // ends in a link whose quote and tag are never closed.
  DocumentTexts pages = {
      {"b.xhtml",
       listening_cue_xhtml(
           std::get<model::ListeningCueBlock>(std::get<model::Chapter>(book.sections[1]).nodes[1]), book)},
      {"odd.xhtml",
       "<p><a href=\"playlist-target:playlist-00\">kept words</a> and "
       "<!--playlist-returns:playlist-00--> then <a href=\"playlist-target:open"},
  };
  ASSERT_TRUE(resolve_playlist_links(book, pages));
  // The playlist's page is not in this package: the cue's words stay, without the link.
  EXPECT_TRUE(holds(pages[0].second, "<p>Now \u00b7 Lights \u2014 The Gulls</p>"));
  // Unwrapping keeps the link's words, and the emptied placeholder leaves the blanks on both
  // sides, hence the two blanks after "and". The unfinished link at the end is not a complete
  // marker and stays as it was, without keeping the loop from ending.
  EXPECT_EQ(pages[1].second, "<p>kept words and  then <a href=\"playlist-target:open");
}

// Each marker is the first the page holds at that moment, so one that takes shape where an
// unwrapped link or an emptied placeholder was taken out is settled too.
TEST(ResolvePlaylistLinks, AMarkerFormedWhereAnotherWasTakenOutIsSettled) {
  const model::Book book = harbour_book();
  const std::string playlist = playlist_anchor_id("pl");
  // The real pages are needed because the markers formed later point at the playlist's anchor in
  // a.xhtml and at its cue in b.xhtml.
  DocumentTexts pages = pages_of(book);
  // Unwrapping the inner link to "none" joins "playlist-tar" with "get:" into a new
  // playlist-target: link, and uses up the only closing tag. Likewise, removing the inner returns
  // comment joins "<!--playlist-" with "returns:" into a new placeholder. Both new markers name
  // the real playlist.
  pages.emplace_back("odd.xhtml", "<a href=\"playlist-tar<a href=\"playlist-target:none\">get:" + playlist +
                                      "\">Go</a>!<!--playlist-<!--playlist-returns:none-->returns:" + playlist +
                                      "-->");
  ASSERT_TRUE(resolve_playlist_links(book, pages));
  // The newly formed link is pointed at a.xhtml but has no closing tag, since that went with the
  // inner link.
  EXPECT_EQ(pages.back().second,
            "<a href=\"a.xhtml#" + playlist +
                "\">Go!<p class=\"playlist-returns\"><a href=\"b.xhtml#listening-cue-632d616c6c\">Return to "
                "passage</a></p>");
}

TEST(ResolvePlaylistLinks, DrawsOnlyTheQrPicturesAPageShowsOncePerAddress) {
  model::Book book = harbour_book();
  // A reference into the book: the cues pushed below must land in the chapter itself for pages_of
  // to write them.
  auto& nodes = std::get<model::Chapter>(book.sections[1]).nodes;
  // A cue with its QR picture of the same address as the playlist's, and one of the track's shop.
  auto same = cue("c-qr", "pl", {}, "Scan");
  same.ebook.show_qr = true;
  same.ebook.destination_id = "web";
  // No destination is chosen, so the QR picture takes the track's own shop address.
  auto shop = cue("c-shop", "pl", "t1", "Shop");
  shop.ebook.show_qr = true;
  nodes.push_back(same);
  nodes.push_back(shop);
  DocumentTexts pages = pages_of(book);
  // The image name comes from the normalised address, so the cue and the playlist, which both use
  // the destination "web", share one file.
  const std::string web_image = qr_image_name("https://listen.example.org/harbour");
  const std::string shop_image = qr_image_name("https://shop.example/lights");
  EXPECT_TRUE(holds(pages[0].second, "src=\"images/" + web_image + "\" alt=\"Listen\""));
  EXPECT_TRUE(holds(pages[1].second, "src=\"images/" + shop_image + "\""));
  // The plain-http address is listed nowhere.
  EXPECT_FALSE(holds(pages[0].second, "http://"));

  auto images = resolve_playlist_links(book, pages);
  // The streamed error text is evaluated only when the assertion fails, so error() is not called
  // on a good result.
  ASSERT_TRUE(images) << images.error();
  std::vector<std::string> names;
  for (const auto& [name, png] : *images) {
    names.push_back(name);
    // The size is tested first so that the bytes after it can be read. A PNG file has the letters
    // PNG at positions 1 to 3.
    EXPECT_TRUE(png.size() > 8 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G') << name;
  }
  // The pictures come back in order of their names. The test does not assume which of the two
  // names sorts first, so it sorts its own list.
  std::vector<std::string> expected = {web_image, shop_image};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);

  // Wanted but shown on no page (the cue's QR link was never written): not drawn.
  pages = pages_of(book);
  // The pages were built anew just before this, because the first call had already rewritten the
  // earlier ones.
  const std::string reference = "images/" + shop_image;
  // If the reference were not on the page, find would give npos and replace would throw, so the
  // test cannot go on with an unchanged page.
  pages[1].second.replace(pages[1].second.find(reference), reference.size(), "images/elsewhere.png");
  images = resolve_playlist_links(book, pages);
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 1u);
  EXPECT_EQ(images->front().first, web_image);
}

TEST(PlaylistMarkup, GroupsSplitTheNumberedListsAndTheInvitationListsAddressesFirst) {
  model::PlaylistBlock playlist;
  playlist.id = "p";
  playlist.layout = model::PlaylistLayout::listening_invitation;
  playlist.groups = {{"A", "Side A", {}}};
  // The grouping set below runs A, A, none, A, missing. A heading is due whenever a run of tracks
  // in a known group starts, even for a group that was already shown.
  playlist.tracks = {track("1", "Blue & Gold"), track("2", "Two"), track("3", "Three"), track("4", "Four"),
                     track("5", "Five")};
  playlist.tracks[0].version = "Live";
  playlist.tracks[0].group_id = playlist.tracks[1].group_id = playlist.tracks[3].group_id = "A";
  playlist.tracks[4].group_id = "missing";
  // It has no label, so the expected text "Apple Music" has to come from the host.
  playlist.destinations = {destination("d", "https://music.apple.com/album/1")};
  // No assets are passed to the renderer, so the artwork setting has no picture to show; the
  // expected text further down has the number 01 in its place.
  playlist.ebook.show_artwork = true;
  const model::Book book;
  const std::string out = render_playlist_xhtml(playlist, book, {});
  // The order is what matters here: returns placeholder, then the address, then the first heading
  // and list. The invitation layout puts its addresses ahead of the tracks.
  EXPECT_TRUE(
      out.starts_with("<section id=\"playlist-70\" class=\"playlist playlist--listening_invitation\">"
                      "<!--playlist-returns:playlist-70--><div class=\"playlist-destination\"><p><a "
                      "href=\"https://music.apple.com/album/1\">Apple Music</a></p></div>"
                      "<h3 class=\"playlist-group\">Side A</h3><ol class=\"playlist-tracks\" start=\"1\">"))
      << out;
  EXPECT_TRUE(holds(out, "<strong>Blue &amp; Gold (Live)</strong>"));
  EXPECT_TRUE(holds(out, "aria-hidden=\"true\">01</span>"));
  // Group A, no group, group A again, then an unknown group, which counts as none.
  std::string shape;
  // Walks the tags and writes H for a group heading and the start number for a list. Tracks 1 and
  // 2 give H1, track 3 gives 3, track 4 gives H4 and track 5 gives 5, so "H13H45": numbering runs
  // on across lists. Only one digit is read, so this works for start numbers below 10.
  for (std::size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
    if (out.compare(at, 3, "<h3") == 0) shape += "H";
    if (out.compare(at, 3, "<ol") == 0) shape += out.substr(out.find("start=\"", at) + 7, 1);
  }
  EXPECT_EQ(shape, "H13H45");

  // A version, title or note of no-break and ideographic spaces is no text, as in print.
  playlist.tracks[0].version = "\u00a0\u3000";
  playlist.tracks[0].note = "\u00a0";
  // Notes are switched on so that the missing note is due to its blank text and not to the
  // setting.
  playlist.ebook.show_notes = true;
  playlist.title = "\u3000";
  const std::string spaced = render_playlist_xhtml(playlist, book, {});
  EXPECT_TRUE(holds(spaced, "<strong>Blue &amp; Gold</strong>")) << spaced;
  EXPECT_FALSE(holds(spaced, "playlist-heading"));
  EXPECT_FALSE(holds(spaced, "playlist-note"));

  // A playlist hidden in the ebook writes nothing at all, not even an empty section with its
  // anchor.
  playlist.ebook.visible = false;
  EXPECT_EQ(render_playlist_xhtml(playlist, book, {}), "");
}

TEST(ListeningCueMarkup, HiddenOrExcludedCuesWriteNothing) {
  model::Book book = harbour_book();
  auto shown = cue("c", "pl", "t1");
  EXPECT_TRUE(listening_cue_xhtml(shown, book).starts_with("<aside id=\"listening-cue-63\""));
  // The change is made on a copy, so that the cue used for the last check is still a visible one
  // and only the book's setting can silence it.
  auto hidden = shown;
  hidden.ebook.mode = model::ListeningCueMode::hidden;
  EXPECT_EQ(listening_cue_xhtml(hidden, book), "");
  book.export_settings.include_listening_cues_in_ebook = false;
  EXPECT_EQ(listening_cue_xhtml(shown, book), "");
}

// A playlist or cue placed twice in one page keeps its anchors on the first only: ids are unique.
TEST(PlaylistMarkup, APagePlacingABlockTwiceGivesEachIdOnce) {
  const model::Book book = harbour_book();
  // The context remembers which ids have been written. It must be the same object for both passes;
  // a new one for the second pass would hand the ids out again.
  MarkupContext context;
  context.book = &book;
  const auto& playlist = std::get<model::Chapter>(book.sections[0]).nodes[0];
  const auto& listening = std::get<model::Chapter>(book.sections[1]).nodes[1];
  // The two calls in one sum may run in either order, which does no harm as they place different
  // blocks. What counts is that this statement ends before the second placing begins.
  const std::string first =
      content_node_xhtml(playlist, context, false) + content_node_xhtml(listening, context, false);
  const std::string second =
      content_node_xhtml(playlist, context, false) + content_node_xhtml(listening, context, false);
  EXPECT_TRUE(holds(first, "<section id=\"playlist-706c\""));
  EXPECT_TRUE(holds(first, "<li id=\"playlist-706c-track-7431\""));
  EXPECT_TRUE(holds(first, "<aside id=\"" + cue_anchor("c-now") + "\""));
  // The leading blank makes the search match an id attribute and not the end of some longer
  // attribute name.
  EXPECT_FALSE(holds(second, " id=\"")) << second;
  EXPECT_TRUE(holds(second, "<section class=\"playlist playlist--liner_notes\">"));
  // The repeated cue loses its anchor but keeps its link. The link is still a marker, because
  // resolve_playlist_links is not called in this test.
  EXPECT_TRUE(holds(second, "<aside class=\"listening-cue\"><p><a href=\"playlist-target:"));
}

TEST(ListeningCueLabels, ChosenByTheExactTwoLetterPrimarySubtag) {
  // The part before "-" or "_" is compared exactly and with its case. "de-AT" and "de_CH" give
  // "de", while "DE" and "deu" match no entry and fall back to English, as does an empty language.
  // "nb" and "no" share one set of labels.
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"de-AT", "Zurück zur Textstelle"}, {"de_CH", "Zurück zur Textstelle"}, {"de", "Zurück zur Textstelle"},
      {"DE", "Return to passage"},        {"deu", "Return to passage"},       {"", "Return to passage"},
      {"nb", "Tilbake til avsnittet"},    {"no-NO", "Tilbake til avsnittet"}, {"pt-BR", "Voltar à passagem"},
  };
  for (const auto& [language, expected] : cases) {
    model::Book book;
    book.metadata.language = language;
    EXPECT_EQ(listening_cue_labels(book).return_to_passage, expected) << language;
  }
}

TEST(ListeningCueText, CaptionOrLabelThenWhatItPointsAt) {
  model::Book book = harbour_book();
  book.metadata.language = "fr";
  struct Case {
    model::ListeningCueBlock cue;
    // Chooses the opening words for a cue without a caption: false gives "Pour cet instant", true
    // gives "Dans la playlist".
    bool reference;
    std::string expected;
  };
  // A caption replaces the opening words and what the cue points at follows after the dot, but a
  // caption equal to that name is not doubled, so case 4 is just "Harbour". When the track or
  // playlist is gone, the caption stands alone (case 6), or the label for a missing reference does
  // (case 5).
  const std::vector<Case> cases = {
      {cue("1", "pl", {}), false, "Pour cet instant \u00b7 Harbour"},
      {cue("2", "pl", {}), true, "Dans la playlist \u00b7 Harbour"},
      {cue("3", "pl", "t1", "Ici"), false, "Ici \u00b7 Lights \u2014 The Gulls"},
      {cue("4", "pl", {}, "Harbour"), false, "Harbour"},
      {cue("5", "pl", "t9"), false, "Référence musicale indisponible"},
      {cue("6", "nowhere", {}, "Mine"), false, "Mine"},
      // A caption of no-break spaces is no caption.
      {cue("7", "pl", {}, "\u00a0\u00a0"), false, "Pour cet instant \u00b7 Harbour"},
  };
  for (const Case& c : cases) EXPECT_EQ(listening_cue_text(book, c.cue, c.reference), c.expected) << c.cue.id;
}

TEST(ChooseMusicDestination, NamedDestinationOrTheFirstUsableWithoutFallback) {
  model::PlaylistBlock playlist;
  playlist.destinations = {destination("bad", "http://x.example/"),
                           destination("good", "https://x.example/")};
  const model::PlaylistTrack own = track("t", "T", {destination("mine", "https://t.example/")});
  // The chosen id is passed by pointer, where null means no choice was made, so the ids need
  // variables whose address can be taken.
  const std::string bad = "bad", good = "good";
  // A named but unusable destination gives null even though "good" is usable; only an absent name
  // starts the search for the first usable one.
  EXPECT_EQ(choose_music_destination(playlist, nullptr, &bad), nullptr);
  // Comparing addresses shows that the result points into the playlist or track passed in and is
  // no copy, so it is valid only as long as that object is unchanged and alive.
  EXPECT_EQ(choose_music_destination(playlist, nullptr, &good), &playlist.destinations[1]);
  EXPECT_EQ(choose_music_destination(playlist, nullptr, nullptr), &playlist.destinations[1]);
  EXPECT_EQ(choose_music_destination(playlist, &own, nullptr), &own.destinations[0]);
  // A name may belong to the playlist even when a track is given; the track's own link does not
  // take precedence over it.
  EXPECT_EQ(choose_music_destination(playlist, &own, &good), &playlist.destinations[1]);
}

TEST(LinkedMusicDestinations, TheTracksUsableLinksThenThePlaylistsThenNothingForGood) {
  model::PlaylistBlock playlist;
  // Only "p" can be linked: "plain" is http and "user" carries a user name. On the track,
  // "hostless" has no host. Unusable entries are skipped and do not end the walk.
  playlist.destinations = {destination("plain", "http://x.example/"), destination("p", "https://p.example/"),
                           destination("user", "https://me@x.example/")};
  const model::PlaylistTrack own =
      track("t", "T", {destination("hostless", "https://"), destination("t", "https://t.example/")});
  // The walk holds its own position and each call moves it on. It is taken by value, so every use
  // of this lambda starts at the beginning.
  const auto walked = [](LinkedMusicWalk walk) {
    std::vector<std::string> ids;
    while (const model::MusicDestination* d = next_linked_music_destination(walk)) ids.push_back(d->id);
    EXPECT_EQ(next_linked_music_destination(walk), nullptr) << "and none on every later call";
    return ids;
  };
  EXPECT_EQ(walked({&own, &playlist}), (std::vector<std::string>{"t", "p"}));
  // A null track is allowed and the walk goes straight to the playlist's links.
  EXPECT_EQ(walked({nullptr, &playlist}), (std::vector<std::string>{"p"}));
}

TEST(FindPlaylistBlock, SearchesBoxSetBooksAndTakesTheFirstOfAnId) {
  model::PlaylistBlock first, second, boxed;
  first.id = second.id = "same";
  first.title = "first";
  boxed.id = "boxed";
  model::Book book;
  model::Volume volume;
  volume.sections = {chapter("v", {first})};
  // The volume stands first, so its playlist comes before the one with the same id in the later
  // chapter. This also shows that the search goes into volumes.
  book.sections = {volume, chapter("c", {second})};
  model::BoxSetBook member;
  member.sections = {chapter("m", {boxed})};
  book.box_set_books = std::vector<model::BoxSetBook>{member};
  // Asserted so that the pointer is not followed below when nothing was found.
  ASSERT_NE(find_playlist_block(book, "same"), nullptr);
  EXPECT_EQ(find_playlist_block(book, "same")->title, model::OptionalText("first"));
  EXPECT_NE(find_playlist_block(book, "boxed"), nullptr);
  // Ids are compared with their case, so "Boxed" is not "boxed".
  EXPECT_EQ(find_playlist_block(book, "Boxed"), nullptr);
}

// A destination without a label is named by its host, also when its address may not be linked
// (plain http): the label only names; the link decides whether the address is safe.
TEST(MusicDestinationLabel, TheHostOfAnyAbsoluteAddress) {
  const struct {
    const char* url;
    const char* label;
  } cases[] = {
      {"http://Listen.Example.com/a", "listen.example.com"},
      {"https://user@music.apple.com:8443/x", "Apple Music"},
      {"HTTPS://open.spotify.com/p", "Spotify"},
      {" https://x.example/ ", "x.example"},
      {"mailto:someone@x.example", ""},
      {"/relative/path", ""},
      {"not a url", ""},
      {"http://", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(music_destination_label(destination("d", c.url)), c.label) << c.url;
}

// Readers' style sheets and earlier books hold these rules as written: the text stays byte for byte.
TEST(PlaylistStyleRules, AreTheThirtySevenRulesAsWritten) {
  // Raw strings let the quotes in the content rule stand without escapes. The order of the rules
  // is part of the comparison, as later CSS rules win over earlier ones of equal weight.
  const std::vector<std::string> rules = {
      R"(.playlist { margin: 1.5em 0; text-align: left; })",
      R"(.playlist-heading { font-size:1.7em; font-weight:500; text-align:center; margin: 0 0 .75em; break-after: avoid; page-break-after: avoid; })",
      R"(.playlist-intro {text-align:center;})",
      R"(.playlist-intro, .playlist-group-note { text-indent: 0; margin: 0 0 1.25em; })",
      R"(.playlist-intro, .playlist-group-note, .playlist-note {font-style:italic;white-space:pre-wrap;})",
      R"(.playlist-group { margin: 1.5em 0 .6em; break-after: avoid; page-break-after: avoid; })",
      R"(.playlist-tracks { margin: 0; padding-left: 1.6em; })",
      R"(.playlist-track { margin: 0 0 1em; padding: 0 0 .5em .3em; break-inside: avoid; page-break-inside: avoid; })",
      R"(.playlist-track p, .listening-cue p, .playlist-destination p { text-indent: 0; margin: 0; orphans: 2; widows: 2; })",
      R"(.playlist-artist { font-size: .9em; margin-top: .15em !important; })",
      R"(.playlist-note { font-size: .9em; margin-top: .5em !important; })",
      R"(.playlist-chapter, .playlist-returns { font-size: .8em; margin: .3em 0 !important; })",
      R"(.playlist-artwork { display: block; max-width: 100%; width: 6em; height: auto; margin: 0 0 .6em; })",
      R"(.playlist-destination { margin: 1em 0; break-inside: avoid; page-break-inside: avoid; })",
      R"(.playlist-qr { width: 7em; max-width: 100%; height: auto; background: white; margin: .4em 0; })",
      R"(.listening-cue { margin: 1em 0; font-size: .85em; font-style: italic; break-after: avoid; page-break-after: avoid; })",
      R"(.playlist--classic_list .playlist-track { margin-bottom: .4em; padding-bottom: 0; })",
      R"(.playlist--classic_list .playlist-title, .playlist--classic_list .playlist-artist { display: inline; })",
      R"(.playlist--classic_list .playlist-artist:before { content: " — "; })",
      R"(.playlist--liner_notes .playlist-track {border-bottom:.04em solid currentColor;})",
      R"(.playlist--mixtape .playlist-heading {font-style:italic; text-align:left; border:.06em solid currentColor; padding:.35em;})",
      R"(.playlist--mixtape .playlist-group {border-bottom:.18em double currentColor;padding-bottom:.4em;letter-spacing:.06em;text-transform:uppercase;})",
      R"(.playlist--chapter_score .playlist-track { border-top: .06em solid currentColor; padding-top:.7em; })",
      R"(.playlist--character_duet .playlist-group {font-size:1.45em;text-align:center;font-style:italic;border-bottom:.06em solid currentColor;padding-bottom:.4em;})",
      R"(.playlist--annotated .playlist-note { border-left: .08em solid currentColor; padding-left: .8em; font-style: italic; })",
      R"(.playlist--track_cards .playlist-track { border: .06em solid currentColor; padding: 1em; margin-bottom: 1em; })",
      R"(.playlist--sleeve_gallery .playlist-tracks { list-style: decimal; })",
      R"(.playlist--sleeve_gallery .playlist-artwork { width: 9em; })",
      R"(.playlist--cinematic .playlist-heading { font-size: 2.4em; text-align: center; })",
      R"(.playlist--cinematic .playlist-title {font-size:1.3em;})",
      R"(.playlist--cinematic .playlist-track {margin:1.5em 0;text-align:center;border-bottom:.06em solid currentColor;padding-bottom:1.5em;})",
      R"(.playlist--cinematic .playlist-artwork {margin-left:auto;margin-right:auto;})",
      R"(.playlist--listening_invitation .playlist-intro { font-size: 1.2em; font-style: italic; })",
      R"(.playlist--listening_invitation .playlist-tracks { font-size: .9em; })",
      R"(.playlist--act_movements .playlist-group {border-top:.18em double currentColor;padding-top:.7em;text-align:center;font-size:1.45em;})",
      R"(.playlist--act_movements .playlist-group-note{text-align:center;font-style:italic;})",
      R"(.playlist-number-tile {border:.06em solid currentColor;text-align:center;padding:1.5em 0;box-sizing:border-box;font-variant-numeric:tabular-nums;})",
  };
  // The text starts with a line break and each rule ends with one, so it can follow other rules
  // without running into them.
  std::string expected = "\n";
  for (const std::string& rule : rules) expected += rule + "\n";
  EXPECT_EQ(playlist_style_rules(), expected);
}

}  // namespace
}  // namespace sorvel::exporting
