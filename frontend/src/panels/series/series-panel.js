// The series on the shelf: start a series, make or add its books, put them in reading order,
// write the "Also by" list into every book, and build a companion book from the series World
// with a review, in words, of what it will make before anything is written.
//
// What the panel shows is summed up in the page's data for whoever drives the window:
// `series` ("NAME: TITLE|TITLE"), `seriesSaid` (the last sentence), `companion` ("reviewed",
// "made", "dropped").

import { builtInDesigns, designModel } from "../../room/main.js";
import { el } from "../../ui/panel-kit.js";
import { sharedPages } from "./shared-pages.js";
import { refusalWords } from "../../ui/refusal-words.js";
import { openSeriesWorld } from "../../world/series_world.js";
import { openBibleBuilder } from "../../world/bible/bible_builder.js";

const kHorizonHeading = "How far this guide goes";
const kHorizonLine = "This guide covers the series up to";

const lastPart = (path) => path.replace(/\/+$/, "").split("/").pop();

// What each kind of change does to the companion, as the author reads it.
const changeWords = {
  added: "New chapter",
  replaced: "Brought up to date",
  removed: "Taken out (no longer in the Bible)",
  kept: "Kept as you wrote it",
  keptDeleted: "Stays deleted, as you left it",
};

export function companionChangeLines(review) {
  if (!review.changes.length) return ["Nothing would change: the companion already matches the Bible."];
  return review.changes.map((change) => `${changeWords[change.kind] ?? change.kind}: ${change.title || "Untitled"}`);
}

// A fresh book for the companion in the design of the series' first book: its styles and export
// settings, its author and language, and nothing of its text, pictures or records.
export function companionTemplate(book, title) {
  const metadata = { ...book.metadata, title };
  for (const key of ["worldCompanion", "experimentalBranch", "series", "coverImageAssetId", "backCoverImageAssetId",
    "spineImageAssetId", "sprayedEdges", "subtitle", "isbn", "editionIsbns", "description"]) delete metadata[key];
  const fresh = { ...book, metadata, sections: [], assets: [], goals: [] };
  for (const key of ["alsoBy", "boxSetBooks", "writingCompanion"]) delete fresh[key];
  fresh.chapterDesigns = [];
  fresh.blockIdentities = [];
  // A book not yet given a design lends none: the companion is set in the first built-in one.
  if (!designModel.hasDesign(fresh) && builtInDesigns().length) designModel.applyDesign(fresh, builtInDesigns()[0].profile);
  return fresh;
}

export function mountSeriesPanel(container, { invoke, documentsFolder, recentBooks, refreshShelf }) {
  const said = el("p", { class: "status info", role: "status", "aria-live": "polite", id: "series-said" });
  const choice = el("select", { id: "series-choice", "aria-label": "Series" });
  const newName = el("input", { id: "series-new-name", autocomplete: "off", "aria-label": "Name of the new series" });
  const books = el("ol", { class: "series-books", id: "series-books" });
  const bookName = el("input", { id: "series-book-name", autocomplete: "off", "aria-label": "Title of the new book" });
  const shelfChoice = el("select", { id: "series-shelf-book", "aria-label": "A book on the shelf" });
  const companionName = el("input", { id: "companion-name", autocomplete: "off", "aria-label": "Companion folder name" });
  // The folder the companion goes into, shown by its name as the author knows it; chosen with
  // the folder dialog, never typed as a path.
  let companionParent = "";
  const companionFolder = el("span", { id: "companion-folder", class: "series-folder-name" });
  const showParent = (path) => {
    companionParent = path;
    companionFolder.textContent = path ? `“${lastPart(path) || path}”` : "";
  };
  const chooseParent = el("button", { type: "button", id: "companion-folder-choose",
    "aria-label": "Choose the folder the companion goes into", onclick: async () => {
      const picked = await invoke("plugin:dialog|open",
        { options: { title: "Choose the folder for the companion", directory: true,
          defaultPath: companionParent || documentsFolder() } }).catch(() => null);
      if (typeof picked === "string" && picked) showParent(picked);
      chooseParent.focus();
    } }, "Choose…");
  const rebuild = el("input", { type: "checkbox", id: "companion-rebuild" });
  const review = el("div", { class: "import-review", id: "companion-review", hidden: "" });
  // What the companion still needs (the series World, its Bible), offered here on the shelf.
  const needs = el("div", { class: "review-actions", id: "companion-needs" });
  const renameTo = el("input", { id: "series-rename-name", autocomplete: "off", "aria-label": "New name of the series" });
  const asking = el("div", { class: "series-confirm", id: "series-confirm", role: "alertdialog", hidden: "" });
  const companionButton = el("button", { type: "submit", id: "companion-review-button" }, "Review the companion");
  let series = null;  // the chosen series as the back end has it
  let prepared = null;  // the companion review waiting for the author

  function say(text, kind = "info") {
    said.textContent = text;
    said.className = `status ${kind}`;
    document.body.dataset.seriesSaid = text;
  }
  async function step(working, action) {
    say(working);
    try {
      const result = await action();
      say("");
      return result;
    } catch (error) {
      say(refusalWords(error), "bad");
      return undefined;
    }
  }

  const ordered = () => [...(series?.books ?? [])].sort((a, b) => a.position - b.position);
  const titles = new Map();  // project path -> title
  async function titleOf(path) {
    if (!titles.has(path)) {
      const meta = await invoke("load_book_meta_for_shelf", { projectPath: path }).catch(() => null);
      titles.set(path, meta?.metadata?.title || lastPart(path));
    }
    return titles.get(path);
  }

  async function showSeries() {
    const rows = ordered();
    const names = await Promise.all(rows.map((ref) => titleOf(ref.projectPath)));
    books.replaceChildren(...rows.map((ref, i) => el("li", {},
      el("span", { class: "series-book-title" }, `${i + 1}. ${names[i]}`),
      el("button", { type: "button", id: `series-earlier-${i}`, "aria-label": `Move ${names[i]} earlier`,
        onclick: () => move(i, -1) }, "Earlier"),
      el("button", { type: "button", id: `series-later-${i}`, "aria-label": `Move ${names[i]} later`,
        onclick: () => move(i, 1) }, "Later"),
      el("button", { type: "button", id: `series-remove-${i}`, "aria-label": `Take ${names[i]} out of the series`,
        onclick: () => removeBook(ref.projectPath, names[i]) }, "Remove"))));
    if (series && !companionName.value) companionName.value = `${series.name} Companion`;
    document.body.dataset.series = series ? `${series.name}: ${names.join("|")}` : "";
  }

  const shared = sharedPages({ invoke, say, step,
    books: async () => Promise.all(ordered().map(async (ref) => ({ path: ref.projectPath, title: await titleOf(ref.projectPath) }))) });

  async function loadList(selectId) {
    const list = await step("Reading your series…", () => invoke("series_list", {})) ?? [];
    choice.replaceChildren(...list.map((entry) => el("option", { value: entry.id },
      `${entry.name} (${entry.bookCount} ${entry.bookCount === 1 ? "book" : "books"})`)));
    if (selectId) choice.value = selectId;
    series = choice.value ? await step("Opening the series…", () => invoke("series_get", { seriesId: choice.value })) ?? null : null;
    await showSeries();
    await shared.refresh();
  }

  async function createSeries(event) {
    event.preventDefault();
    const made = await step("Starting the series…", () => invoke("series_create", { name: newName.value }));
    if (!made) return;
    newName.value = "";
    companionName.value = "";
    await loadList(made.id);
    say(`The series “${made.name}” is ready. Add its books below.`, "ok");
  }

  async function addPath(path) {
    const updated = await step("Adding the book to the series…", () =>
      invoke("series_add_book", { seriesId: series.id, projectPath: path }));
    if (!updated) return false;
    series = updated;
    await loadList(series.id);
    return true;
  }

  async function newBook(event) {
    event.preventDefault();
    if (!series) return say("Start or choose a series first.", "bad");
    const name = bookName.value.trim();
    if (!name) return say("Give the new book a title.", "bad");
    const parentDir = documentsFolder();
    const created = await step(`Making the book “${name}”…`, () => invoke("create_project", { name, parentDir }));
    if (!created) return;
    titles.set(created.path, created.book.metadata.title || name);
    bookName.value = "";
    shelfChoice.append(el("option", { value: created.path }, name));
    if (await addPath(created.path)) say(`“${name}” is book ${series.books.length} of the series.`, "ok");
    await refreshShelf();
  }

  async function addShelfBook() {
    if (!series || !shelfChoice.value) return say("Choose a series and a book from the shelf.", "bad");
    if (await addPath(shelfChoice.value)) say("The book joined the series.", "ok");
  }

  async function move(index, by) {
    const rows = ordered().map((ref) => ref.projectPath);
    const to = index + by;
    if (to < 0 || to >= rows.length) return;
    [rows[index], rows[to]] = [rows[to], rows[index]];
    const updated = await step("Changing the reading order…", () =>
      invoke("series_reorder", { seriesId: series.id, orderedPaths: rows }));
    if (!updated) return;
    series = updated;
    await showSeries();
    const moved = books.querySelector(`#series-${by < 0 ? "earlier" : "later"}-${to}`) ?? books.querySelector("button");
    moved?.focus();
    say("The reading order is saved.", "ok");
  }

  async function syncAlsoBy() {
    if (!series) return say("Choose a series first.", "bad");
    const outcomes = await step("Writing “Also by” into every book…", () =>
      invoke("series_apply_also_by", { seriesId: series.id }));
    if (!outcomes) return;
    const failed = outcomes.filter((row) => !row.ok);
    const done = outcomes.length - failed.length;
    document.body.dataset.alsoBy = `${done}/${outcomes.length}`;
    say(failed.length
      ? `${done} of ${outcomes.length} books updated. ${failed.map((row) => `${titles.get(row.projectPath) ?? lastPart(row.projectPath)}: ${row.error}`).join(" ")}`
      : `“Also by” is up to date in all ${done} books (a snapshot of each was kept).`, failed.length ? "bad" : "ok");
  }

  // Asks in words before a change the author cannot take back; the answer button has the keyboard.
  function confirmFirst(question, yes, action) {
    const done = () => { asking.hidden = true; asking.replaceChildren(); };
    const keep = el("button", { type: "button", id: "series-confirm-no", onclick: () => { done(); say("Nothing was changed."); } }, "Keep as it is");
    const go = el("button", { type: "button", class: "primary", id: "series-confirm-yes",
      onclick: async () => { done(); await action(); } }, yes);
    asking.replaceChildren(el("p", {}, question), row(go, keep));
    asking.hidden = false;
    document.body.dataset.seriesAsking = question;
    go.focus();
  }

  function renameSeries(event) {
    event.preventDefault();
    if (!series) return say("Choose a series first.", "bad");
    const name = renameTo.value.trim();
    if (!name) return say("Give the series its new name.", "bad");
    if (name === series.name) return say(`The series is already called “${name}”.`, "bad");
    const old = series.name;
    confirmFirst(`Rename the series “${old}” to “${name}”? Every book in it gets the new series name, and a snapshot of each book is kept first.`,
      "Rename", async () => {
        const renamed = await step("Renaming the series…", () => invoke("series_rename", { seriesId: series.id, name }));
        if (!renamed) return;
        renameTo.value = "";
        companionName.value = "";
        await loadList(renamed.id);
        const outcomes = await step("Writing the new name into every book…", () =>
          invoke("series_sync_metadata", { seriesId: renamed.id, seriesName: renamed.name }));
        if (!outcomes) return;
        const failed = outcomes.filter((row) => !row.ok);
        document.body.dataset.seriesRenamed = `${renamed.name} ${outcomes.length - failed.length}/${outcomes.length}`;
        say(failed.length
          ? `The series is now “${renamed.name}”, but ${failed.length} of ${outcomes.length} books still carry the old name. ${failed.map((row) => `${titles.get(row.projectPath) ?? lastPart(row.projectPath)}: ${row.error}`).join(" ")}`
          : `The series is now “${renamed.name}”, in the series list and in all ${outcomes.length} books.`, failed.length ? "bad" : "ok");
      });
  }

  function deleteSeries() {
    if (!series) return say("Choose a series first.", "bad");
    const gone = series;
    confirmFirst(`Delete the series “${gone.name}”? Its books stay on the shelf as they are; only the series and its reading order are gone.`,
      "Delete the series", async () => {
        const done = await step("Deleting the series…", () => invoke("series_delete", { seriesId: gone.id }));
        if (done === undefined) return;
        series = null;
        companionName.value = "";
        await loadList();
        document.body.dataset.seriesDeleted = gone.name;
        say(`The series “${gone.name}” is deleted. Its books are still on the shelf.`, "ok");
      });
  }

  function removeBook(path, title) {
    if (!series) return;
    const from = series;
    confirmFirst(`Take “${title}” out of the series “${from.name}”? The book itself stays as it is; the others are numbered again.`,
      "Take it out", async () => {
        const updated = await step("Taking the book out of the series…", () =>
          invoke("series_remove_book", { seriesId: from.id, projectPath: path }));
        if (!updated) return;
        await loadList(updated.id);
        say(`“${title}” is no longer part of “${updated.name}”.`, "ok");
        (books.querySelector("button") ?? choice).focus();
      });
  }

  async function dropReview(words) {
    if (!prepared) return;
    const id = prepared.preparationId;
    prepared = null;
    review.hidden = true;
    await invoke("world_discard_companion", { preparationId: id }).catch(() => {});
    if (words) {
      say(words);
      document.body.dataset.companion = "dropped";
    }
  }

  async function reviewCompanion(event) {
    event.preventDefault();
    if (!series) return say("Choose a series first.", "bad");
    await dropReview();
    needs.replaceChildren();
    const lookup = await step("Finding the series World…", () => invoke("world_for_series", { seriesId: series.id }));
    if (!lookup) return;
    if (!lookup.world || !lookup.worldFile) {
      needs.replaceChildren(el("button", { type: "button", id: "companion-start-world", onclick: () =>
        openSeriesWorld({ invoke }, { seriesId: series.id, onChanged: () => {
          needs.replaceChildren();
          say("The series World is started. Review the companion again: its Bible comes next.");
        }, onClosed: () => (needs.firstChild ?? companionButton).focus() }) }, "Start the series World…"));
      needs.querySelector("button").focus();
      return say("This series has no World yet: start it here, then build its Bible.", "bad");
    }
    if (!lookup.world.bible?.composition || !lookup.world.bible.horizonLabel?.trim()) {
      needs.replaceChildren(el("button", { type: "button", id: "companion-build-bible", onclick: () =>
        openBibleBuilder({ invoke, worldFile: lookup.worldFile, world: lookup.world, branchLabel: lookup.branchLabel ?? null,
          owner: { kind: "series", seriesId: series.id },
          save: (world) => invoke("world_save", { worldFile: lookup.worldFile, world }),
          onBuilt: () => { needs.replaceChildren(); say("The Bible is built. Review the companion now."); companionButton.focus(); } }) },
      "Build the Bible…"));
      needs.querySelector("button").focus();
      return say("The series World has no Bible yet: build it here, then review the companion.", "bad");
    }
    const first = ordered()[0];
    if (!first) return say("Add a book to the series first: the companion takes its design.", "bad");
    const opened = await step("Reading the first book’s design…", () =>
      invoke("open_project", { path: first.projectPath, outline: false }));
    if (!opened) return;
    const name = companionName.value.trim();
    const folder = companionParent || documentsFolder();
    if (!name) return say("Give the companion folder a name.", "bad");
    const request = {
      worldFile: lookup.worldFile, worldId: lookup.world.id, expected: lookup.world.bible,
      branchLabel: lookup.branchLabel ?? null, destination: `${folder.replace(/\/+$/, "")}/${name}`,
      rebuild: rebuild.checked, template: companionTemplate(opened.book, name),
      horizonHeading: kHorizonHeading, horizonLine: kHorizonLine,
    };
    const answer = await step("Composing the companion from the Bible…", () =>
      invoke("world_prepare_companion", { request }));
    if (!answer) return;
    prepared = { ...answer, worldFile: request.worldFile, worldId: request.worldId, destination: request.destination };
    const make = el("button", { type: "button", class: "primary", id: "companion-make", onclick: () => makeCompanion() },
      answer.rebuild ? "Rebuild the companion" : "Make the companion");
    review.replaceChildren(
      el("h4", {}, answer.rebuild ? `Rebuilding “${name}”` : `A new companion, “${name}”`),
      el("p", {}, answer.previousHorizon ? `It reached “${answer.previousHorizon}”; now it reaches “${lookup.world.bible.horizonLabel}”.`
        : `It reaches “${lookup.world.bible.horizonLabel}” and goes into ${answer.path}.`),
      el("ul", { class: "companion-changes" }, ...companionChangeLines(answer).map((line) => el("li", {}, line))),
      el("div", { class: "review-actions" }, make,
        el("button", { type: "button", id: "companion-drop", onclick: () => dropReview("Nothing was written.") }, "Discard")));
    review.hidden = false;
    make.focus();
    document.body.dataset.companion = "reviewed";
  }

  async function makeCompanion() {
    if (!prepared) return;
    const { preparationId, worldFile, worldId, destination } = prepared;
    prepared = null;
    const written = await step("Writing the companion book…", () =>
      invoke("world_commit_companion", { preparationId, worldFile, worldId, destination }));
    review.hidden = true;
    if (!written) return;
    say(`The companion book is ready in ${written.path}, with ${written.book.sections.length} chapters.`, "ok");
    document.body.dataset.companion = "made";
  }

  choice.addEventListener("change", async () => {
    series = await step("Opening the series…", () => invoke("series_get", { seriesId: choice.value })) ?? null;
    companionName.value = "";
    await showSeries();
    await shared.refresh();
  });

  const row = (...children) => el("div", { class: "series-row" }, ...children);
  const panel = el("details", { class: "series-panel new-book", id: "series-panel" },
    el("summary", { id: "series-open" }, "Series"),
    el("div", { class: "series-grid" },
      el("div", { class: "series-books-side" },
        el("form", { id: "series-create", onsubmit: createSeries },
          row(el("label", {}, "New series ", newName), el("button", { type: "submit", id: "series-create-button" }, "Start"))),
        row(el("label", {}, "Series ", choice)),
        books,
        el("form", { id: "series-new-book", onsubmit: newBook },
          row(el("label", {}, "New book in this series ", bookName),
            el("button", { type: "submit", id: "series-new-book-button" }, "Make and add"))),
        row(el("label", {}, "From the shelf ", shelfChoice),
          el("button", { type: "button", id: "series-add-shelf", onclick: addShelfBook }, "Add")),
        el("button", { type: "button", id: "series-also-by", onclick: syncAlsoBy }, "Sync “Also by” in every book"),
        el("form", { id: "series-rename", onsubmit: renameSeries },
          row(el("label", {}, "Rename the series to ", renameTo),
            el("button", { type: "submit", id: "series-rename-button" }, "Rename…"))),
        el("button", { type: "button", id: "series-delete", onclick: deleteSeries }, "Delete this series…"),
        asking),
      el("div", { class: "series-companion-side" },
        el("form", { id: "companion-form", onsubmit: reviewCompanion },
          el("h4", {}, "Companion book from the series World"),
          row(el("label", {}, "Name ", companionName)),
          row(el("span", {}, "Goes into the folder "), companionFolder, chooseParent),
          el("label", { class: "series-check" }, rebuild, " Rebuild the companion already in that folder"),
          companionButton),
        needs,
        review,
        shared.element)),
    said);
  panel.addEventListener("toggle", async () => {
    if (!panel.open) return;
    const recent = await recentBooks();
    // Each book by its title, as its card on the shelf shows it, not by its folder's name.
    const named = await Promise.all(recent.map((entry) => titleOf(entry.path)));
    shelfChoice.replaceChildren(...recent.map((entry, i) => el("option", { value: entry.path }, named[i])));
    if (!companionParent) showParent(documentsFolder());
    await loadList(series?.id);
    document.body.dataset.seriesPanel = "open";
  });
  container.append(panel);
  // Back from a book, the panel reads the series again: the book may have new pages to share.
  return { element: panel, shelfShown: async () => { if (panel.open) await loadList(series?.id); } };
}
