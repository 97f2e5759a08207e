// Which links an entry's media references may hold: a page of Apple Music, Spotify or YouTube,
// written exactly in that service's canonical form.
#pragma once

#include <string_view>

namespace sorvel::model {

// The services' own hosts, each compared exactly with a parsed (lower-case) host.
inline constexpr std::string_view youtube_web_host = "www.youtube.com";
inline constexpr std::string_view youtube_bare_host = "youtube.com";
inline constexpr std::string_view google_sign_in_host = "accounts.google.com";
inline constexpr std::string_view apple_music_web_host = "music.apple.com";
inline constexpr std::string_view apple_music_embed_host = "embed.music.apple.com";
inline constexpr std::string_view spotify_web_host = "open.spotify.com";

// Exactly 22 ASCII letters or digits.
bool is_spotify_item_id(std::string_view text);

// True only for an https link of at most 1,024 bytes, without user, password, port or fragment,
// that is one of:
//   https://music.apple.com/{cc}/album/{id}[?i={track}]  (also /song/{id}; cc two lower-case
//       letters; ids 1 to 20 digits, no leading 0)
//   https://music.apple.com/{cc}/playlist/pl.{...}       (id of 11 to 131 characters: "pl." then
//       letters, digits, "_" or "-")
//   https://open.spotify.com/{track|album|playlist|artist|show|episode}/{22 letters or digits}
//   https://www.youtube.com/watch?v={11}[&list=..][&index=..][&t={s}s]  or
//   https://www.youtube.com/playlist?list={10 to 128}[&index=..][&t={s}s]
//       (ids of letters, digits, "_" or "-"; index 1 to 100000, only with list; t 1 to 604800)
// Anything else, including the same page written another way, is refused.
bool is_allowed_media_url(std::string_view url);

}  // namespace sorvel::model
