// An entry's links to outside media: the record, the list check and the accepted link forms.
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/entries/media_link.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/entity/ids.hpp"

namespace sorvel::model {
namespace {

using testing::repeat;
using testing::uuid;
using testing::value_error;

const std::string kSpotify = "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC";

// Reading the record checks its shape and nothing more: an id of `i` and a url of `u` pass. What
// they may contain is judged by validate_media_references, tested below.
TEST(MediaReference, RecordForms) {
  testing::run_cases({
      {"without note", value_error<WorldMediaReference>, R"({"id":"i","title":"t","url":"u"})", ""},
      {"null note", value_error<WorldMediaReference>, R"({"id":"i","title":"t","url":"u","note":null})", ""},
      {"foreign key", value_error<WorldMediaReference>, R"({"id":"i","title":"t","url":"u","weight":1})",
       "unknown field `weight`, expected one of `id`, `title`, `url`, `note`"},
      {"without url", value_error<WorldMediaReference>, R"({"id":"i","title":"t"})", "missing field `url`"},
      {"three by position", value_error<WorldMediaReference>, R"(["i","t","u"])", ""},
      {"two by position", value_error<WorldMediaReference>, R"(["i","t"])",
       "invalid length 2, expected struct WorldMediaReference with 4 elements"},
  });
  const WorldMediaReference r{uuid(1), "Theme", kSpotify, std::nullopt};
  EXPECT_EQ(json::write_compact(r),
            R"({"id":")" + uuid(1) + R"(","title":"Theme","url":")" + kSpotify + "\"}");
  testing::expect_round_trip(r);
}

TEST(MediaReference, ListCheck) {
  const std::string message = "Invalid World media references. The original has not been changed.";
  // The ids differ but title and address are shared, so a full list also shows that those two may
  // repeat.
  auto link = [](unsigned n) { return WorldMediaReference{uuid(n), "Theme", kSpotify, std::nullopt}; };
  std::vector<WorldMediaReference> list;
  // Thirty-two links, with ids 0 to 31, are the most a list may hold; the one pushed next makes 33
  // and fails the whole list.
  for (unsigned i = 0; i < 32; ++i) list.push_back(link(i));
  EXPECT_TRUE(validate_media_references(list).ok());
  list.push_back(link(32));
  EXPECT_EQ(validate_media_references(list).error(), message);

  // A plain function pointer is enough because the lambdas capture nothing: `repeat` is at
  // namespace scope. A change that captured a local variable would not convert.
  struct Row {
    const char* what;
    void (*change)(WorldMediaReference&);
  };
  // Each row breaks one rule of an otherwise accepted link: a canonical UUID as id, a title that
  // is not blank, the two length limits, and an address in an accepted form.
  const std::vector<Row> bad = {
      {"id not canonical", [](WorldMediaReference& r) { r.id = "m1"; }},
      {"blank title", [](WorldMediaReference& r) { r.title = "  "; }},
      {"201 character title", [](WorldMediaReference& r) { r.title = repeat("t", 201); }},
      {"2001 character note", [](WorldMediaReference& r) { r.note = repeat("n", 2001); }},
      {"outside link", [](WorldMediaReference& r) { r.url = "https://example.com/"; }},
  };
  for (const Row& row : bad) {
    // A new link for each row, so that one change does not carry over to the next. The message is
    // the same for every fault, which is why the row's name is added to the output.
    std::vector<WorldMediaReference> one = {link(1)};
    row.change(one[0]);
    EXPECT_EQ(validate_media_references(one).error(), message) << row.what;
  }
  // Title and address may repeat, as the full list above shows, so it is the repeated id that is
  // refused.
  EXPECT_EQ(validate_media_references({link(1), link(1)}).error(), message);
  std::vector<WorldMediaReference> long_note = {link(1)};
  long_note[0].note = repeat("n", 2000);
  EXPECT_TRUE(validate_media_references(long_note).ok());
  // Null does not stand for an empty list; an entry reports the same message for a null
  // `mediaReferences`.
  auto read = read_media_references(json::parse("null").value());
  EXPECT_EQ(read.error(), "invalid type: null, expected a sequence");
}

// An address has to be in one exact form. Spellings that a browser treats alike, such as a host in
// capitals or an explicit port 443, are refused. For Apple Music the country is two lower-case
// letters, and an album number has at most 20 digits and no leading zero. `i` may follow an album
// but not a song, and a playlist name has 8 to 128 characters after `pl.`, with no second dot.
TEST(MediaLink, AcceptedForms) {
  const std::string list34 = "PLrAXtmErZgOeiKm4sgNOknGvNjby9efdf";  // 34 characters
  // The address is a std::string because many rows are joined from pieces at run time; a `const
  // char*` into such a temporary would dangle.
  struct Row {
    std::string url;
    bool allowed;
  };
  // For YouTube, `v` comes first in a watch address and has 11 characters, and `list` has 10 to
  // 128. A playlist address takes no `v`, and a watch address needs one. `index` is accepted only
  // next to a list and runs from 1 to 100000. `t` runs from 1 to 604800, must end in `s` and has
  // no leading zero, so `42` and `042s` both fail. A repeated or unknown parameter, or a trailing
  // `&`, is refused.
  const std::vector<Row> rows = {
      {"https://music.apple.com/us/album/1440857781", true},
      {"https://music.apple.com/us/album/1440857781?i=1440858034", true},
      {"https://music.apple.com/gb/song/1440858034", true},
      {"https://music.apple.com/us/song/1440858034?i=1", false},
      {"https://music.apple.com/us/playlist/pl.u-76oNlV5CvKa3", true},
      {"https://music.apple.com/us/playlist/pl.", false},
      {"https://music.apple.com/US/album/1440857781", false},
      {"https://music.apple.com/us/album/0440857781", false},
      {"https://music.apple.com/us/album/name/1440857781", false},
      {"https://music.apple.com/us/album/1440857781?i=1&x=2", false},
      {kSpotify, true},
      {"https://open.spotify.com/episode/4uLU6hMCjMI75M1A2tKUQC", true},
      {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQ", false},
      {"https://open.spotify.com/podcast/4uLU6hMCjMI75M1A2tKUQC", false},
      {kSpotify + "?si=abc", false},
      {kSpotify + "/", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=" + list34 + "&index=3&t=42s", true},
      {"https://www.youtube.com/playlist?list=" + list34, true},
      {"https://www.youtube.com/watch?list=" + list34, false},
      {"https://www.youtube.com/playlist?v=dQw4w9WgXcQ", false},
      {"https://www.youtube.com/watch?t=42s&v=dQw4w9WgXcQ", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&index=3", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=0s", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=604801s", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=604800s", true},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&v=dQw4w9WgXcQ", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXc", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ#t=1", false},
      {"http://www.youtube.com/watch?v=dQw4w9WgXcQ", false},
      {"https://user@www.youtube.com/watch?v=dQw4w9WgXcQ", false},
      {"https://www.youtube.com:443/watch?v=dQw4w9WgXcQ", false},
      {"https://youtube.com/watch?v=dQw4w9WgXcQ", false},
      {"https://open.spotify.com/playlist/" + repeat("a", 22) + repeat("b", 1000), false},
      {"", false},
      {"https://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ#", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQx", false},
      {"https://www.youtube.com/playlist?list=" + repeat("L", 9), false},
      {"https://www.youtube.com/playlist?list=" + repeat("L", 10), true},
      {"https://www.youtube.com/playlist?list=" + repeat("L", 128), true},
      {"https://www.youtube.com/playlist?list=" + repeat("L", 129), false},
      {"https://www.youtube.com/playlist?list=" + list34 + "&index=0", false},
      {"https://www.youtube.com/playlist?list=" + list34 + "&index=100000", true},
      {"https://www.youtube.com/playlist?list=" + list34 + "&index=100001", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=042s", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=%2B42s", false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&", false},
      {"https://www.youtube.com/watch", false},
      {"https://www.youtube.com/playlist?v=dQw4w9WgXcQ&list=" + list34, false},
      {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&feature=share", false},
      {"https://music.apple.com/us/album/" + repeat("1", 20), true},
      {"https://music.apple.com/us/album/" + repeat("1", 21), false},
      {"https://music.apple.com/us/album/1440857781/", false},
      {"https://music.apple.com/us/album/1440857781?", false},
      {"https://music.apple.com/us/album/1440857781?i=0", false},
      {"https://music.apple.com/us/playlist/pl." + repeat("a", 7), false},
      {"https://music.apple.com/us/playlist/pl." + repeat("a", 8), true},
      {"https://music.apple.com/us/playlist/pl." + repeat("a", 128), true},
      {"https://music.apple.com/us/playlist/pl." + repeat("a", 129), false},
      {"https://music.apple.com/us/playlist/pl.ab.cdefghij", false},
      {"https://music.apple.com/usa/album/1440857781", false},
      {"https://open.spotify.com/track/" + repeat("a", 21), false},
      {"https://open.spotify.com/track/" + repeat("a", 23), false},
      {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQ-", false},
      {"https://open.spotify.com/embed/track/4uLU6hMCjMI75M1A2tKUQC", false},
      {"https:open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC", false},
      {"https://open.spotify.com\\track/4uLU6hMCjMI75M1A2tKUQC", false},
      {" " + kSpotify, false},
  };
  // A Spotify id has exactly 22 letters or digits, with no query, closing slash or leading folder
  // such as `embed`. The rows have no names, so the address itself is printed when one fails.
  for (const Row& r : rows) EXPECT_EQ(is_allowed_media_url(r.url), r.allowed) << r.url;
}

}  // namespace
}  // namespace sorvel::model
