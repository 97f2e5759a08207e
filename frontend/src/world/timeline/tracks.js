// The timeline's tracks: made and named here, each a lane of the strip that events are put on.
import { el } from "../dom.js";
import { newId } from "../../room/ids.js";

// The list an event's track is chosen from: none, or one of the World's tracks by name. A track
// the World no longer has stays chosen under words that say so, so a save does not drop it.
export function trackChoice(world, chosen, id) {
  const tracks = world.tracks ?? [];
  const select = el("select", { id }, el("option", { value: "" }, "No track"),
    ...tracks.map((t) => el("option", { value: t.id }, t.name || "An unnamed track")));
  if (chosen && !tracks.some((t) => t.id === chosen)) select.append(el("option", { value: chosen }, "A track no longer in this World"));
  select.value = chosen ?? "";
  return select;
}

// Drawn again once the keyboard has gone where the author sent it (a name is taken as they leave
// it), so the control they went to keeps it.
export function redrawWhereFocusWent(draw) {
  setTimeout(() => draw(document.activeElement?.id || undefined), 0);
}

export function tracksEditor(world, session, draw, say) {
  const tracks = world.tracks ?? [];
  const onTrack = (id) => (world.events ?? []).filter((e) => e.track === id).length;
  const list = tracks.map((track, i) => {
    const name = el("input", { id: `track-name-${i}`, autocomplete: "off", value: track.name, "aria-label": `Name of the track ${track.name}` });
    name.addEventListener("change", () => {
      const given = name.value.trim();
      if (!given) { name.value = track.name; return; }
      session.change((w) => { const held = (w.tracks ?? []).find((t) => t.id === track.id); if (held) held.name = given; });
      redrawWhereFocusWent(draw);
    });
    const count = onTrack(track.id);
    return el("li", { class: "track" }, name,
      el("span", { class: "hint" }, count === 1 ? "1 event" : `${count} events`),
      el("button", { type: "button", class: "small", id: `track-remove-${i}`, title: `Remove the track ${track.name}; its events stay, on no track`,
        onclick: () => {
          session.change((w) => {
            w.tracks = (w.tracks ?? []).filter((t) => t.id !== track.id);
            for (const e of w.events ?? []) if (e.track === track.id) delete e.track;
          });
          say(count ? `The track “${track.name}” is removed; its ${count === 1 ? "event is" : `${count} events are`} on no track now.`
            : `The track “${track.name}” is removed.`);
          draw("track-new-name");
        } }, "Remove"));
  });
  const newName = el("input", { id: "track-new-name", autocomplete: "off", "aria-label": "Name of a new track", placeholder: "a new track: its name" });
  const said = el("p", { class: "status bad", role: "status" });
  const form = el("form", { class: "inline-form", "aria-label": "A new track" }, newName,
    el("button", { type: "submit", id: "track-add" }, "Add the track"), said);
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    const name = newName.value.trim();
    if (!name) { said.textContent = "Give the track a name."; return newName.focus(); }
    if (tracks.some((t) => t.name.trim().toLocaleLowerCase() === name.toLocaleLowerCase())) {
      said.textContent = `There is a track named “${name}” already.`;
      return newName.focus();
    }
    session.change((w) => { w.tracks = [...(w.tracks ?? []), { id: newId(), name }]; });
    say(`The track “${name}” is on the timeline; choose it for an event.`);
    draw("track-new-name");
  });
  return el("div", { class: "tracks-editor" },
    tracks.length ? el("ul", { class: "tracks" }, ...list) : el("p", { class: "world-empty" }, "No tracks yet: every event is on one line."),
    form);
}
