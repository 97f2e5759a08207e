// A studio map's floors beside it (chosen, named, added, taken away), the stairs and doors placed
// on the floor shown, and how they are drawn. `m` is the map view (see drawn_view.js).
import { html, svg, num, labelled, say } from "../draw.js";
import { newId } from "../../room/ids.js";
import * as floors from "./studio_floors.js";

export const isJoin = (kind) => kind === "door" || kind === "stairs";

// Where stairs placed now lead: the floor chosen beside, else the one above the floor shown (or
// below, from the top floor).
function stairsTarget(m, st, from) {
  const count = st.floors?.length ?? 0;
  const chosen = m.state.stairsTo;
  if (Number.isInteger(chosen) && chosen !== from && chosen < count) return chosen;
  return from + 1 < count ? from + 1 : from - 1;
}

// Places the door or stairs chosen at `at` (map units); true when it was a door or stairs.
export function placeJoin(m, kind, at) {
  if (!isJoin(kind)) return false;
  const d = m.doc();
  const st = d?.studio;
  if (!st) return true;
  const floor = m.currentFloor(d);
  const point = [Math.min(st.width, Math.max(0, Math.round(at[0] * 10) / 10)), Math.min(st.height, Math.max(0, Math.round(at[1] * 10) / 10))];
  let made;
  if (kind === "door") {
    const spot = floors.doorOnWall(st, floor, point, 12 / m.view.scale);
    if (!spot) { say(m.status, "A door goes on a wall: click on a wall, a building's or a room's side on this floor.", "bad"); return true; }
    const door = { id: newId(), kind: "door", geometry: { type: "point", point: spot.point }, rotation: spot.rotation };
    if (st.floors?.length) door.floor = floor;
    made = [door];
  } else {
    const pair = floors.stairsPair(st, [newId(), newId(), newId()], point, floor, stairsTarget(m, st, floor));
    if (pair.problem) { say(m.status, pair.problem, "bad"); return true; }
    made = pair.features;
  }
  m.state.chosen = `feature:${made[0].id}`;
  m.change((dd) => { (dd.studio.features ??= []).push(...made.map((f) => structuredClone(f))); });
  say(m.status, kind === "door" ? "A door set on the wall. Name it on the right, or press Enter."
    : `Stairs from ${floors.floorWords(st, made[0].floor)} to ${floors.floorWords(st, made[0].targetFloor)}, standing on both. Name them on the right, or press Enter.`);
  const words = m.side.querySelector("#mark-text");
  if (words) { words.focus(); words.select(); }
  return true;
}

// Takes the chosen feature away (stairs with their other half).
// What names it (its story, constraints and anchors) goes in the same undo step.
export function removeChosenFeature(m, id) {
  const st = m.doc()?.studio;
  const f = (st?.features ?? []).find((x) => x.id === id);
  const name = f ? floors.featureWords(st, f) : "";
  m.state.chosen = null;
  let gone = 0, taken = null;
  m.change((dd) => { ({ result: gone, taken } = floors.withTheirRecords(dd.studio, () => floors.removeFeature(dd.studio, id))); return gone > 0; });
  if (!gone) return;
  const also = floors.takenWords(taken, gone === 1);
  if (!also) { say(m.status, gone > 1 ? "The stairs are taken off both floors." : "Taken off the map."); return; }
  say(m.status, `${gone > 1 ? "The stairs are" : `“${name}” is`} taken away with ${also}. Ctrl+Z brings them back.`);
}

// A door (a bar along its wall) or stairs (a square of steps); null for any other feature.
export function joinShape(f, colour, line) {
  if (!isJoin(f.kind) || f.geometry?.type !== "point") return null;
  const x = num(f.geometry.point?.[0]), y = num(f.geometry.point?.[1]);
  if (f.kind === "door") {
    const turn = Number.isFinite(f.rotation) ? f.rotation : 0;
    return svg("rect", { class: "studio-door", x: x - line * 5, y: y - line * 1.5, width: line * 10, height: line * 3,
      fill: colour, stroke: "#fff", "stroke-width": line / 2, transform: `rotate(${turn} ${x} ${y})` });
  }
  const s = line * 4;
  const g = svg("g", { class: "studio-stairs" });
  g.append(svg("rect", { x: x - s, y: y - s, width: 2 * s, height: 2 * s, fill: colour, stroke: "#fff", "stroke-width": line / 2 }));
  for (const k of [-0.5, 0, 0.5]) g.append(svg("line", { x1: x - s, y1: y + k * s, x2: x + s, y2: y + k * s, stroke: "#fff", "stroke-width": line / 2 }));
  return g;
}

// The floors beside the map: one button each (the one shown pressed), the shown floor's name,
// a new floor and the shown floor taken away; with two floors or more, where stairs lead.
export function floorPanel(m, d) {
  const { state, status } = m;
  const st = d.studio;
  const names = Array.isArray(st.floors) ? st.floors : [];
  const shown = m.currentFloor(d);
  document.body.dataset.studioFloors = names.join(" | ");
  document.body.dataset.studioFloor = names.length ? String(shown) : "";
  const refused = (words) => { say(status, words, "bad"); return false; };
  // The side is drawn again after each change: the keys stay on the control used.
  const keep = (id) => document.getElementById(id)?.focus();
  const choose = (i) => {
    state.floor = i;
    state.chosen = null;
    // The floor shown is kept with the map, to open on; choosing one is no change to undo.
    m.session.change(() => { const dd = m.doc(); if (dd?.studio) dd.studio.activeFloor = i; });
    keep(`studio-floor-${i}`);
    say(status, `${floors.floorWords(st, i)} is shown.`);
  };
  const rename = (e) => {
    const text = e.target.value;
    if (text === "" || text === (m.doc()?.studio?.floors?.[shown] ?? "")) return;
    let problem = "";
    if (!m.change((dd) => !(problem = floors.renameFloor(dd.studio, shown, text)))) { refused(problem); return; }
    keep("studio-floor-name");
    say(status, `The floor is named “${text}”.`);
  };
  const add = () => {
    const text = fresh.value;
    let made = null;
    if (!m.change((dd) => { made = floors.addFloor(dd.studio, text); if (made.problem) return false; dd.studio.activeFloor = made.floor; return true; })) { refused(made.problem); return; }
    state.floor = made.floor;
    m.redraw();
    keep("studio-floor-new");
    say(status, `“${text}” is added and shown. Its features are added here.`);
  };
  const remove = () => {
    const name = floors.floorWords(st, shown);
    let done = null, taken = null;
    if (!m.change((dd) => { ({ result: done, taken } = floors.withTheirRecords(dd.studio, () => floors.removeFloor(dd.studio, shown))); return !done.problem; })) {
      refused(done.problem);
      return;
    }
    state.floor = null;
    state.chosen = null;
    m.redraw();
    keep("studio-floor-remove");
    const also = floors.takenWords(taken, false);
    const features = done.removed ? `${done.removed} feature${done.removed === 1 ? "" : "s"}` : "";
    const what = [features, also].filter(Boolean).join(also.includes(" and ") ? ", " : " and ");
    say(status, `“${name}” is taken away${what ? ` with ${what}` : ""}. Ctrl+Z brings it back.`);
  };
  // A name's length is told as it grows past the World's cap, counted in letters: a field's own
  // limit counts an emoji twice and would cut such a name short without a word.
  const tooLong = (e) => { const problem = floors.floorNameProblem(e.target.value); if (problem && e.target.value.trim()) refused(problem); };
  const fresh = html("input", { type: "text", id: "studio-floor-new", placeholder: "A new floor's name", oninput: tooLong,
    onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); add(); } } });
  const parts = [html("h3", {}, names.length ? `Floors (${names.length})` : "Floors")];
  if (names.length) {
    parts.push(html("div", { class: "map-floors", role: "group", "aria-label": "Floors" }, ...names.map((name, i) =>
      html("button", { type: "button", id: `studio-floor-${i}`, "aria-pressed": String(i === shown), onclick: () => choose(i) }, name || `Floor ${i + 1}`))));
    // Left empty: the name is shown in words, never put into the page's attributes.
    parts.push(labelled(`Rename “${floors.floorWords(st, shown)}”`, html("input", { type: "text", id: "studio-floor-name", oninput: tooLong,
      onchange: rename, onkeydown: (e) => { if (e.key === "Enter") { e.preventDefault(); rename(e); } } })));
  }
  if (names.length >= 2) {
    const to = stairsTarget(m, st, shown);
    parts.push(labelled("Stairs from here lead to", html("select", { id: "studio-stairs-to", onchange: (e) => { state.stairsTo = Number(e.target.value); } },
      ...names.map((name, i) => {
        if (i === shown) return null;
        const o = html("option", { value: String(i) }, name || `Floor ${i + 1}`);
        if (i === to) o.selected = true;
        return o;
      }))));
  }
  parts.push(labelled("A new floor", fresh), html("button", { type: "button", id: "studio-floor-add", onclick: add }, "Add a floor"));
  if (names.length) parts.push(html("button", { type: "button", id: "studio-floor-remove", onclick: remove }, "Take this floor away"));
  return parts;
}
