/*
 * Decides whether a link is written in one of the accepted page forms by cutting it up as text,
 * with no decoding or normalising. The entry check strips the scheme, splits the rest into host,
 * path and query, and hands the last two to the one page check that belongs to the host. Paths
 * arrive there without their leading slash. Whether a "?" was present travels separately from the
 * query text, so a link ending in a bare "?" can be told from one without a query. Everything
 * works on views of the caller's text, and nothing is kept between calls.
 */
#include "model/world/entries/media_link.hpp"

#include <cstdint>
#include <vector>

namespace sorvel::model {

namespace {

constexpr std::size_t kMaxUrlBytes = 1024;

constexpr std::string_view kYoutubeWebHost = youtube_web_host;
constexpr std::string_view kAppleMusicWebHost = apple_music_web_host;
constexpr std::string_view kSpotifyWebHost = spotify_web_host;

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_id_char(char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; }

// An empty text passes, so callers that need at least one character must check the length
// themselves.
bool all_of(std::string_view s, bool (*pred)(char)) {
  for (char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}

// Decimal digits with no leading zero (the only written form of a number in a canonical link).
bool is_plain_number(std::string_view s, std::size_t max_digits) {
  // Zero itself is refused, as its only digit is a leading 0.
  if (s.empty() || s.size() > max_digits || s[0] == '0') return false;
  return all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool number_in(std::string_view s, std::uint64_t low, std::uint64_t high) {
  // Nineteen digits at most keep the sum below from overflowing: the largest such number is just
  // under 10^19, and 64 unsigned bits hold about 1.8 * 10^19.
  if (!is_plain_number(s, 19)) return false;
  std::uint64_t n = 0;
  for (char c : s) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  return n >= low && n <= high;
}

// Empty pieces are kept, so a doubled or trailing separator changes the count: "a/" gives "a" and
// "", and an empty text gives one empty piece. The page checks rely on this to refuse stray
// slashes.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

bool apple_music_page(std::string_view path, std::string_view query, bool has_query) {
  const auto seg = split(path, '/');
  if (seg.size() != 3) return false;
  const std::string_view country = seg[0];
  if (country.size() != 2 || !all_of(country, [](char c) { return c >= 'a' && c <= 'z'; })) return false;
  if (seg[1] == "album" || seg[1] == "song") {
    // Ids are checked only as digits and never converted, so 20 of them cannot overflow anything.
    if (!is_plain_number(seg[2], 20)) return false;
    if (!has_query) return true;
    // Only an album may name a track. The digits must run to the end of the query, so "i=5" passes
    // while "i=5&x=1" and an empty query fail.
    return seg[1] == "album" && query.substr(0, 2) == "i=" && is_plain_number(query.substr(2), 20);
  }
  if (seg[1] == "playlist") {
    const std::string_view id = seg[2];
    // The length bounds include "pl.", which leaves 8 to 128 characters after it.
    return !has_query && id.size() >= 11 && id.size() <= 131 && id.substr(0, 3) == "pl." &&
           all_of(id.substr(3), is_id_char);
  }
  return false;
}

bool spotify_page(std::string_view path, bool has_query) {
  if (has_query) return false;
  const auto seg = split(path, '/');
  if (seg.size() != 2) return false;
  const std::string_view kind = seg[0];
  const bool known = kind == "track" || kind == "album" || kind == "playlist" || kind == "artist" ||
                     kind == "show" || kind == "episode";
  return known && is_spotify_item_id(seg[1]);
}

// The query must hold its keys in the canonical order v, list, index, t, each at most once.
bool youtube_page(std::string_view path, std::string_view query, bool has_query) {
  if (!has_query) return false;
  static constexpr std::string_view kOrder[] = {"v", "list", "index", "t"};
  // The first place in kOrder that the next key may take. After "v" it is 1; "index" is then found
  // at 2 and moves it to 3, so a later "list", or a second "index", runs off the end and is
  // refused.
  std::size_t next = 0;
  bool video = false;
  bool list = false;
  for (std::string_view pair : split(query, '&')) {
    const std::size_t eq = pair.find('=');
    // This also refuses the empty pair left by a doubled or trailing "&".
    if (eq == std::string_view::npos) return false;
    const std::string_view key = pair.substr(0, eq);
    const std::string_view value = pair.substr(eq + 1);
    std::size_t at = next;
    while (at < std::size(kOrder) && kOrder[at] != key) ++at;
    if (at == std::size(kOrder)) return false;
    next = at + 1;
    if (key == "v") {
      if (value.size() != 11 || !all_of(value, is_id_char)) return false;
      video = true;
    } else if (key == "list") {
      if (value.size() < 10 || value.size() > 128 || !all_of(value, is_id_char)) return false;
      list = true;
    } else if (key == "index") {
      // The order of keys means a list, if there is one, has been seen by now.
      if (!list || !number_in(value, 1, 100'000)) return false;
    } else {
      // The empty test must come before back(). For "90s" the number checked is 90; a lone "s"
      // leaves no digits and fails. The upper bound is one week in seconds.
      if (value.empty() || value.back() != 's' || !number_in(value.substr(0, value.size() - 1), 1, 604'800)) {
        return false;
      }
    }
  }
  // A query holding only "t" gets this far and is refused here.
  if (!video && !list) return false;
  // With both a video and a list the page is "watch"; "playlist" is right only without a video.
  return path == (video ? "watch" : "playlist");
}

}  // namespace

bool is_spotify_item_id(std::string_view text) { return text.size() == 22 && all_of(text, is_ascii_alnum); }

bool is_allowed_media_url(std::string_view url) {
  if (url.size() > kMaxUrlBytes) return false;
  constexpr std::string_view kScheme = "https://";
  if (url.substr(0, kScheme.size()) != kScheme) return false;
  std::string_view rest = url.substr(kScheme.size());
  if (rest.find('#') != std::string_view::npos) return false;
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  // The host must be the service's own, so a user, a password or a port never matches.
  const std::string_view host = rest.substr(0, slash);
  rest = rest.substr(slash + 1);
  const std::size_t mark = rest.find('?');
  const bool has_query = mark != std::string_view::npos;
  // Without a "?" mark is npos, and substr then takes the whole rest as the path.
  const std::string_view path = rest.substr(0, mark);
  const std::string_view query = has_query ? rest.substr(mark + 1) : std::string_view();
  if (host == kAppleMusicWebHost) return apple_music_page(path, query, has_query);
  if (host == kSpotifyWebHost) return spotify_page(path, has_query);
  if (host == kYoutubeWebHost) return youtube_page(path, query, has_query);
  return false;
}

}  // namespace sorvel::model
