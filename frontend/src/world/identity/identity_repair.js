// Identity repair in the World window. When things of the World share one identity (or have
// none), the World cannot be saved; this dialog gives each of them a new identity, lets the
// author say which entry each doubtful reference means, shows the back end's review of every
// changed place in words, and applies it. The repair starts from the World as shown, so changes
// not yet saved are kept; the back end checks it against the saved World.
import { el, field } from "../dom.js";
import { errorText } from "../session.js";
import { identityCollections, identityProblems } from "./identity_audit.js";

export const kIdentityRefusal = "World identities need repair before writing: ";
export const isIdentityRefusal = (text) => String(text).startsWith(kIdentityRefusal);

const kWords = {
  entities: ["entry", "entries"], relations: ["relation", "relations"], tracks: ["track", "tracks"],
  events: ["event", "events"], maps: ["map", "maps"], drawnMaps: ["drawn map", "drawn maps"], boards: ["board", "boards"],
  systems: ["system", "systems"], propertyTemplates: ["property template", "property templates"],
  assistanceDecisions: ["assistant decision", "assistant decisions"], changeReviews: ["change review", "change reviews"],
  changeReviewDrafts: ["change review draft", "change review drafts"], pins: ["pin", "pins"], layers: ["layer", "layers"],
  regions: ["region", "regions"], routes: ["route", "routes"], nodes: ["card", "cards"], edges: ["link", "links"],
  groups: ["group", "groups"], strokes: ["stroke", "strokes"], rules: ["rule", "rules"], fields: ["field", "fields"],
  findings: ["finding", "findings"], stamps: ["stamp", "stamps"], labels: ["label", "labels"], sections: ["section", "sections"],
  propositions: ["fact", "facts"], records: ["knowledge record", "knowledge records"], decisions: ["decision", "decisions"],
  blocks: ["block", "blocks"], features: ["feature", "features"], writingLinks: ["book link", "book links"],
  languages: ["language", "languages"], lexemes: ["word", "words"], wikiPages: ["page layout", "page layouts"],
};
const kReferenceKeys = new Set(["from", "to", "entity", "entityId", "parentId", "entities", "entryId", "entryIds",
  "subjectId", "characterId", "sourceId", "sourceIds", "defaultValue", "archivedEntityIds"]);

const nameOf = (record) => {
  if (!record || typeof record !== "object") return "";
  for (const key of ["name", "title", "label", "text", "word"]) {
    if (typeof record[key] === "string" && record[key].trim()) {
      const text = record[key].trim();
      return text.length > 60 ? `${text.slice(0, 59)}…` : text;
    }
  }
  return "";
};

const segmentsOf = (pointer) => pointer === "" ? [] : pointer.slice(1).split("/").map((s) => s.replaceAll("~1", "/").replaceAll("~0", "~"));

const valueAt = (world, segments) => segments.reduce((v, s) => (v !== null && typeof v === "object" ? v[s] : undefined), world);

// The thing a location belongs to, in words: "the entry “Ann Quill”", "a pin on the map “The coast”".
export function describeThing(world, segments) {
  let phrase = "the World";
  let owner = "";
  for (let i = 0; i < segments.length; i += 1) {
    const key = segments[i];
    const index = segments[i + 1];
    if (!kWords[key] || index === undefined || !/^\d+$/.test(index)) continue;
    const record = valueAt(world, segments.slice(0, i + 2));
    const name = key === "relations" ? relationName(world, record) : nameOf(record);
    const word = kWords[key][0];
    phrase = owner
      ? `${name ? `the ${word} “${name}”` : `a ${word}`} of ${owner}`
      : name ? `the ${word} “${name}”` : `${/^[aeiou]/.test(word) ? "an" : "a"} ${word}`;
    owner = phrase;
    i += 1;
  }
  return phrase;
}

function entryName(world, id) {
  const found = (Array.isArray(world.entities) ? world.entities : []).filter((e) => e && e.id === id);
  return found.length === 1 ? nameOf(found[0]) || "an unnamed entry" : "";
}

function relationName(world, relation) {
  if (!relation || typeof relation !== "object") return "";
  const from = entryName(world, relation.from);
  const kind = typeof relation.label === "string" && relation.label.trim() ? relation.label.trim()
    : String(relation.kind || "").replaceAll("_", " ");
  return from ? `${from}, ${kind || "related"}` : "";
}

// What a reference at `key` does, for the label of its choice.
const kReferenceVerbs = { from: "starts at", to: "leads to", parentId: "belongs under", entities: "names", entity: "marks",
  entityId: "shows", entryId: "is about", entryIds: "names", subjectId: "is about", characterId: "is known to",
  sourceId: "starts from", sourceIds: "draws on", defaultValue: "starts as", archivedEntityIds: "keeps aside" };

// A reference location in words: "The relation “Ann Quill, sibling of” leads to".
export function describeReference(world, pointer) {
  const segments = segmentsOf(pointer);
  const numbered = /^\d+$/.test(segments[segments.length - 1] ?? "");
  const key = numbered ? segments[segments.length - 2] : segments[segments.length - 1];
  const thing = describeThing(world, segments.slice(0, numbered ? -2 : -1));
  return `${cap(thing)} ${kReferenceVerbs[key] ?? "refers to"}`;
}

const cap = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// One change of the review in words, judged on the repaired World.
export function describeChange(world, change) {
  const segments = segmentsOf(change.path);
  const last = segments[segments.length - 1];
  if (change.path === "/schemaVersion") return "The World is marked as written by this version of Sorvel.";
  if (change.path === "/updatedAt") return "The time of the World’s last change is brought up to date.";
  if (change.path === "/experimentalBranch") return "The World keeps the branch it belongs to.";
  const numbered = /^\d+$/.test(last ?? "");
  const key = numbered ? segments[segments.length - 2] : last;
  const thing = describeThing(world, numbered ? segments.slice(0, -2) : segments.slice(0, -1));
  if ((last === "id" || last === "bookId") && !numbered) {
    const after = change.after ? ` “${JSON.parse(change.after)}”` : "";
    return `${cap(thing)} ${change.before === null || change.before === '"  "' || /^"\s*"$/.test(change.before ?? "") ? "gets the identity" : "gets the new identity"}${after}.`;
  }
  if (kReferenceKeys.has(key)) {
    const id = change.after ? safeParse(change.after) : null;
    const name = typeof id === "string" ? entryName(world, id) : "";
    return name ? `${cap(thing)} now refers to “${name}”.` : `${cap(thing)} changes what it refers to.`;
  }
  if (change.after === null && (change.before === "[]" || change.before === "{}"))
    return `${cap(thing)} no longer keeps an empty list of ${kWords[key]?.[1] ?? key}.`;
  if (change.before === null) return `${cap(thing)} gains a detail (${key}).`;
  if (change.after === null) return `${cap(thing)} loses a detail (${key}).`;
  return `${cap(thing)} changes (${key}).`;
}

const safeParse = (text) => { try { return JSON.parse(text); } catch { return null; } };

// New identities for every clashing record of `world` (changed in place): the first record of an
// identifier keeps it; later ones get the identifier with a number, blank ones a name of their
// own. Answers the renamed entries: index in `entities` -> { from, to }.
export function giveNewIdentities(world) {
  const taken = new Set();
  for (const { records, field: key } of identityCollections(world)) {
    for (const record of records) if (record && typeof record[key] === "string") taken.add(record[key]);
  }
  const fresh = (base, plain = false) => {
    const stem = base.trim() || "item";
    if (plain && !taken.has(stem)) { taken.add(stem); return stem; }
    for (let n = 2; ; n += 1) {
      const id = `${stem}-${n}`;
      if (!taken.has(id)) { taken.add(id); return id; }
    }
  };
  const slug = (text) => text.toLowerCase().normalize("NFKD").replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "").slice(0, 40);
  const renamed = new Map();
  const given = [];
  if (typeof world.id !== "string" || !world.id.trim()) world.id = globalThis.crypto?.randomUUID?.() ?? fresh("world");
  for (const problem of identityProblems(world)) {
    const { record, field: key, path } = problem;
    if (!record || typeof record !== "object" || Array.isArray(record)) continue;
    const to = problem.kind === "duplicate" ? fresh(problem.id) : fresh(slug(nameOf(record)) || kWords[path[path.length - 2]]?.[0]?.replace(/ /g, "-") || "item", true);
    const from = record[key];
    record[key] = to;
    given.push({ path, from, to });
    if (path.length === 2 && path[0] === "entities") renamed.set(path[1], { from, to });
  }
  return { renamed, given };
}

// The dialog. `context`: { session, invoke, onRepaired(world) }.
export function openIdentityRepair({ session, invoke, onRepaired = () => {}, reason = "" }) {
  const status = el("p", { id: "identity-repair-status", class: "status info", role: "status", "aria-live": "polite" });
  const body = el("div", { class: "identity-repair-body" });
  const actions = el("div", { class: "review-actions" });
  const dialog = el("dialog", { class: "identity-repair", id: "identity-repair", "aria-labelledby": "identity-repair-title" },
    el("h2", { id: "identity-repair-title" }, "Give every part of this World an identity of its own"),
    el("p", {}, "Some things in this World share one identity, or have none, so the World cannot be saved. Each of them gets a new identity of its own. Where a reference could mean more than one entry, choose the one it means; then review what changes and apply."),
    reason ? el("p", { class: "status warn" }, reason) : null,
    body, status, actions);
  document.body.append(dialog);
  const state = { source: null, draft: "", review: null, sourceRevision: "" };
  const expected = session.savedWorld ?? session.world;
  const say = (text, kind = "info") => { status.textContent = text; status.className = `status ${kind}`; };
  const close = () => { dialog.close(); dialog.remove(); };
  dialog.addEventListener("close", () => dialog.remove());
  const button = (id, label, onclick) => el("button", { type: "button", id, onclick }, label);

  // The proposal: the World as shown, with new identities and the chosen references.
  let proposal = null;
  let choices = [];
  const buildDraft = () => {
    const world = structuredClone(proposal.world);
    for (const choice of choices) {
      const target = choice.select.value;
      if (target === "") continue;
      const segments = segmentsOf(choice.row.path);
      const holder = valueAt(world, segments.slice(0, -1));
      const key = segments[segments.length - 1];
      if (!holder || typeof holder !== "object" || holder[key] !== choice.row.entryId) continue;
      holder[key] = target;
    }
    return JSON.stringify(world, null, 2);
  };

  const showProposal = () => {
    // Without changes on screen the repair starts from the saved text itself, so that the review
    // lists only what the repair changes; otherwise from the World as shown, keeping the changes.
    const world = session.unsaved ? structuredClone(session.world) : JSON.parse(state.source.json);
    const { renamed, given } = giveNewIdentities(world);
    proposal = { world, renamed };
    const list = el("ul", { id: "identity-repair-given", class: "identity-repair-list" },
      given.map((g) => el("li", {}, `${cap(describeThing(world, g.path.map(String)))} gets the new identity “${g.to}”${g.from && String(g.from).trim() ? ` (it shared “${g.from}”)` : " (it had none)"}.`)));
    // The references of the saved World that could mean more than one entry.
    choices = [];
    const rows = state.source.entryReferences.rows.filter((row) => row.targetCount >= 2);
    const choiceList = el("div", { class: "identity-repair-choices" });
    rows.forEach((row, n) => {
      const options = row.targets.map((target) => {
        const index = Number(target.path.split("/")[2]);
        const to = renamed.get(index)?.to ?? row.entryId;
        return el("option", { value: to }, target.name || "an unnamed entry");
      });
      const select = el("select", { id: `identity-choice-${n}` }, options);
      choices.push({ row, select });
      choiceList.append(field(describeReference(world, row.path), select));
    });
    body.replaceChildren(
      el("h3", {}, `${given.length} ${given.length === 1 ? "thing gets" : "things get"} a new identity`), list,
      rows.length ? el("h3", {}, "Which entry each reference means") : null,
      rows.length ? choiceList : el("p", {}, "No reference needs a choice."));
    actions.replaceChildren(button("identity-repair-review", "Review the repair", review), button("identity-repair-cancel", "Cancel", close));
    (choices[0]?.select ?? dialog.querySelector("#identity-repair-review")).focus();
  };

  const review = async () => {
    say("Checking the repair…");
    state.draft = buildDraft();
    try {
      state.review = await invoke("world_prepare_identity_repair",
        { worldFile: session.worldFile, expected, sourceRevision: state.sourceRevision, draft: state.draft });
    } catch (error) { say(errorText(error), "bad"); return; }
    const repaired = JSON.parse(state.draft);
    const refs = state.review.entryReferences;
    const changes = el("ul", { id: "identity-repair-changes", class: "identity-repair-list" },
      state.review.changes.map((change) => el("li", {}, describeChange(repaired, change))));
    body.replaceChildren(
      el("h3", {}, `What changes: ${state.review.changes.length} ${state.review.changes.length === 1 ? "place" : "places"}`), changes,
      el("p", { id: "identity-repair-references" }, refs.ambiguous === 0 && refs.missing === 0
        ? `Every one of the ${refs.total} references to entries names exactly one entry.`
        : `Of ${refs.total} references to entries, ${refs.ambiguous} could still mean more than one entry and ${refs.missing} name no entry.`));
    actions.replaceChildren(button("identity-repair-apply", "Apply the repair", apply),
      button("identity-repair-back", "Change the choices", showProposal), button("identity-repair-cancel", "Cancel", close));
    say("Review the changes, then apply them. A copy of the saved World is kept first.");
    dialog.querySelector("#identity-repair-apply").focus();
  };

  const apply = async () => {
    say("Repairing…");
    try {
      const world = await invoke("world_apply_identity_repair", { worldFile: session.worldFile, expected,
        sourceRevision: state.sourceRevision, draft: state.draft, revision: state.review.revision });
      close();
      onRepaired(world);
    } catch (error) { say(errorText(error), "bad"); }
  };

  dialog.showModal();
  say("Reading the saved World…");
  actions.replaceChildren(button("identity-repair-cancel", "Cancel", close));
  invoke("world_read_identity_repair", { worldFile: session.worldFile, expected }).then((source) => {
    state.source = source;
    state.sourceRevision = source.revision;
    say("");
    showProposal();
  }, (error) => { say(errorText(error), "bad"); dialog.querySelector("#identity-repair-cancel")?.focus(); });
  return { close, dialog };
}
