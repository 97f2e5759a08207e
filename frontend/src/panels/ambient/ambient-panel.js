// The ambient sound library: built-in soundscapes, tracks of the music that comes with Sorvel and
// the author's own audio files, one of them selected to play while writing. The library belongs
// to the author, not the book. The back end stores every change; each one is sent with the
// library's revision as last shown, so a change made elsewhere meanwhile is refused, not lost.
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Ambient sound";
export const key = "Digit0";  // Ctrl+Alt+0: the digits 1 to 9 go to the panels before it

// The built-in soundscapes the back end can make, in the order they are offered.
const presets = [
  ["rain", "Soft rainfall"], ["wind", "Wind in the trees"], ["pink", "Pink noise"],
  ["birds", "Morning birds"], ["beach", "Beach waves"], ["night", "Night garden"],
  ["brown", "Brown noise"], ["drone", "Soft drone"], ["fireplace", "Crackling fireplace"],
];

// The genre words a sound of the author's own may be filed under.
const genres = ["rain", "wind", "lofi", "coast", "night", "forest", "elvish", "romance", "western",
  "thriller", "maritime", "fireplace", "noir-jazz", "adventure", "cosy-folk", "post-rock", "historical",
  "electronic", "dark-fantasy", "oud-acoustic", "gothic-horror", "sound-textures", "science-fiction",
  "japanese-acoustic"];

const kAudioFilter = { name: "Audio", extensions: ["wav", "mp3", "m4a", "aac", "flac"] };

const kErrors = {
  "ambient:stale": "The library changed meanwhile, or that sound is no longer in it. It is shown as it is now; try again.",
  "ambient:limit": "The library is full (256 sounds). Remove one first.",
  "ambient:unsupported": "Sorvel cannot play that: it takes WAV, MP3, M4A, AAC and FLAC files that hold sound.",
  "ambient:duplicate": "That file is in the library already.",
  "ambient:invalid": "That change was refused: a name must not be empty or too long, and genres come from the list.",
  "ambient:localOnly": "Give the file's full path on this computer.",
  "ambient:missing": "That file was not found.",
  "ambient:size": "That file is empty or larger than 2 GB.",
  "ambient:read": "The ambient library or the file could not be read.",
  "ambient:version": "The ambient library was written by a newer Sorvel; it is left as it is.",
  "ambient:write": "The ambient library could not be saved.",
};

const errorText = (error) => typeof error === "string" ? error : error?.message ?? String(error);
const errorWords = (error) => kErrors[errorText(error)] ?? errorText(error);

const kindOf = (source) => source.id.startsWith("preset:") ? "preset" : source.id.startsWith("bundled:") ? "bundled" : "own";
const kindWords = { preset: "Built-in soundscape", bundled: "Sorvel music", own: "Your file" };

// One player for the whole window: the sound goes on while the author writes with the panel
// closed. The back end streams one sound at a time, at a loopback address made for each request.
const player = { audio: null, request: null, id: "", name: "" };
// The author's volume, mute and repeat choice, kept across restarts (ambient-playback.json).
let preferences = null;

const kRepeatWords = [["off", "Play once"], ["one", "Repeat this sound"], ["all", "Repeat all"]];

function applyPreferences() {
  if (!player.audio || !preferences) return;
  player.audio.volume = preferences.volume;
  player.audio.muted = preferences.muted;
  player.audio.loop = preferences.repeatMode !== "off";
}

// Saves over the revision last seen; when another view saved first, its record is read and the
// change saved over it once more.
async function savePreferences(invoke, change) {
  for (let attempt = 0; attempt < 2; attempt++) {
    if (!preferences) preferences = await invoke("ambient_preferences_load", {}).catch(() => null);
    if (!preferences) return false;
    const next = { ...preferences, ...change };
    try {
      preferences = await invoke("ambient_preferences_save",
        { revision: preferences.revision, volume: next.volume, muted: next.muted, repeatMode: next.repeatMode });
      applyPreferences();
      return true;
    } catch (e) {
      if (errorText(e) !== "ambient:stale") return false;
      preferences = null;
    }
  }
  return false;
}

function newRequestId() {
  if (globalThis.crypto?.randomUUID) return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

function stopPlaying(invoke) {
  if (player.audio) { player.audio.pause(); player.audio.removeAttribute("src"); player.audio.load(); }
  if (player.request) invoke("ambient_source_release", { request: player.request }).catch(() => {});
  player.request = null;
  document.body.dataset.ambientStream = "closed";
}

export async function mount(container, context) {
  const { invoke } = context;
  const { line, say, step } = statusLine();
  let view = null;
  const list = el("ul", { class: "ambient-sources", "aria-label": "Sounds" });

  const load = () => step("Reading the ambient library…", () =>
    invoke("ambient_library_load", {}).catch((e) => { throw errorWords(e); }));

  // One change, sent against the revision shown. A stale answer shows the library as stored.
  async function change(body, working, done) {
    const answer = await step(working, () => invoke("ambient_library_change",
      { revision: view.library.revision, change: body }).catch(async (e) => {
      if (errorText(e) === "ambient:stale") {
        const fresh = await invoke("ambient_library_load", {}).catch(() => null);
        if (fresh) { view = fresh; draw(); }
      }
      throw errorWords(e);
    }));
    if (!answer) return false;
    view = answer;
    draw();
    say(done, "ok");
    return true;
  }

  function draw() {
    const { library, unavailableIds } = view;
    const unavailable = new Set(unavailableIds);
    list.replaceChildren(...library.sources.map((source) => sourceItem(source, library.selectedId === source.id,
      unavailable.has(source.id))));
    if (!library.sources.length) list.append(el("li", { class: "hint" }, "No sounds yet: add a soundscape, a track or a file of your own below."));
    // The revision shown, for the window's tests: each stored change raises it by one.
    document.body.dataset.ambient = String(library.revision);
  }

  function sourceItem(source, selected, unavailable) {
    const kind = kindOf(source);
    const facts = [kindWords[kind], source.mood, (source.genres ?? []).join(", "), source.attribution].filter(Boolean).join(" · ");
    const item = el("li", { class: selected ? "ambient-source selected" : "ambient-source", "data-id": source.id },
      el("strong", {}, source.name), selected ? " (playing while you write)" : null,
      el("div", { class: "hint" }, facts),
      unavailable ? el("div", { class: "status bad" }, `Cannot be played now: ${source.path || "its file is missing"}.`) : null);
    const actions = el("div", { class: "ambient-actions" },
      el("button", { type: "button", class: "ambient-select", onclick: () => selected
        ? change({ kind: "select", id: null }, "Clearing the choice…", "No sound is chosen now.")
        : change({ kind: "select", id: source.id }, "Choosing the sound…", `${source.name} is chosen.`) },
      selected ? "Stop choosing" : "Choose"));
    if (kind !== "bundled") {
      actions.append(el("button", { type: "button", class: "ambient-edit", onclick: () => editForm(item, source, kind) }, "Edit…"),
        el("button", { type: "button", class: "ambient-locate", onclick: () => locate(source) }, "Use another file…"));
    }
    actions.append(el("button", { type: "button", class: "ambient-remove", onclick: () =>
      change({ kind: "remove", id: source.id }, "Removing the sound…", `${source.name} was removed from the library.`) }, "Remove"));
    item.append(actions);
    return item;
  }

  // Name, credit and mood of any sound but Sorvel's music; genres of the author's own files only.
  function editForm(item, source, kind) {
    item.querySelector(".ambient-form")?.remove();
    const name = el("input", { type: "text", value: source.name, "aria-label": "Name", class: "ambient-name" });
    const credit = el("input", { type: "text", value: source.attribution, "aria-label": "Credit" });
    const mood = el("input", { type: "text", value: source.mood, "aria-label": "Mood" });
    const chosen = new Set(source.genres ?? []);
    const boxes = kind === "own" ? genres.map((g) => el("label", {},
      el("input", { type: "checkbox", value: g, checked: chosen.has(g) }), ` ${g}`)) : [];
    const form = el("form", { class: "ambient-form" },
      el("label", {}, "Name ", name), el("label", {}, "Credit ", credit), el("label", {}, "Mood ", mood),
      boxes.length ? el("fieldset", {}, el("legend", {}, "Genres"), ...boxes) : null,
      el("button", { type: "submit" }, "Keep"),
      el("button", { type: "button", onclick: () => form.remove() }, "Cancel"));
    form.addEventListener("submit", async (e) => {
      e.preventDefault();
      const ok = await change({ kind: "edit", id: source.id, name: name.value, attribution: credit.value, mood: mood.value },
        "Saving the sound's details…", "Details saved.");
      if (!ok || !boxes.length) return;
      const picked = boxes.map((b) => b.querySelector("input")).filter((b) => b.checked).map((b) => b.value);
      const before = [...chosen];
      if (picked.length === before.length && picked.every((g) => chosen.has(g))) return;
      await change({ kind: "categorize", id: source.id, genres: picked }, "Filing the sound under its genres…", "Details and genres saved.");
    });
    item.append(form);
    name.focus();
    name.select();
  }

  async function chooseAudio(heading) {
    return invoke("plugin:dialog|open", { options: { title: heading, filters: [kAudioFilter] } }).catch(() => null);
  }

  async function locate(source) {
    const path = await chooseAudio(`A file for ${source.name}`);
    if (path) await change({ kind: "locate", id: source.id, path }, "Checking the file…", `${source.name} now plays ${path}.`);
  }

  // "Add and choose": the library takes the sound in, then a choice of it is sent as its own change.
  async function addAndChoose(body, id, working, name) {
    if (!await change(body, working, `${name} is in the library.`)) return false;
    if (!view.library.sources.some((source) => source.id === id)) return true;
    return change({ kind: "select", id }, "Choosing the sound…", `${name} is in the library and chosen.`);
  }

  const presetChoice = el("select", { id: "ambient-preset", "aria-label": "Soundscape" },
    ...presets.map(([key, name]) => el("option", { value: key }, name)));
  const addPreset = el("button", { type: "button", id: "ambient-add-preset", onclick: () => {
    const name = presetChoice.selectedOptions[0].textContent;
    return addAndChoose({ kind: "preset", preset: presetChoice.value }, `preset:${presetChoice.value}`, `Making ${name}…`, name);
  } }, "Add and choose");

  const track = el("input", { type: "text", id: "ambient-track", "aria-label": "Track id", placeholder: "e.g. midnight-detective" });
  const addTrack = el("button", { type: "button", onclick: () => {
    if (!track.value.trim()) return say("Type the track's id first.", "bad");
    return addAndChoose({ kind: "bundled", track: track.value.trim() }, `bundled:${track.value.trim()}`, "Finding the track…", "The track");
  } }, "Add and choose");

  const path = el("input", { type: "text", id: "ambient-path", "aria-label": "Audio file", placeholder: "/home/me/Music/rain.mp3" });
  const genre = el("select", { "aria-label": "Genre" }, el("option", { value: "" }, "No genre"),
    ...genres.map((g) => el("option", { value: g }, g)));
  async function addFile() {
    if (!path.value) return say("Choose or type an audio file first.", "bad");
    const body = genre.value ? { kind: "addToGenre", path: path.value, genre: genre.value } : { kind: "add", path: path.value };
    if (await change(body, "Checking the file…", "The file is in the library.")) path.value = "";
  }

  // Play, pause, volume, mute and repeat of the chosen sound; the last three are kept.
  preferences ??= await invoke("ambient_preferences_load", {}).catch(() => null);
  const volume = el("input", { type: "range", id: "ambient-volume", min: "0", max: "100", step: "5",
    value: String(Math.round((preferences?.volume ?? 0.15) * 100)), "aria-label": "Volume",
    oninput: () => { if (player.audio) player.audio.volume = Number(volume.value) / 100; },
    onchange: async () => {
      if (!await savePreferences(invoke, { volume: Number(volume.value) / 100 })) say("The volume could not be kept for next time.", "bad");
    } });
  const muted = el("input", { type: "checkbox", id: "ambient-muted", checked: Boolean(preferences?.muted),
    onchange: async () => {
      if (!await savePreferences(invoke, { muted: muted.checked })) say("The mute switch could not be kept for next time.", "bad");
    } });
  const repeat = el("select", { id: "ambient-repeat", "aria-label": "Repeat",
    onchange: async () => {
      if (!await savePreferences(invoke, { repeatMode: repeat.value })) say("The repeat choice could not be kept for next time.", "bad");
    } }, ...kRepeatWords.map(([mode, words]) => el("option", { value: mode }, words)));
  repeat.value = preferences?.repeatMode ?? "off";
  // What the controls show, for the window's tests.
  const showChoices = () => {
    document.body.dataset.ambientChoices = `${volume.value} ${muted.checked ? "muted" : "sounding"} ${repeat.value}`;
  };
  for (const control of [volume, muted, repeat]) control.addEventListener("change", showChoices);
  showChoices();
  const playButton = el("button", { type: "button", id: "ambient-play", onclick: () => play() }, "Play");
  const pauseButton = el("button", { type: "button", id: "ambient-pause", onclick: () => pause() }, "Pause");
  const stopButton = el("button", { type: "button", id: "ambient-stop", onclick: () => { stopPlaying(invoke); showPlayer(); say("The sound is stopped.", "ok"); } }, "Stop");
  const playerState = el("span", { class: "hint", id: "ambient-player-state" });
  function showPlayer() {
    const playing = player.audio && player.request && !player.audio.paused;
    playerState.textContent = playing ? `Playing ${player.name}.` : player.request ? `${player.name} is paused.` : "Nothing is playing.";
    pauseButton.disabled = !playing;
    stopButton.disabled = !player.request;
  }
  async function play() {
    const library = view?.library;
    const source = library?.sources.find((s) => s.id === library.selectedId);
    if (!source) return say("Choose a sound first.", "bad");
    if (player.request && player.id === source.id && player.audio?.src) {
      await player.audio.play().catch(() => {});
      return showPlayer();
    }
    const request = newRequestId();
    const url = await step(`Opening ${source.name}…`, () => invoke("ambient_source_url",
      { revision: library.revision, id: source.id, request }).catch(async (e) => {
      if (errorText(e) === "ambient:stale") {
        const fresh = await invoke("ambient_library_load", {}).catch(() => null);
        if (fresh) { view = fresh; draw(); }
      }
      throw errorWords(e);
    }));
    if (!url) return showPlayer();
    if (player.request && player.request !== request) invoke("ambient_source_release", { request: player.request }).catch(() => {});
    player.audio ??= new Audio();
    player.audio.loop = repeat.value !== "off";
    player.audio.volume = Number(volume.value) / 100;
    player.audio.muted = muted.checked;
    player.audio.onplaying = player.audio.onpause = showPlayer;
    player.request = request;
    player.id = source.id;
    player.name = source.name;
    player.audio.src = url;
    document.body.dataset.ambientStream = "open";  // for the window's tests
    try {
      await player.audio.play();
      say(`Playing ${source.name}.`, "ok");
    } catch {
      say(`${source.name} could not be played here.`, "bad");
    }
    showPlayer();
  }
  function pause() {
    player.audio?.pause();
    showPlayer();
    say("Paused.", "ok");
  }
  showPlayer();

  const heading = [el("h2", {}, "Ambient sound"),
    el("p", { class: "hint" }, "Sounds to write by, kept for all your books. The chosen one plays at the writing desk.")];
  view = await load();
  if (view === undefined) {
    container.append(...heading, line);
    return;
  }
  container.append(...heading,
    el("div", { class: "ambient-actions ambient-player" }, playButton, pauseButton, stopButton,
      el("label", {}, "Volume ", volume), el("label", {}, muted, " Mute"), repeat, playerState),
    list,
    el("h3", {}, "Add"),
    el("div", { class: "ambient-add" }, el("label", {}, "Soundscape ", presetChoice), addPreset),
    el("div", { class: "ambient-add" }, el("label", {}, "Sorvel music, by track id ", track), addTrack),
    el("div", { class: "ambient-add" }, el("label", {}, "Your file ", path),
      el("button", { type: "button", onclick: async () => { const p = await chooseAudio("Choose an audio file"); if (p) path.value = p; } }, "Choose…"),
      genre, el("button", { type: "button", id: "ambient-add-file", onclick: addFile }, "Add")),
    line);
  draw();
  presetChoice.focus();
}
