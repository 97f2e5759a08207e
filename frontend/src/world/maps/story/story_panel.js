// The story beside a studio map: its scenes, a scene's actors and beats, and the beat shown (the
// actors drawn where they stand then); a scene played beat by beat. `edit(fn)` changes the studio
// map through the view (so that it can be undone) and answers the checks' refusal, if any.
import { html, labelled } from "../../draw.js";
import { newId } from "../../../room/ids.js";
import * as story from "./map_story.js";
import { entryPicker } from "../../entries/entry_picker.js";
import { basisFields } from "../basis_fields.js";
import { basisWords } from "./feature_story.js";

const kBeatGap = 1200;  // milliseconds between beats when a scene is played

export function storyPanel(studio, view, edit) {
  const said = html("p", { class: "status", role: "status", id: "story-said" });
  const tell = (text, bad = false) => { said.textContent = text; said.className = bad ? "status bad" : "status ok"; document.body.dataset.storySaid = text; };
  const scenes = story.scenesOf(studio);
  const scene = scenes.find((s) => s.id === view.scene) ?? null;
  document.body.dataset.storyScene = scene?.name ?? "";

  const adder = (id, label, button, act, extra = null) => {
    const input = html("input", { type: "text", id, "aria-label": label, placeholder: label,
      onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); run(); } } });
    const run = () => {
      const name = input.value.trim();
      if (!name) { tell(`${label} first.`, true); return; }
      const problem = act(name);
      if (problem) tell(problem, true);
    };
    return html("div", { class: "map-row" }, input, extra, html("button", { type: "button", id: `${id}-add`, onclick: run }, button));
  };

  const sceneList = html("ul", { class: "map-list" }, ...scenes.map((s, i) => html("li", {},
    html("button", { type: "button", id: `scene-item-${i}`, class: s.id === view.scene ? "link chosen" : "link",
      onclick: () => view.choose({ scene: s.id, beat: 0, actor: s.actors[0]?.id ?? null }) }, s.name))));
  const newScene = adder("scene-name", "The new scene's name", "New scene", (name) => {
    const id = newId();
    const problem = edit((st) => story.addScene(st, id, name));
    if (!problem) view.choose({ scene: id, beat: 0, actor: null });
    return problem;
  });
  if (!scene) {
    return html("div", { class: "map-chosen story-panel" }, html("h3", {}, "Scenes on this map"), sceneList, newScene, said,
      shownTime(view));
  }

  const beats = story.beatsInTime(scene);
  const shown = Math.min(view.beat, Math.max(0, beats.length - 1));
  const actorList = html("ul", { class: "map-list" }, ...scene.actors.map((a, i) => html("li", {},
    html("button", { type: "button", id: `actor-item-${i}`, class: a.id === view.actor ? "link chosen" : "link", "aria-pressed": String(a.id === view.actor),
      onclick: () => view.choose({ actor: a.id }) }, story.actorName(a, view.entities)))));
  const chosenActor = scene.actors.find((a) => a.id === view.actor) ?? null;
  document.body.dataset.storyActors = scene.actors.map((a) => story.actorName(a, view.entities)).join("|");
  const newActor = adder("actor-name", "An actor's name", "Add the actor", (name) => {
    const id = newId();
    const problem = edit((st) => story.changeScene(st, scene.id, (s) => s.actors.push({ id, name })));
    if (!problem) view.choose({ actor: id });
    return problem;
  });
  const seconds = html("input", { type: "text", inputmode: "decimal", id: "beat-seconds", value: String(beats.length ? beats[beats.length - 1].seconds + 10 : 0),
    "aria-label": "Seconds into the scene" });
  const newBeat = adder("beat-name", "The beat's name", "Add the beat", (name) => {
    const id = newId();
    const at = seconds.value.trim() === "" ? NaN : Number(seconds.value);
    const problem = edit((st) => story.changeScene(st, scene.id, (s) => s.beats.push({ id, name, seconds: at, positions: [] })));
    if (!problem) {
      const n = story.beatsInTime(story.scenesOf(studio).find((s) => s.id === scene.id) ?? scene).findIndex((b) => b.id === id);
      view.choose({ beat: Math.max(0, n) });
    }
    return problem;
  }, labelled("at (seconds)", seconds));
  const beatList = html("ol", { class: "map-list story-beats" }, ...beats.map((b, i) => html("li", {},
    html("button", { type: "button", id: `beat-item-${i}`, class: i === shown ? "link chosen" : "link", onclick: () => view.choose({ beat: i }) },
      `${b.name}, at ${b.seconds} s`))));
  const play = html("div", { class: "map-row" },
    html("button", { type: "button", id: "beat-back", disabled: shown <= 0, onclick: () => view.choose({ beat: shown - 1 }) }, "◀ Beat before"),
    html("button", { type: "button", id: "beat-next", disabled: shown >= beats.length - 1, onclick: () => view.choose({ beat: shown + 1 }) }, "Next beat ▶"),
    html("button", { type: "button", id: "scene-play", disabled: beats.length < 2, onclick: () => view.play(beats.length, kBeatGap) }, "Play the scene"));
  document.body.dataset.storyBeat = beats[shown]?.name ?? "";
  return html("div", { class: "map-chosen story-panel" },
    html("h3", {}, "Scenes on this map"), sceneList, newScene,
    html("h3", {}, `“${scene.name}”: actors`), actorList, chosenActor ? actorEntry(chosenActor, scene, view, edit, tell) : null, newActor,
    html("h3", {}, "Beats"), beats.length ? beatList : html("p", { class: "hint" }, "No beats yet."), newBeat,
    beats.length && scene.actors.length ? html("p", { class: "hint" }, "With “Place the actor” (P), click the map where the chosen actor stands at the beat shown.") : null,
    play, said, shownTime(view));
}

// The time the map is shown at: as drawn, or a day, an event or a chapter, when each feature that
// changes with the story takes the look of its state then.
function shownTime(view) {
  const at = view.at;
  const words = at ? basisWords(at, view.world, view.books) : "";
  document.body.dataset.storyAt = words;
  const when = basisFields("map-at", view.world, view.books, at);
  const said = html("p", { class: "status", role: "status" });
  const show = () => {
    const time = when.read();
    if (time.refused) { said.textContent = time.refused; said.className = "status bad"; return; }
    view.showAt(time.basis);
    document.getElementById("map-at-show")?.focus();
  };
  return html("section", { class: "story-time", "aria-label": "The map at a time of the story" },
    html("h3", {}, "The map at a time"),
    html("p", { class: "hint", id: "map-at-words" }, at ? `Shown as it stands at ${words}.` : "Shown as drawn, before anything changes."),
    when.node,
    html("div", { class: "map-row" },
      html("button", { type: "button", id: "map-at-show", onclick: show }, "Show the map then"),
      at ? html("button", { type: "button", id: "map-at-off", onclick: () => view.showAt(null) }, "As drawn") : null),
    said);
}

// The World entry the chosen actor stands for: chosen by typing its name, opened on the World
// screen, or taken away. A link to an entry deleted since is kept, as the World keeps its other
// links to a removed entry, and said so.
function actorEntry(actor, scene, view, edit, tell) {
  const entry = story.actorEntry(actor, view.entities);
  const shown = story.actorName(actor, view.entities);
  const link = (entryId) => edit((st) => story.changeScene(st, scene.id, (s) => story.linkActor(s, actor.id, entryId)));
  const picker = view.picker(actor.id, () => entryPicker({ id: "actor-entry", label: "The World entry the actor stands for",
    placeholder: "No entry: type a name…", entities: () => view.entities, onPick: (picked) => {
      const problem = link(picked.id);
      if (problem) tell(problem, true);
    } }));
  if (document.activeElement !== picker.input) picker.input.value = entry && entry !== "gone" ? entry.name || "Unnamed entry" : "";
  document.body.dataset.storyActorEntry = entry === "gone" ? "gone" : entry?.name ?? "";
  return html("div", { class: "story-actor-entry" },
    labelled("Stands for", picker.node),
    entry === "gone" ? html("p", { class: "hint", id: "actor-entry-gone" }, `${shown} stood for an entry that is no longer in the World.`) : null,
    entry ? html("div", { class: "map-row" },
      entry !== "gone" ? html("button", { type: "button", id: "actor-open", onclick: () => view.openEntry(entry.id) }, `Open “${shown}”`) : null,
      html("button", { type: "button", id: "actor-entry-off", onclick: () => {
        const problem = link(null);
        if (problem) tell(problem, true);
      } }, "Stands for no entry")) : null);
}
