// A map story on the studio map as the map view stages it: the chosen scene's actors drawn where
// they stand at the beat shown, an actor put where the map is clicked, and a scene played beat by
// beat. `m` is the map view (see drawn_view.js).
import { svg, num, say, requestEntry } from "../../draw.js";
import * as story from "./map_story.js";

// Changes the studio map when the checks would take the change; answers their refusal, or "".
export function editStudio(m, fn) {
  const d = m.doc();
  if (!d?.studio) return "This map has no studio map.";
  const problem = fn(structuredClone(d.studio));
  if (problem) return problem;
  m.change((dd) => fn(dd.studio));
  return "";
}

// The chosen actor put at `at` for the beat shown.
export function placeActor(m, at) {
  const { state, status } = m;
  const d = m.doc();
  const scene = story.scenesOf(d?.studio).find((x) => x.id === state.story.scene);
  const beat = scene && story.beatsInTime(scene)[state.story.beat];
  const actor = scene?.actors.find((a) => a.id === state.story.actor);
  if (!beat || !actor) { say(status, "Choose a scene, one of its beats and an actor on the right first."); return; }
  const floor = m.currentFloor(d);
  const problem = editStudio(m, (st) => story.changeScene(st, scene.id, (x) => story.placeActor(x.beats.find((b) => b.id === beat.id), actor.id, [at.x, at.y], floor)));
  say(status, problem || `${story.actorName(actor, m.session.world.entities)} stands here at “${beat.name}”.`);
}

// What the story panel sees of the view and asks of it; `stop()` ends a scene being played.
export function storyStage(m) {
  const { state } = m;
  let playing = null;  // the timer of a scene being played
  const stop = () => {
    if (playing) clearInterval(playing);
    playing = null;
    document.body.dataset.storyPlaying = "";
  };
  let picker = null;  // the chosen actor's entry field, kept while the same actor is chosen
  let books = null;  // the chapters of the World's books, once asked for
  const loadBooks = async () => {
    const invoke = m.context?.invoke, projectPath = m.context?.projectPath;
    if (!invoke || !projectPath) return;
    try {
      const found = await invoke("world_bible_sources", { owner: { kind: "book", projectPath }, worldFile: m.session.worldFile,
        worldId: m.session.world.id, branchLabel: m.context.branchLabel ?? null });
      books = (found.books ?? []).filter((b) => b?.id);
    } catch {
      return;  // the books' chapters are then not offered; days and events still are
    }
    document.body.dataset.storyBooks = String(books.length);
    m.redraw();
  };
  return {
    stop,
    get entities() { return m.session.world.entities ?? []; },
    get world() { return m.session.world; },
    // The World's books with their chapters ({ id, title, position, scenes }), [] until they are read.
    get books() {
      if (books === null) { books = []; loadBooks(); }
      return books;
    },
    // The time the map is shown at (a basis), or null: as drawn.
    get at() { return state.story.at ?? null; },
    showAt(basis) { state.story.at = basis; m.redraw(); },
    // Opens the entry on the World screen.
    openEntry(id) { requestEntry(m.side, m.session, id); },
    picker(actorId, make) {
      if (picker?.actorId !== actorId) picker = { actorId, ...make() };
      return picker;
    },
    get scene() { return state.story.scene; },
    get beat() { return state.story.beat; },
    get actor() { return state.story.actor; },
    choose(patch) { stop(); Object.assign(state.story, patch); m.redraw(); },
    // Shows the scene's beats one after another from the first.
    play(count, gap) {
      stop();
      state.story.beat = 0;
      document.body.dataset.storyPlaying = "yes";
      m.redraw();
      playing = setInterval(() => {
        if (state.story.beat >= count - 1) { stop(); m.redraw(); return; }
        state.story.beat += 1;
        m.redraw();
      }, gap);
    },
  };
}

// The marks of the chosen scene's actors at the beat shown, on the floor shown; `line` is the
// map's line width.
export function actorMarks(m, d, line) {
  const { state } = m;
  const st = d.studio;
  const scene = story.scenesOf(st).find((x) => x.id === state.story.scene);
  if (!scene) return [];
  const items = [];
  const floored = Array.isArray(st.floors) && st.floors.length > 0;
  for (const [actorId, place] of story.placesAt(scene, state.story.beat)) {
    const actor = scene.actors.find((a) => a.id === actorId);
    if (!actor || (floored && place.floor !== m.currentFloor(d))) continue;
    const chosen = actorId === state.story.actor;
    const mark = svg("g", { class: chosen ? "story-actor chosen" : "story-actor", "pointer-events": "none" });
    mark.append(svg("circle", { cx: num(place.point[0]), cy: num(place.point[1]), r: line * 2.5, fill: chosen ? "#1f5fa8" : "#4a7fb5", stroke: "#fff", "stroke-width": line / 2 }),
      svg("text", { x: num(place.point[0]) + line * 3.5, y: num(place.point[1]) + line * 1.5, "font-size": line * 5, fill: "#1f3b52" }, story.actorName(actor, m.session.world.entities)));
    items.push(mark);
  }
  return items;
}
