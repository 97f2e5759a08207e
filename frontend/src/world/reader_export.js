// "Export a World reader": the author chooses the entries, the reading horizon, the pictures, the
// maps, timelines and boards of the front page, how maps are framed and whether links to the web
// stay; the reader is checked first (its findings in words), then saved through the save chooser
// as one HTML file that opens in any browser without a network.
import { el } from "./dom.js";
import { errorText } from "./session.js";
import { frontPageChoices, frontPageMatches, placeOnFrontPage } from "./reader_front_page.js";
import { kindHeading, kRelationKinds } from "./entries/words.js";

// Every fixed text of the reader page, in the author's language (English here).
export const kReaderLabels = {
  language: "en", contents: "Contents", search: "Search", searchHint: "Type words from any article.",
  searchResults: "Showing {shown} of {total} articles", searchEmpty: "No article matches.", searchMore: "Show more",
  searchClear: "Clear", skipToContent: "Skip to the articles", localReader: "Local reader", horizon: "Reading up to",
  everything: "everything", unavailable: "Not in this reader", facts: "Facts", related: "Related",
  backToContents: "Back to contents", day: "Day {day}", noEvents: "No events in this reader.", timeline: "Timeline",
  lineage: "Family", lineageEmpty: "No family is recorded.", lineageCycle: "Some family links go round in a circle.",
  mapFeatures: "On this map", mapLabelsCrowded: "Some labels on this map overlap.", opensInto: "opens into",
  canvasCards: "Cards", canvasGroups: "Groups", canvasEmpty: "This board is empty.", canvasImage: "Picture",
  canvasSwatch: "Colour swatch", media: "Sources", playback: {}, models: {}, prompts: {},
  kinds: { character: "Character", place: "Place", faction: "Faction", item: "Item", event: "Event", concept: "Concept" },
  relations: { parent_of: "parent of", child_of: "child of", married_to: "married to", sibling_of: "sibling of",
    member_of: "member of", has_member: "has member", located_in: "located in", contains: "contains",
    rules: "rules", ruled_by: "ruled by", serves: "serves", served_by: "served by", made: "made", made_by: "made by" },
};

// The words of every kind of entry and relation the World uses, the author's own kinds among them:
// the reader shows a kind by its word in these lists, else by its stored key ("located_in").
export function kindWords(world) {
  const kinds = { ...kReaderLabels.kinds };
  for (const entry of world.entities ?? []) {
    const kind = String(entry.kind ?? "");
    if (kind && !kinds[kind]) kinds[kind] = kindHeading(kind);
  }
  const relations = { ...kReaderLabels.relations };
  for (const [kind, forward] of kRelationKinds) if (!relations[kind]) relations[kind] = forward;
  for (const relation of world.relations ?? []) {
    const kind = String(relation.kind ?? "");
    if (kind && !relations[kind]) relations[kind] = kind.replaceAll("_", " ");
  }
  return { kinds, relations };
}

// What a finding's reference (an identifier the author never sees) names, in words: a map, a pin
// or a feature on a map, a board or a card on it, an event, a page block.
export function referenceWords(world, id) {
  const quoted = (text, fallback) => (String(text ?? "").trim() ? `“${text}”` : fallback);
  const entryName = (entityId) => (world.entities ?? []).find((e) => e.id === entityId)?.name;
  for (const map of world.maps ?? []) {
    const named = quoted(map.name, "a map");
    if (map.id === id) return `The map ${named}`;
    const pin = (map.pins ?? []).find((p) => p.id === id);
    if (pin) return `The pin ${quoted(pin.label || entryName(pin.entity), "without a name")} on ${named}`;
    for (const [list, word] of [[map.routes, "route"], [map.regions, "region"], [map.layers, "layer"]]) {
      const found = (list ?? []).find((x) => x.id === id);
      if (found) return `The ${word} ${quoted(found.name, "without a name")} on ${named}`;
    }
  }
  for (const board of world.boards ?? []) {
    const named = quoted(board.name, "a board");
    if (board.id === id) return `The board ${named}`;
    const card = (board.nodes ?? []).find((n) => n.id === id);
    if (card) return `The card ${quoted(entryName(card.entityId) || card.text, "without words")} on ${named}`;
  }
  const event = (world.events ?? []).find((e) => e.id === id);
  if (event) return `The event ${quoted(event.title, "without a title")}`;
  for (const page of world.wikiPages ?? []) {
    const block = (page.blocks ?? []).find((b) => b.id === id || b.sourceId === id);
    if (block) return `A block of the page ${quoted(entryName(page.entryId), "of the whole World")}`;
  }
  return "Something that is no longer in this World";
}

// What each finding means, in the author's words.
const kFindings = {
  entryHorizonExcluded: "is not known yet at this reading horizon, so it is left out",
  imageNotReferenced: "is chosen but no page shows it, so it is left out",
  imageUnavailable: "could not be read",
  imageTooLarge: "is too large (or not a plain picture file) to include",
  imageUnsupported: "is not a picture the reader can show",
  unsafeImage: "has a name the reader cannot use",
  imageNotSelected: "is shown on a page but not chosen among the pictures",
  themeFontFallback: "uses a font the reader replaces with a standard one",
  entryUnavailable: "is linked to but not in this reader",
  unclassifiedFact: "is a fact with no name in the entry's template; name it or remove it",
  rawHtmlAsText: "holds HTML, which the reader shows as plain text",
  linkExcluded: "is a web link the reader shows as plain text",
  unsupportedBlock: "is a page block the reader cannot show",
  timelineUnavailable: "is a timeline whose line or events cannot be found",
  calendarUnavailable: "uses a calendar that cannot give dates, so days are shown as numbers",
  lineageUnavailable: "is a family tree whose person is not in this reader",
  lineageCircular: "is a family tree whose links go round in a circle",
  mapUnavailable: "is a map, layer or linked map that cannot be found",
  mapGeometry: "is a map whose shapes are out of bounds",
  mapLabelsCrowded: "is a map where some labels overlap",
  mapImagesRequired: "is a map whose pictures are not chosen or could not be read",
  canvasGeometry: "is a board whose layout is out of bounds",
  canvasUnavailable: "is a board, or part of one, that cannot be shown",
  canvasImagesRequired: "is a board whose pictures are not chosen or could not be read",
};

// The frames the reader draws around a map, in the author's words.
const kMapFrames = [["none", "No frame"], ["fine", "Fine line"], ["folio", "Folio"], ["double", "Double line"],
  ["corners", "Corners"], ["gallery", "Gallery"], ["engraved", "Engraved"], ["nautical", "Nautical"],
  ["ornamental", "Ornamental"]];

function pictureNames(world) {
  const names = new Set();
  const add = (name) => { if (typeof name === "string" && name.trim()) names.add(name); };
  add(world.coverImage);
  for (const entry of world.entities ?? []) add(entry.image);
  for (const map of world.maps ?? []) {
    add(map.image);
    for (const layer of map.layers ?? []) add(layer.image);
  }
  for (const board of world.boards ?? []) {
    for (const node of board.nodes ?? []) add(node.image);
    if (board.ground?.image) add(board.ground.image);
  }
  for (const page of world.wikiPages ?? []) for (const block of page.blocks ?? []) if (block.kind === "image") add(block.sourceId);
  return [...names].sort();
}

// The terms of the chosen entries' own facts. The Facts box keys a fact by the name the author
// gave it, so that name is its term; a fact of the kind's template is named by the template.
export function factTerms(world, entryIds) {
  const chosen = new Set(entryIds);
  const prompts = {};
  for (const entry of world.entities ?? []) {
    if (!chosen.has(entry.id)) continue;
    const template = (world.propertyTemplates ?? []).find((t) => t.kind === entry.kind);
    const properties = new Set((template?.fields ?? []).map((p) => p.id));
    for (const key of Object.keys(entry.fields ?? {}))
      if (!properties.has(key)) (prompts[entry.kind ?? ""] ??= {})[key] = key;
  }
  return prompts;
}

// `target.check`: the World screen's "Export a reader…" asks for the check at once.
export function mountReaderExport(container, { session, invoke, projectPath = "" }, target) {
  const world = () => session.world;
  const call = invoke ?? globalThis.sorvel?.invoke;
  const entries = (world().entities ?? []).filter((e) => e.id);
  const chosen = new Set(entries.map((e) => e.id));
  const pictures = new Set(pictureNames(world()));
  const shown = frontPageChoices(world());
  let prepared = null;  // { revision, contentReady } of the last check, for the same choices

  const status = el("p", { class: "status info", role: "status", "aria-live": "polite", id: "reader-status" });
  const findings = el("div", { id: "reader-findings", "aria-live": "polite" });
  const horizon = el("input", { id: "reader-horizon", type: "number", min: "1", step: "1", placeholder: "Everything",
    "aria-describedby": "reader-horizon-hint", style: "width:8rem" });
  const external = el("input", { id: "reader-external", type: "checkbox" });
  const drawings = el("input", { id: "reader-drawings", type: "checkbox", checked: true });
  const frame = el("select", { id: "reader-map-frame" },
    ...kMapFrames.map(([value, words]) => el("option", { value }, words)));
  const mapName = el("input", { id: "reader-map-title", type: "checkbox" });
  const credit = el("input", { id: "reader-map-credit", type: "text", maxlength: "160", autocomplete: "off",
    placeholder: "Drawn by…", style: "width:100%" });
  const check = el("button", { type: "button", id: "reader-check" }, "Check the reader");
  const saveButton = el("button", { type: "button", id: "reader-save", disabled: "" }, "Save the reader…");
  const forget = () => { prepared = null; saveButton.disabled = true; };

  const entryBoxes = entries.map((entry) => {
    const box = el("input", { type: "checkbox", id: `reader-entry-${entry.id}`, checked: true });
    box.addEventListener("change", () => { box.checked ? chosen.add(entry.id) : chosen.delete(entry.id); forget(); });
    return el("li", {}, el("label", {}, box, ` ${entry.name || "Untitled entry"}`));
  });
  const shownBoxes = shown.map((choice, i) => {
    const box = el("input", { type: "checkbox", id: `reader-show-${i}`, checked: choice.chosen });
    box.addEventListener("change", () => { choice.chosen = box.checked; forget(); });
    return el("li", {}, el("label", {}, box, ` ${choice.words}`));
  });
  const pictureBoxes = [...pictures].map((name) => {
    const box = el("input", { type: "checkbox", checked: true });
    box.addEventListener("change", () => { box.checked ? pictures.add(name) : pictures.delete(name); forget(); });
    return el("li", {}, el("label", {}, box, ` ${name}`));
  });
  const setAll = (on) => {
    for (const item of entryBoxes) {
      const box = item.querySelector("input");
      box.checked = on;
    }
    chosen.clear();
    if (on) for (const e of entries) chosen.add(e.id);
    forget();
  };
  for (const input of [horizon, external, drawings, frame, mapName, credit]) input.addEventListener("change", forget);
  credit.addEventListener("input", forget);

  // No frame, no name and no credit draw a map as plainly as no presentation at all.
  const mapPresentation = () => (frame.value === "none" && !mapName.checked && !credit.value.trim() ? null
    : { frame: frame.value, title: mapName.checked, credit: credit.value.trim() });
  const selection = () => {
    const book = Number.parseInt(horizon.value, 10);
    return {
      entryIds: entries.filter((e) => chosen.has(e.id)).map((e) => e.id),
      imageNames: [...pictures].sort(),
      horizon: Number.isInteger(book) && book > 0 ? book : null,
      allowExternalLinks: external.checked,
      includeCanvasDrawings: drawings.checked,
      mapPresentation: mapPresentation(),
    };
  };
  const args = () => {
    const chosenNow = selection();
    return { worldFile: session.worldFile, expected: world(), expectedLabel: null, selection: chosenNow,
      labels: { ...kReaderLabels, ...kindWords(world()), prompts: factTerms(world(), chosenNow.entryIds) } };
  };
  const say = (text, kind = "info") => { status.textContent = text; status.className = `status ${kind}`; };
  // What the export is doing, for the window's tests: checking, ready, blocked, writing, saved, failed.
  const state = (word) => { document.body.dataset.readerExport = word; };
  const nameOf = (issue) => {
    const entry = entries.find((e) => e.id === issue.reference || e.id === issue.page);
    if (issue.page === "assets" || issue.code.startsWith("image")) return `The picture “${issue.reference}”`;
    if (entry && issue.code.startsWith("entry")) return `The entry “${entry.name}”`;
    if (issue.code === "unclassifiedFact") return `“${issue.reference}” on ${entry ? `“${entry.name}”` : "a page"}`;
    if (entry) return `The entry “${entry.name}”`;
    return issue.reference ? referenceWords(world(), issue.reference) : "Something on a page";
  };

  function showFindings(result) {
    const counts = [
      `${result.includedEntries.length} ${result.includedEntries.length === 1 ? "article" : "articles"}`,
      `${result.includedImages.length} ${result.includedImages.length === 1 ? "picture" : "pictures"}`,
      `${result.includedMaps.length} ${result.includedMaps.length === 1 ? "map" : "maps"}`,
      `${result.includedTimelines.length} ${result.includedTimelines.length === 1 ? "timeline" : "timelines"}`,
      `${result.includedCanvases.length} ${result.includedCanvases.length === 1 ? "board" : "boards"}`,
    ];
    const left = [];
    if (result.excludedEntries) left.push(`${result.excludedEntries} entries of the World are not in it`);
    if (result.excludedFacts) left.push(`${result.excludedFacts} facts are held back`);
    if (result.excludedBlocks) left.push(`${result.excludedBlocks} page blocks are held back by the horizon`);
    const blocking = result.issues.filter((i) => i.blocking);
    const notes = result.issues.filter((i) => !i.blocking);
    const line = (issue) => el("li", {}, `${nameOf(issue)} ${kFindings[issue.code] ?? `needs a look (${issue.code})`}.`);
    findings.replaceChildren(...[
      el("p", {}, `The reader holds ${counts.join(", ")}.${left.length ? ` ${left.join("; ")}.` : ""}`),
      blocking.length ? el("h3", {}, "To resolve before saving") : null,
      blocking.length ? el("ul", { class: "reader-blocking" }, ...blocking.map(line)) : null,
      notes.length ? el("h3", {}, "Worth knowing") : null,
      notes.length ? el("ul", { class: "reader-notes" }, ...notes.map(line)) : null,
      result.themeIncluded ? el("p", { class: "hint" }, "The World's theme colours go into the reader.") : null,
    ].filter(Boolean));
    document.body.dataset.readerFindings = findings.textContent;
  }

  async function runCheck() {
    if (!chosen.size) { say("Choose at least one entry for the reader.", "bad"); return null; }
    check.disabled = true;
    saveButton.disabled = true;
    try {
      state("checking");
      // The front page is the World's own layout: it changes (and is saved) before the check.
      if (!frontPageMatches(world(), shown)) {
        const refused = placeOnFrontPage(structuredClone(world()), shown);
        if (refused) { say(refused, "bad"); state("failed"); return null; }
        session.change((w) => { placeOnFrontPage(w, shown); });
      }
      if (session.unsaved) { say("Saving the World first…"); await session.save(); }
      say("Checking the reader…");
      const result = await call("world_prepare_reader", args());
      prepared = { revision: result.revision, contentReady: result.contentReady };
      showFindings(result);
      document.body.dataset.readerChecks = String(Number(document.body.dataset.readerChecks || 0) + 1);
      say(result.contentReady ? "The reader is ready to save." : "Resolve the items listed before saving.",
        result.contentReady ? "ok" : "bad");
      saveButton.disabled = !result.contentReady;
      state(result.contentReady ? "ready" : "blocked");
      return result;
    } catch (error) {
      findings.replaceChildren();
      say(errorText(error), "bad");
      state("failed");
      return null;
    } finally {
      check.disabled = false;
    }
  }

  async function runSave() {
    if (!prepared?.contentReady) return;
    const name = (world().name || "World").replace(/[\\/:*?"<>|]/g, " ").trim() || "World";
    // A book's reader goes to the book's exports folder, where its other exports are; a series
    // World's beside the World.
    const folder = projectPath ? `${projectPath}/exports` : String(session.worldFile).replace(/\/[^/]*$/, "");
    let path = null;
    try {
      path = await call("plugin:dialog|save", { options: { title: "Save the World reader",
        defaultPath: `${folder}/${name} reader.html`, filters: [{ name: "Web page", extensions: ["html"] }] } });
    } catch (error) {
      say(errorText(error), "bad");
      return;
    }
    if (!path) { say("The reader was not saved."); return; }
    saveButton.disabled = true;
    check.disabled = true;
    say("Writing the reader…");
    state("writing");
    try {
      await call("world_write_reader", { ...args(), revision: prepared.revision, path });
      say(`The reader is saved: ${path}`, "ok");
      state("saved");
    } catch (error) {
      say(errorText(error), "bad");
      state("failed");
      prepared = null;
    } finally {
      check.disabled = false;
      saveButton.disabled = !prepared?.contentReady;
    }
  }
  check.addEventListener("click", runCheck);
  saveButton.addEventListener("click", runSave);

  // Choices on the left; the check, the save, the status and the findings on the right, so that
  // the findings are in view beside what they are about.
  const choices = el("div", { class: "reader-export-choices" },
    el("fieldset", {}, el("legend", {}, "Entries"),
      el("p", {}, el("button", { type: "button", class: "small", onclick: () => setAll(true) }, "Choose all"), " ",
        el("button", { type: "button", class: "small", onclick: () => setAll(false) }, "Choose none")),
      entries.length ? el("ul", { class: "reader-choices", style: "max-height:12rem;overflow:auto;list-style:none;padding:0;margin:0" },
        ...entryBoxes) : el("p", { class: "world-empty" }, "The World has no entries yet.")),
    el("fieldset", {}, el("legend", {}, "Reading horizon"),
      el("label", { for: "reader-horizon" }, "Reveal up to book "), horizon,
      el("p", { class: "hint", id: "reader-horizon-hint" }, "Leave it empty to reveal everything.")),
    el("fieldset", {}, el("legend", {}, "Pictures"),
      pictureBoxes.length ? el("ul", { class: "reader-choices", style: "max-height:8rem;overflow:auto;list-style:none;padding:0;margin:0" },
        ...pictureBoxes) : el("p", { class: "world-empty" }, "No page shows a picture.")),
    el("fieldset", {}, el("legend", {}, "Maps, timelines and boards"),
      shownBoxes.length ? el("ul", { class: "reader-choices", style: "max-height:8rem;overflow:auto;list-style:none;padding:0;margin:0" },
        ...shownBoxes) : el("p", { class: "world-empty" }, "The World has no maps, timelines or boards yet."),
      shownBoxes.length ? el("p", { class: "hint" }, "The ticked ones are drawn on the reader's front page; Page layouts "
        + "can move them or put them on an entry's page.") : null),
    el("fieldset", {}, el("legend", {}, "How maps look"),
      el("p", {}, el("label", { for: "reader-map-frame" }, "Frame "), frame),
      el("p", {}, el("label", {}, mapName, " Write the map's name under it")),
      el("p", {}, el("label", { for: "reader-map-credit" }, "Credit under the map"), credit)),
    el("fieldset", {}, el("legend", {}, "Links and boards"),
      el("p", {}, el("label", {}, external, " Keep links to web pages")),
      el("p", {}, el("label", {}, drawings, " Draw the freehand strokes of boards"))));
  const outcome = el("div", { class: "reader-export-outcome" }, el("p", {}, check, " ", saveButton), status, findings);
  container.replaceChildren(el("div", { class: "reader-export" },
    el("h2", {}, "Export a World reader"),
    el("p", { class: "hint" }, "One web page with the chosen entries as articles, their maps, timelines and boards, "
      + "that opens in any browser without a network. Check it first, then save it."),
    el("div", { style: "display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1fr);gap:1.5rem;align-items:start" },
      choices, outcome)));
  if (target?.check) runCheck().then(() => (saveButton.disabled ? check : saveButton).focus());
  return { unmount() {} };
}
