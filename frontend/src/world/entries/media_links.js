// Links from an entry to music and video: an address pasted from YouTube, Apple Music or Spotify is
// written in the one form the World keeps (tracking parts and page slugs dropped), checked by the
// same rules as the back end's, and played in a small player window of its own.

const kId = /^[A-Za-z0-9_-]+$/;
const kNumber = /^[1-9][0-9]*$/;

// Seconds from "90", "90s", "1m30s" or "1h2m3s"; none for anything else.
function seconds(text) {
  if (/^[0-9]+$/.test(text)) return Number(text);
  const m = /^(?:([0-9]+)h)?(?:([0-9]+)m)?(?:([0-9]+)s)?$/.exec(text);
  if (!m || !text) return undefined;
  return Number(m[1] ?? 0) * 3600 + Number(m[2] ?? 0) * 60 + Number(m[3] ?? 0);
}

function youtube(video, list, index, start) {
  const pairs = [];
  if (video) pairs.push(["v", video]);
  if (list) pairs.push(["list", list]);
  if (index !== undefined && list) pairs.push(["index", String(index)]);
  if (start) pairs.push(["t", `${start}s`]);
  const path = video ? "/watch" : "/playlist";
  return `https://www.youtube.com${path}?${pairs.map(([k, v]) => `${k}=${v}`).join("&")}`;
}

// The kept form of a pasted address, or none when it is no page of the three services.
export function canonicalMediaLink(pasted) {
  let url;
  try { url = new URL(String(pasted).trim()); } catch { return undefined; }
  if (url.protocol !== "https:" && url.protocol !== "http:") return undefined;
  const host = url.hostname.toLowerCase();
  const parts = url.pathname.split("/").filter(Boolean);
  const q = url.searchParams;
  if (host === "youtu.be" && parts.length === 1) {
    const t = seconds(q.get("t") ?? "");
    return youtube(parts[0], q.get("list"), undefined, t);
  }
  if (["www.youtube.com", "youtube.com", "m.youtube.com", "music.youtube.com"].includes(host)) {
    const t = seconds(q.get("t") ?? q.get("start") ?? "");
    const index = q.get("index");
    if (parts[0] === "watch" && q.get("v")) return youtube(q.get("v"), q.get("list"), index ?? undefined, t);
    if (parts[0] === "playlist" && q.get("list")) return youtube(undefined, q.get("list"), index ?? undefined, t);
    if ((parts[0] === "shorts" || parts[0] === "embed" || parts[0] === "live") && parts[1])
      return youtube(parts[1], q.get("list"), undefined, t);
    return undefined;
  }
  if (host === "music.apple.com" && parts.length >= 3) {
    const [store, kind] = parts;
    const id = parts[parts.length - 1];
    const track = q.get("i");
    if (kind === "album" && track) return `https://music.apple.com/${store}/album/${id}?i=${track}`;
    return `https://music.apple.com/${store}/${kind}/${id}`;
  }
  if (host === "open.spotify.com") {
    const rest = parts[0]?.startsWith("intl-") ? parts.slice(1) : parts;
    if (rest.length === 2) return `https://open.spotify.com/${rest[0]}/${rest[1]}`;
  }
  return undefined;
}

// The back end's rule for a kept link, so that a link it would refuse is never added.
export function isSupportedMediaLink(link) {
  if (typeof link !== "string" || link.length > 1024) return false;
  let m = /^https:\/\/music\.apple\.com\/([a-z]{2})\/(album|song|playlist)\/([^/?#]+)(\?i=([^&#]*))?$/.exec(link);
  if (m) {
    const [, , kind, id, query, track] = m;
    if (kind === "playlist") return !query && /^pl\.[A-Za-z0-9_-]{8,128}$/.test(id);
    if (!kNumber.test(id) || id.length > 20) return false;
    return !query || (kind === "album" && kNumber.test(track) && track.length <= 20);
  }
  m = /^https:\/\/open\.spotify\.com\/(track|album|playlist|artist|show|episode)\/([A-Za-z0-9]{22})$/.exec(link);
  if (m) return true;
  m = /^https:\/\/www\.youtube\.com\/(watch|playlist)\?(.*)$/.exec(link);
  if (!m) return false;
  const pairs = m[2].split("&").map((p) => p.split("="));
  const order = ["v", "list", "index", "t"];
  let at = 0;
  const got = {};
  for (const [key, value, extra] of pairs) {
    const i = order.indexOf(key);
    if (i < at || value === undefined || extra !== undefined) return false;
    at = i + 1;
    got[key] = value;
  }
  if (got.v !== undefined && !(got.v.length === 11 && kId.test(got.v))) return false;
  if (got.list !== undefined && !(got.list.length >= 10 && got.list.length <= 128 && kId.test(got.list))) return false;
  if (got.index !== undefined && !(got.list && kNumber.test(got.index) && Number(got.index) <= 100000)) return false;
  if (got.t !== undefined) {
    const s = /^([1-9][0-9]*)s$/.exec(got.t);
    if (!s || Number(s[1]) > 604800) return false;
  }
  if (got.v === undefined && got.list === undefined) return false;
  return m[1] === (got.v !== undefined ? "watch" : "playlist");
}

// The service of a kept link, in the author's words.
export function mediaService(link) {
  if (link.startsWith("https://music.apple.com/")) return "Apple Music";
  if (link.startsWith("https://open.spotify.com/")) return "Spotify";
  return "YouTube";
}

// The players open in this run, by link id: their session tokens.
const players = new Map();

export function playerOpen(linkId) { return players.has(linkId); }

// Opens the link in its own player window; answers the sentence to show.
export async function playMediaLink(invoke, link) {
  const token = crypto.randomUUID();
  await invoke("world_open_media_player", { token, url: link.url, title: link.title });
  players.set(link.id, token);
  return `“${link.title}” is playing in its own window.`;
}

export async function closeMediaPlayer(invoke, linkId) {
  const token = players.get(linkId);
  players.delete(linkId);
  if (token) await invoke("world_close_media_player", { token });
}

// The link itself in the author's browser.
export function openWithProvider(invoke, link) {
  return invoke("plugin:shell|open", { path: link.url });
}
