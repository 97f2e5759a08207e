// The world-building checks: what in the World needs the author's eye, as findings in words,
// each with the way to the entry or event it is about. Nothing is changed here.
import { el } from "./dom.js";
import { entryById } from "./entries/entries.js";
import { errorText } from "./session.js";
import { seriesOfBook } from "./series_world.js";
import { newId } from "../room/ids.js";

const kLimits = { languages: 20, lexemes: 10000, accounts: 500, archived: 10000, layout: 10000 };

// Every finding: { id, words, section, target } (target: the entry or event to go to, if any).
export function worldFindings(world) {
  const findings = [];
  const add = (id, words, section = "", target = "") => findings.push({ id, words, section, target });
  const entries = world.entities ?? [];
  const named = new Map();
  for (const entry of entries) {
    const name = String(entry.name ?? "").trim();
    if (!name) { add(`nameless-${entry.id}`, "An entry has no name.", "Encyclopedia", entry.id); continue; }
    const key = name.toLocaleLowerCase();
    named.set(key, [...(named.get(key) ?? []), entry]);
    if (!String(entry.kind ?? "").trim()) add(`kindless-${entry.id}`, `“${name}” has no kind yet.`, "Encyclopedia", entry.id);
  }
  for (const [, same] of named) {
    if (same.length > 1) add(`twice-${same[0].id}`, `${same.length} entries are named “${same[0].name.trim()}”.`, "Encyclopedia", same[1].id);
  }
  for (const relation of world.relations ?? []) {
    const from = entryById(world, relation.from), to = entryById(world, relation.to);
    if (!from || !to) {
      const known = from ?? to;
      add(`relation-${relation.id}`, known ? `A relation of “${known.name}” points to an entry no longer in this World.`
        : "A relation joins two entries no longer in this World.", known ? "Encyclopedia" : "", known?.id ?? "");
    } else if (relation.from === relation.to) {
      add(`self-${relation.id}`, `“${from.name}” is related to itself.`, "Encyclopedia", from.id);
    }
  }
  for (const event of world.events ?? []) {
    const title = String(event.title ?? "").trim();
    if (!title) add(`untitled-${event.id}`, "An event has no title.", "Timeline", event.id);
    const gone = (event.entities ?? []).filter((id) => !entryById(world, id)).length;
    if (gone) add(`event-${event.id}`, `“${title || "An untitled event"}” names ${gone === 1 ? "an entry" : `${gone} entries`} no longer in this World.`, "Timeline", event.id);
    if (event.track && !(world.tracks ?? []).some((t) => t.id === event.track)) {
      add(`track-${event.id}`, `“${title || "An untitled event"}” is on a track no longer in this World: choose another in the event.`, "Timeline", event.id);
    }
  }
  for (const map of world.maps ?? []) {
    for (const pin of map.pins ?? []) {
      if (pin.entity && !entryById(world, pin.entity)) add(`pin-${pin.id}`, `A pin on “${map.name}” points to an entry no longer in this World.`, "Maps", map.id);
    }
  }
  const building = world.worldBuilding ?? {};
  const languages = building.languages ?? [];
  if (languages.length > kLimits.languages) add("languages", `The World has ${languages.length} languages; it can keep ${kLimits.languages}.`);
  const lexemes = languages.reduce((n, l) => n + (l.lexemes?.length ?? 0), 0);
  if (lexemes > kLimits.lexemes) add("lexemes", `The languages hold ${lexemes} words; they can keep ${kLimits.lexemes}.`);
  for (const [entryId, accounts] of Object.entries(building.accountsByEntry ?? {})) {
    if (!entryById(world, entryId)) add(`accounts-${entryId}`, "Accounts are kept for an entry no longer in this World.");
    else if (accounts.length > kLimits.accounts) add(`accounts-${entryId}`, `“${entryById(world, entryId).name}” has ${accounts.length} accounts; an entry can keep ${kLimits.accounts}.`, "Encyclopedia", entryId);
  }
  if ((building.archivedEntityIds ?? []).length > kLimits.archived) add("archived", `More than ${kLimits.archived} entries are archived.`);
  if ((building.graphLayout ?? []).length > kLimits.layout) add("layout", `The graph places more than ${kLimits.layout} entries.`);
  return findings;
}

// Whether the World's shared decisions set this finding aside.
const setAside = (world, finding) => (world.assistanceDecisions ?? [])
  .some((d) => d.findingId === finding.id && d.decision === "dismissed");

// The checks as a list; `context.open(section, target)` goes to what a finding is about. In a
// series' shared World a finding can be set aside for every book of the series: the decision is
// kept in the World (`world_series_decisions_save`), against the World as it was reviewed.
export function mountChecks(container, context) {
  const { session } = context;
  const shared = context.scope === "series" || context.scope === "both";
  const status = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  async function putAside(finding) {
    try {
      if (context.screen && !(await context.screen.save())) throw new Error("The World could not be saved first.");
      const series = await seriesOfBook(context.invoke, context.projectPath);
      if (!series) throw new Error("This book is no longer in a series.");
      const decision = { id: newId(), worldId: session.world.id, scope: "series", scopeId: series.id, findingId: finding.id,
        reason: "Set aside by the author for the whole series.", decision: "dismissed" };
      // The decisions are written with the World in this one's place: the World on screen is not saved over them.
      const dropped = await session.replaceWith(() => context.invoke("world_series_decisions_save", { seriesId: series.id,
        expected: session.world, decisions: [...(session.world.assistanceDecisions ?? []), decision] }));
      status.textContent = `Set aside for every book of “${series.name}”: ${finding.words}`
        + (dropped ? " What was changed in the World while the finding was set aside is not kept." : "");
      status.className = dropped ? "status bad" : "status ok";
    } catch (error) {
      status.textContent = errorText(error);
      status.className = "status bad";
    }
  }
  const draw = () => {
    const findings = worldFindings(session.world).filter((f) => !setAside(session.world, f));
    document.body.dataset.worldChecks = String(findings.length);
    const items = findings.map((f, i) => el("li", { class: "finding" }, el("span", {}, f.words), " ",
      f.section ? el("button", { type: "button", class: "small", id: `finding-${i}`,
        onclick: () => context.open(f.section, f.target || undefined) },
      f.section === "Timeline" ? "Go to the timeline" : f.section === "Maps" ? "Go to the map" : "Go to the entry") : null,
      shared && context.projectPath ? el("button", { type: "button", class: "small", id: `finding-set-aside-${i}`,
        onclick: () => putAside(f) }, "Set aside for the series") : null));
    container.replaceChildren(el("div", { class: "world-checks" }, el("h2", {}, "Checks"),
      findings.length ? el("p", {}, findings.length === 1 ? "One thing needs a look." : `${findings.length} things need a look.`)
        : el("p", { class: "world-empty", id: "checks-clear" }, "Nothing in this World needs a look."),
      items.length ? el("ol", { class: "findings", id: "world-findings" }, ...items) : null, status));
  };
  draw();
  const unlisten = session.onChange(() => draw());
  return { unmount() { unlisten(); } };
}
