// The chosen studio feature's story beside the map: whether it changes with the story, the fact of
// the World it hangs on and its look while that is true or false, and its states, each holding
// from a day, an event or a chapter, with its look and a note. `edit(fn)` changes the studio map
// through the view (one undo step) and answers the checks' refusal, if any; `view` is the story
// stage (story_view.js).
import { html, labelled } from "../../draw.js";
import { newId } from "../../../room/ids.js";
import * as fstory from "./feature_story.js";
import { basisFields } from "../basis_fields.js";

// What was last said of which feature: a change draws the panel again, and the new one says it.
let lastSaid = { featureId: null, text: "", bad: false };

export function featureStoryPanel(studio, feature, view, edit) {
  const said = html("p", { class: "status", role: "status", id: "feature-story-said" });
  const show = (node) => { node.textContent = lastSaid.text; node.className = lastSaid.bad ? "status bad" : "status ok"; };
  if (lastSaid.featureId === feature.id) show(said); else lastSaid = { featureId: feature.id, text: "", bad: false };
  const tell = (text, bad = false) => {
    lastSaid = { featureId: feature.id, text, bad };
    show(document.getElementById("feature-story-said") ?? said);
    document.body.dataset.featureStorySaid = text;
  };
  const own = feature.name || "This feature";
  const story = fstory.featureStory(studio, feature.id);
  // The panel is drawn again after a change: the keys go on from `then` (an id) in the new one.
  const change = (fn, done, then) => {
    const problem = edit((st) => fstory.changeFeatureStory(st, feature.id, fn));
    if (problem) tell(problem, true); else if (done) tell(done);
    if (!problem && then) document.getElementById(then)?.focus();
    return !problem;
  };
  document.body.dataset.featureStates = (story?.states ?? []).length ? String(story.states.length) : story ? "0" : "";
  if (!story) {
    document.body.dataset.featureStateWords = "";
    return html("section", { class: "map-chosen feature-story", "aria-label": "Changes with the story" }, html("h3", {}, "Changes with the story"),
      html("p", { class: "hint" }, `${own} looks the same all through the story.`),
      html("button", { type: "button", id: "feature-story-on", onclick: () => change(() => {}, `${own} now changes with the story: give it states below.`,
        fstory.factsOf(view.world).length ? "feature-fact" : "feature-when-true") },
        "It changes with the story"), said);
  }

  const world = view.world, books = view.books;
  const facts = fstory.factsOf(world);
  const option = (value, words, chosen) => { const o = html("option", { value }, words); if (chosen) o.selected = true; return o; };
  const fact = facts.length || story.propositionId ? html("select", { id: "feature-fact", "aria-label": "The fact it hangs on",
    onchange: (e) => change((s) => { s.propositionId = e.target.value; }, e.target.value ? "The look now follows that fact." : "It hangs on no fact.", "feature-fact") },
  option("", "No fact", !story.propositionId),
  ...facts.map((p) => option(p.id, fstory.factWords(p), p.id === story.propositionId)),
  story.propositionId && !facts.some((p) => p.id === story.propositionId) ? option(story.propositionId, "A fact no longer in the World", true) : null) : null;
  const look = (key, id, label) => {
    const input = html("input", { type: "text", id, value: story[key]?.name ?? "", placeholder: own, "aria-label": label });
    const keep = () => {
      if (input.value === (fstory.featureStory(studio, feature.id)?.[key]?.name ?? "")) return;
      change((s) => { s[key] = fstory.namedLook(s[key], input.value); }, input.value ? `Its look is now “${input.value}”.` : "It keeps its own name.", id);
    };
    input.addEventListener("change", keep);
    input.addEventListener("keydown", (e) => { if (e.key === "Enter") { e.preventDefault(); keep(); } });
    const does = fstory.lookDoes(story[key]);
    return html("div", { class: "feature-look" }, labelled(label, input), does ? html("span", { class: "hint", id: `${id}-does` }, `(${does})`) : null);
  };

  const states = story.states ?? [];
  const stateWords = (s) => {
    const does = fstory.lookDoes(s.appearance);
    return `${s.appearance?.name || own}${does ? ` (${does})` : ""}, from ${fstory.basisWords(s.basis, world, books)}`;
  };
  const stateList = html("ol", { class: "map-list feature-states" }, ...states.map((s, i) => html("li", {},
    html("span", { class: "feature-state-words" }, stateWords(s)),
    s.note ? html("span", { class: "hint" }, ` (${s.note.length > 60 ? `${s.note.slice(0, 60)}…` : s.note})`) : null,
    html("button", { type: "button", class: "link", id: `feature-state-off-${i}`, "aria-label": `Take away the state ${s.appearance?.name || own}`,
      onclick: () => change((x) => { x.states = x.states.filter((y) => y.id !== s.id); if (!x.states.length) delete x.states; }, "The state is taken away.", "state-look") }, "Take away"))));
  document.body.dataset.featureStateWords = states.map(stateWords).join("|");

  const when = basisFields("state", world, books, states.at(-1)?.basis ?? null);
  const stateLook = html("input", { type: "text", id: "state-look", placeholder: own, "aria-label": "Its look then" });
  const note = html("textarea", { id: "state-note", rows: "2", "aria-label": "A note on the state" });
  const add = () => {
    const time = when.read();
    if (time.refused) { tell(time.refused, true); when.focus(); return; }
    const state = { id: newId(), basis: time.basis, appearance: stateLook.value ? { name: stateLook.value } : {}, note: note.value };
    change((x) => { (x.states ??= []).push(state); },
      `From ${fstory.basisWords(state.basis, world, books)}, ${own} looks ${stateLook.value ? `like “${stateLook.value}”` : "as itself"}.`, "state-look");
  };
  return html("section", { class: "map-chosen feature-story", "aria-label": "Changes with the story" }, html("h3", {}, "Changes with the story"),
    fact ? labelled("Hangs on the fact", fact) : html("p", { class: "hint" }, "The World holds no facts to hang its look on."),
    look("whenTrue", "feature-when-true", "Its look while true"), look("whenFalse", "feature-when-false", "Its look while false"),
    html("h4", {}, `Its states (${states.length})`),
    states.length ? stateList : html("p", { class: "hint" }, "No states yet."),
    html("div", { class: "feature-state-new", role: "group", "aria-label": "A new state" }, when.node,
      labelled("Its look then", stateLook), labelled("A note", note),
      html("button", { type: "button", id: "state-add", onclick: add }, "Add the state")),
    html("button", { type: "button", id: "feature-story-off", onclick: () => {
      const problem = edit((st) => fstory.dropFeatureStory(st, feature.id));
      tell(problem || `${own} no longer changes with the story (Ctrl+Z brings its states back).`, Boolean(problem));
    } }, "It no longer changes with the story"),
    said);
}
