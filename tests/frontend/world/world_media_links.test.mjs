// Pasted addresses of music and video kept in the World's one form, and the link rules the front
// end applies before adding one (the back end refuses a World whose links break them).
import { test } from "node:test";
import assert from "node:assert/strict";
import { canonicalMediaLink, isSupportedMediaLink, mediaService } from "../../../frontend/src/world/entries/media_links.js";

const video = "dQw4w9WgXcQ";
const list = "PLx0sYbCqOb8TBPRdmBHs5";
const spotify = "4uLU6hMCjMI75M1A2tKUQC";

test("pasted addresses are kept in the services' one form", () => {
  const cases = [
    [`https://youtu.be/${video}?si=abc&t=95`, `https://www.youtube.com/watch?v=${video}&t=95s`],
    [`https://m.youtube.com/watch?feature=share&v=${video}&t=1m30s`, `https://www.youtube.com/watch?v=${video}&t=90s`],
    [`https://www.youtube.com/watch?v=${video}&list=${list}&index=4&pp=x`, `https://www.youtube.com/watch?v=${video}&list=${list}&index=4`],
    [`https://youtube.com/playlist?list=${list}&si=q`, `https://www.youtube.com/playlist?list=${list}`],
    [`https://www.youtube.com/shorts/${video}`, `https://www.youtube.com/watch?v=${video}`],
    ["https://music.apple.com/us/album/the-night/1440857781?i=1440858077&l=en", "https://music.apple.com/us/album/1440857781?i=1440858077"],
    ["https://music.apple.com/gb/song/a-song/123", "https://music.apple.com/gb/song/123"],
    [`https://open.spotify.com/intl-de/track/${spotify}?si=0123`, `https://open.spotify.com/track/${spotify}`],
    ["https://example.org/watch?v=x", undefined],
    ["not an address", undefined],
  ];
  for (const [pasted, kept] of cases) assert.equal(canonicalMediaLink(pasted), kept, pasted);
  assert.equal(mediaService(`https://open.spotify.com/track/${spotify}`), "Spotify");
});

test("the link rules, at their edges", () => {
  const accepted = [
    `https://www.youtube.com/watch?v=${video}`,
    `https://www.youtube.com/playlist?list=${"a".repeat(10)}`,
    `https://www.youtube.com/playlist?list=${"a".repeat(128)}`,
    `https://www.youtube.com/watch?v=${video}&list=${list}&index=100000&t=604800s`,
    "https://music.apple.com/us/album/123?i=456",
    `https://music.apple.com/us/playlist/pl.${"a".repeat(8)}`,
    `https://music.apple.com/us/playlist/pl.${"a".repeat(128)}`,
    `https://open.spotify.com/track/${spotify}`,
  ];
  const refused = [
    `http://www.youtube.com/watch?v=${video}`,
    `https://www.youtube.com:443/watch?v=${video}`,
    `https://WWW.youtube.com/watch?v=${video}`,
    `https://www.youtube.com/watch?v=${video}#`,
    `https://www.youtube.com/watch?v=${video.slice(1)}`,
    `https://www.youtube.com/playlist?list=${"a".repeat(9)}`,
    `https://www.youtube.com/playlist?list=${"a".repeat(129)}`,
    `https://www.youtube.com/watch?v=${video}&index=2`,
    `https://www.youtube.com/watch?v=${video}&list=${list}&index=0`,
    `https://www.youtube.com/watch?v=${video}&t=0s`,
    `https://www.youtube.com/watch?v=${video}&t=604801s`,
    `https://www.youtube.com/watch?v=${video}&t=090s`,
    `https://www.youtube.com/watch?v=${video}&t=90`,
    `https://www.youtube.com/watch?list=${list}&v=${video}`,
    `https://www.youtube.com/playlist?v=${video}&list=${list}`,
    "https://music.apple.com/us/song/123?i=456",
    "https://music.apple.com/US/album/123",
    "https://music.apple.com/us/album/0123",
    `https://music.apple.com/us/album/${"1".repeat(21)}`,
    "https://music.apple.com/us/album/slug/123",
    "https://music.apple.com/us/album/123/",
    `https://music.apple.com/us/playlist/pl.${"a".repeat(7)}`,
    `https://music.apple.com/us/playlist/pl.${"a".repeat(129)}`,
    `https://open.spotify.com/track/${spotify.slice(1)}`,
    `https://open.spotify.com/track/${spotify}a`,
    `https://open.spotify.com/podcast/${spotify}`,
    `https://open.spotify.com/track/${spotify}?si=1`,
    `https://www.youtube.com/watch?v=${video}&t=${"1".repeat(1024)}s`,
  ];
  for (const link of accepted) assert.ok(isSupportedMediaLink(link), link);
  for (const link of refused) assert.ok(!isSupportedMediaLink(link), link);
});
