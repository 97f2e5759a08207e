// The author's shelf: recent books, a new book, the sample, a book from a folder, rename and
// delete, and the open book in the writing room (room.js, built from src/room). Every step says in words what it is doing and,
// when the back end refuses, shows the back end's own sentence.
import * as ambientPanel from "../panels/ambient/ambient-panel.js";
import * as archivePanel from "../panels/archive/archive-panel.js";
import { ago, backUpNow, backupDue, backupSettings } from "../panels/backups/backup-kit.js";
import { askText, askYesNo } from "../ui/ask.js";
import { el } from "../ui/panel-kit.js";
import * as backupsPanel from "../panels/backups/backups-panel.js";
import * as cloudPanel from "../panels/cloud/cloud-panel.js";
import { cloudState, cloudStateWords } from "../panels/cloud/cloud-panel.js";
import { showCardSeries } from "../panels/cloud/cloud-series.js";
import { mountShelfRestore } from "../panels/cloud/cloud-restore.js";
import * as sharePanel from "../panels/share/share-panel.js";
import { showJoin } from "./join-screen.js";
import * as snapshotsPanel from "../panels/snapshots/snapshots-panel.js";
import * as deskPanel from "../panels/desk/desk-panel.js";
import * as narrationPanel from "../panels/narration/narration-panel.js";
import * as planningPanel from "../panels/planning/planning-panel.js";
import * as readingRoomPanel from "../panels/reading-room/reading-room-panel.js";
import "../panels/desk/desk-kit.js";
import * as branchesPanel from "../panels/branches/branches-panel.js";
import * as draftsPanel from "../panels/drafts/drafts-panel.js";
import * as editionsPanel from "../panels/editions/editions-panel.js";
import * as exportPanel from "../panels/export/export-panel.js";
import * as fontsPanel from "../panels/fonts/fonts-panel.js";
import * as importPanel from "../panels/import/import-panel.js";
import { withDesignOf } from "../panels/import/import-merge.js";
import { importChoices } from "./import-review.js";
import * as printPanel from "../panels/print/print-panel.js";
import * as provenancePanel from "../panels/provenance/provenance-panel.js";
import * as reviewTeamPanel from "../panels/review-team/review-team-panel.js";
import * as launchPanel from "../panels/launch/launch-panel.js";
import * as portablePanel from "../panels/portable/portable-panel.js";
import { indexEntries, searchLibrary } from "./library-search.js";
import { commentsPanel, continuityPanel, designPanel, openRoom, pagePanel, previewPanel, proofingPanel,
  styleSheetPanel, suggestionsPanel } from "../room/main.js";
import { mountSeriesPanel } from "../panels/series/series-panel.js";
import * as sourcesPanel from "../panels/sources/sources-panel.js";
import * as templatesPanel from "../panels/templates/templates-panel.js";
import { counted } from "../ui/counted.js";
import { bookCard } from "./book-card.js";
import { createBookWorld, findMovedSeriesWorld, showWorld, worldExitRequested, worldOfBook, worldOpen } from "./world-door.js";
import { refusalWords } from "../ui/refusal-words.js";
import { showDocumentTitle } from "../ui/window-title.js";

const sorvel = window.__SORVEL__;

// Panels other screens add to the writing room: { title, mount(container, context) }.
const roomPanels = [draftsPanel, templatesPanel, launchPanel, importPanel, branchesPanel, printPanel, sourcesPanel, fontsPanel, exportPanel,
  previewPanel, ambientPanel, designPanel, snapshotsPanel, backupsPanel, archivePanel, commentsPanel, suggestionsPanel,
  styleSheetPanel, continuityPanel, proofingPanel, portablePanel, provenancePanel, editionsPanel, reviewTeamPanel, deskPanel,
  planningPanel, readingRoomPanel, narrationPanel, pagePanel, cloudPanel, sharePanel];

const $ = (id) => document.getElementById(id);

function status(text, kind = "info") {
  const line = $("shelf-status");
  line.textContent = text;
  line.className = `status ${kind}`;
  document.body.dataset.shelfSaid = text;  // for the window's tests
}

// Runs one step with a sentence shown while it works; a refusal shows the back end's text.
async function step(working, action) {
  status(working, "info");
  try {
    const result = await action();
    status("", "info");
    return result;
  } catch (error) {
    status(refusalWords(error), "bad");
    return undefined;
  }
}

let room = null;  // the writing room of the open book
let seriesPanel = null;  // the shelf's series panel

// An open book goes into the writing room, which takes the whole window.
function showBook(path, opened, timing = null) {
  const view = $("book-view");
  view.hidden = false;
  $("shelf").hidden = true;
  document.body.classList.add("in-room");
  room = openRoom(view, path, opened, { onClose: closeBook, panels: roomPanels, timing,
    openWorld: (entryId) => openBookWorld(path, opened.book.metadata.title || opened.manifest.name, view, backFromWorld, entryId),
    // A branch and its original are books of their own: the room closes and the other opens.
    openOther: async (other) => { await closeBook(); return openBook(other); } });
  // The library's search finds this book from now on; a refusal only costs the search. Stored
  // once the room holds the whole book (it opens on the outline and the first chapter).
  // The entries of a long book take a while to gather: not while the author types.
  const shown = room;
  shown.whole.then(async (whole) => {
    if (!whole) return;
    await shown.whenIdle();
    sorvel.invoke("library_index_put", { projectId: path, entries: indexEntries(path, opened.book) }).catch(() => {});
  });
}

// Back from the World to the room; a merge, deletion or undo there may have rewritten the book's
// passages, so the room then reads the book again rather than keep (and later save) the old one.
async function backFromWorld() {
  if (room && document.body.dataset.worldBookRewritten) {
    delete document.body.dataset.worldBookRewritten;
    await room.reopen().catch((error) => room?.status(refusalWords(error), "bad"));
  }
  room?.focus();
}

function closeBook() {
  room = null;
  document.body.classList.remove("in-room");
  showDocumentTitle("Sorvel");
  $("book-view").hidden = true;
  $("shelf").hidden = false;
  // The keyboard comes back to the shelf (the room's controls it was on are gone): to the first
  // card, the book just closed.
  return refresh().then(() => ($("recent-books").querySelector(".book button") || $("new-name"))?.focus())
    .then(() => seriesPanel?.shelfShown());
}

// The window is closing: the room saves first; with no book open there is nothing to keep.
export async function exitRequested() {
  if (worldOpen() && !(await worldExitRequested())) return sorvel.invoke("cancel_app_exit", {});
  if (room) return room.exitRequested();
  return sorvel.invoke("confirm_app_exit", {});
}

// A book's World, shown in place of `hide` (the shelf or the room): the one it has, or a new one
// once the author has named it. `back` runs when the author leaves the World.
async function openBookWorld(projectPath, title, hide, back, entryId = null) {
  let lookup = await step("Looking for the book’s World…", () => worldOfBook(projectPath));
  if (!lookup) return room?.status($("shelf-status").textContent);
  // The series World was moved: found again rather than replaced by a new one unasked.
  if (!lookup.world && lookup.missingWorld && await askYesNo({ title: "The series World has moved", message: lookup.missingWorld,
    okLabel: "Find it…", cancelLabel: "Start a new one" })) {
    lookup = await step("Looking for the series World…", () => findMovedSeriesWorld(projectPath));
    if (!lookup) return room?.status($("shelf-status").textContent || "The series World was not found.");
  }
  if (!lookup.world) {
    const name = await askWorldName(title);
    if (name === null) return back();
    lookup = await step(`Making the World “${name}”…`, () => createBookWorld(projectPath, name));
    if (!lookup) return room?.status($("shelf-status").textContent);
    if (!lookup.world) return status("The new World could not be found again.", "bad");
  }
  showWorld(lookup, { hide, projectPath, onClose: back, entryId });
  // The card's button (or the name dialog's) is hidden with the shelf: the keyboard would reach
  // nothing in the World until a click, so the World's shown tab takes it.
  const held = document.activeElement;
  if (!held || held === document.body || held.closest("[hidden]"))
    (document.querySelector('#world-view .world-tab[aria-selected="true"]') ?? $("world-tab-0"))?.focus();
}

// The name of a new World, asked in the page; null when the author cancels.
function askWorldName(title) {
  return new Promise((resolve) => {
    const input = el("input", { id: "new-world-name", required: "", autocomplete: "off" });
    input.value = title ? `The World of ${title}` : "";
    const dialog = el("dialog", { class: "world-create", "aria-label": "A new World" });
    const form = el("form", { method: "dialog" },
      el("h2", {}, "A World for this book"),
      el("p", {}, "The people, places and things of the book, its calendar and its maps, kept beside it."),
      el("label", {}, "Name of the World ", input),
      el("p", { class: "status bad", role: "status" }),
      el("div", { class: "review-actions" },
        el("button", { type: "submit", class: "primary", id: "create-world-confirm" }, "Create the World"),
        el("button", { type: "button", onclick: () => dialog.close("") }, "Cancel")));
    form.addEventListener("submit", (e) => {
      if (!input.value.trim()) {
        e.preventDefault();
        form.querySelector(".status").textContent = "Give the World a name.";
        return;
      }
      dialog.returnValue = "create";
    });
    dialog.append(form);
    dialog.addEventListener("close", () => {
      const name = dialog.returnValue === "create" ? input.value.trim() : null;
      dialog.remove();
      resolve(name);
    });
    document.body.append(dialog);
    dialog.showModal();
    input.select();
  });
}

// With `timing`, the room measures opening and typing and shows the figures in the title.
async function openBook(path, timing = false) {
  const started = performance.now();
  const opened = await step(`Opening ${path}…`, () => sorvel.invoke("open_project", { path, outline: true }));
  if (opened) showBook(path, opened, timing ? { started, received: performance.now() } : null);
  return opened;
}

async function createBook(event) {
  event.preventDefault();
  const name = $("new-name").value;
  const author = $("new-author").value.trim();
  const parentDir = $("new-parent").value.trim();
  if (!parentDir) return status("Choose the folder the book goes into.", "bad");
  const created = await step(`Creating “${name}”…`, () => sorvel.invoke("create_project", { name, parentDir }));
  if (!created) return;
  if (author) {
    created.book.metadata.authorName = author;
    await step("Saving the author’s name…", () => sorvel.invoke("save_book", { path: created.path, book: created.book }));
  }
  // The form is for the next book: it keeps no name or author of this one.
  $("new-name").value = "";
  $("new-author").value = "";
  showBook(created.path, created);
}

// A new book from a manuscript file: the book is made in the chosen folder and the manuscript read
// into it for review; the author sees what was found (chapters, front and back matter, pictures,
// comments, warnings) and then makes the book or drops it. A book whose manuscript could not be
// read, or that the author dropped, is removed again: the shelf keeps no empty book behind.
let review = null;  // { created, prepared } while the review is shown

async function importManuscript() {
  const parentDir = $("new-parent").value.trim();
  if (!parentDir) return status("Choose the folder the new book goes into (under “Start a new book”), then import.", "bad");
  const chosen = await sorvel.invoke("plugin:dialog|open", { options: { title: "Choose a manuscript",
    filters: [importPanel.kManuscriptFilter] } }).catch(() => null);
  if (!chosen) return;
  const source = importPanel.manuscriptSource(chosen);
  if (!source) return status(`Sorvel imports ${importPanel.kManuscriptKinds}.`, "bad");
  await dropReview();
  const { format } = source;
  const stem = source.sourcePath.slice(source.sourcePath.lastIndexOf("/") + 1).replace(/\.[^.]*$/, "");
  const created = await step(`Making a book for “${stem}”…`, () =>
    sorvel.invoke("create_project", { name: stem, parentDir, fromImport: true }));
  if (!created) return;
  const unlisten = await sorvel.listen("import-progress", (event) => {
    const { stage, done, total } = event.payload ?? {};
    status(`Reading the manuscript: ${stage} (${done + 1} of ${total})…`);
  }).catch(() => null);
  const prepared = await step("Reading the manuscript…", () => sorvel.invoke("prepare_manuscript_import",
    { ...source, projectPath: created.path, verifySource: format === "docx" }).catch((error) => {
    throw importPanel.importErrorWords(error);
  }));
  if (typeof unlisten === "function") unlisten();
  if (!prepared || !prepared.book.sections.length) {
    const said = $("shelf-status").textContent || "Nothing to import was found in that manuscript.";
    if (prepared) await sorvel.invoke("discard_manuscript_import", { preparationIds: [prepared.preparationId] }).catch(() => {});
    await removeUnmade(created);
    status(said, "bad");
    document.body.dataset.shelfRefused = String(Number(document.body.dataset.shelfRefused || 0) + 1);
    return;
  }
  showReview(created, prepared);
}

// The review of a prepared manuscript, with what the author may settle first (title, author,
// description, what each section is) and the two ways on: make the book, or drop it.
function showReview(created, prepared) {
  const stem = created.manifest?.name || created.book.metadata.title;
  const choices = importChoices(prepared, stem, created.book.metadata.authorName);
  review = { created, prepared, choices };
  const box = $("import-review");
  const make = el("button", { type: "button", class: "primary", id: "import-make", onclick: () => makeImported() }, "Make the book");
  const parts = importPanel.reviewParts(prepared);
  const list = parts.findIndex((part) => part.classList?.contains("import-sections"));
  parts.splice(list, 1, ...choices.parts.filter(Boolean));
  // The counts follow the kinds the author chooses, as the book will be made.
  const facts = parts.find((part) => part.classList?.contains("review-facts"));
  const recount = () => { if (facts) facts.textContent = importPanel.reviewFacts(choices.book(), prepared.comments ?? []); };
  box.replaceChildren(...parts,
    el("div", { class: "review-actions" }, make,
      el("button", { type: "button", onclick: () => dropReview(true) }, "Discard")));
  box.onchange = recount;
  box.hidden = false;
  // While a manuscript is reviewed the review is all the side of the shelf shows.
  box.parentElement?.classList.add("reviewing");
  make.focus();
  document.body.dataset.importReviewed = String(Number(document.body.dataset.importReviewed || 0) + 1);
}

const kManuscriptDetails = ["subtitle", "contributors", "language", "description", "isbn", "keywords", "publisher",
  "publicationYear", "edition", "coverImageAssetId"];

async function makeImported() {
  if (!review) return;
  const { created, prepared, choices } = review;
  review = null;
  $("import-review").hidden = true;
  $("import-review").parentElement?.classList.remove("reviewing");
  const found = choices.book();
  // The new book's own details stay where the manuscript has none; what the manuscript says of
  // itself (its cover, description, language, publisher…) comes with it.
  const metadata = { ...created.book.metadata, title: found.metadata.title, authorName: found.metadata.authorName };
  for (const key of kManuscriptDetails) {
    const value = found.metadata[key];
    if (value !== null && value !== undefined && value !== "" && !(Array.isArray(value) && !value.length)) metadata[key] = value;
  }
  const book = withDesignOf({ ...created.book, sections: found.sections,
    assets: [...created.book.assets, ...found.assets], metadata }, found);
  const committed = await step(`Adding ${counted(found.sections.length, "section")} to the book…`, () =>
    sorvel.invoke("commit_manuscript_import", { projectPath: created.path, preparationIds: [prepared.preparationId], book }));
  if (!committed) {
    const said = $("shelf-status").textContent;
    await removeUnmade(created);
    return status(said, "bad");
  }
  const comments = await importPanel.carryComments(sorvel.invoke, created.path, prepared.comments ?? []);
  const opened = await step("Opening the imported book…", () => sorvel.invoke("open_project", { path: created.path, outline: true }));
  if (opened) showBook(created.path, opened);
  const notes = importPanel.preparedNotes(prepared);
  if (comments) notes.push(`${counted(comments, "comment")} carried over.`);
  if (notes.length && room) room.status(`Imported. Note: ${notes.join(" ")}`);
}

// The review closed without making the book (`said`: the author chose Discard).
async function dropReview(said = false) {
  if (!review) return;
  const { created, prepared } = review;
  review = null;
  $("import-review").hidden = true;
  $("import-review").parentElement?.classList.remove("reviewing");
  await sorvel.invoke("discard_manuscript_import", { preparationIds: [prepared.preparationId] }).catch(() => {});
  await removeUnmade(created);
  if (said) status("Nothing was imported.", "info");
}

// A book made for an import that did not happen: its folder goes and the shelf forgets it.
async function removeUnmade(created) {
  await sorvel.invoke("delete_project", { path: created.path, projectId: created.manifest.projectId }).catch(() =>
    sorvel.invoke("forget_recent_project", { path: created.path, projectId: created.manifest.projectId }).catch(() => {}));
  await refresh();
}

async function openSample() {
  const created = await step("Making the sample book…", () => sorvel.invoke("create_sample_project", {}));
  if (created) showBook(created.path, created);
}

// The window's folder chooser; null when the author cancels.
// The folder chooser opens where the shelf makes new books, where the author's books are; left
// to itself it opens on its recent files, where a typed folder is not opened.
function chooseFolder(title) {
  const books = $("new-parent").value.trim();
  return sorvel.invoke("plugin:dialog|open", { options: { title, directory: true, ...(books ? { defaultPath: books } : {}) } });
}

async function openFromFolder() {
  const path = await step("Choose a book folder…", () => chooseFolder("Open a book"));
  if (path) await openBook(path);
}

async function choosePlace() {
  const path = await step("Choose where the book goes…", () => chooseFolder("Where should the book go?"));
  if (path) $("new-parent").value = path;
}

async function renameBook(entry) {
  const newName = await askText({ title: "Rename the book", label: "New name for this book", value: entry.name, okLabel: "Rename" });
  if (newName === null) return;
  const renamed = await step(`Renaming “${entry.name}”…`, () => sorvel.invoke("rename_project", {
    path: entry.path, newName, applyToBookTitle: true, renameFolder: true,
  }));
  if (!renamed) return;
  status(renamed.warnings.length ? renamed.warnings.map((w) => w.detail).join(" ") : `Renamed to “${renamed.manifest.name}”.`,
    renamed.warnings.length ? "bad" : "ok");
  await refresh();
}

async function deleteBook(entry) {
  const sure = await sorvel.invoke("plugin:dialog|message", {
    title: "Delete a book", message: `Move “${entry.name}” to the Trash?`, kind: "warning",
    okLabel: "Move to Trash", cancelLabel: "Keep it",
  }).catch(() => askYesNo({ title: "Delete a book", message: `Move “${entry.name}” to the Trash?`, kind: "warning",
    okLabel: "Move to Trash", cancelLabel: "Keep it" }));
  if (!sure) return;
  const outcome = await step(`Moving “${entry.name}” to the Trash…`, () =>
    sorvel.invoke("delete_project", { path: entry.path, projectId: entry.projectId }));
  if (outcome === undefined) return;
  await refresh();
  status(outcome === "trashed" ? `“${entry.name}” is in the Trash.` : `“${entry.name}” was already gone.`, "ok");
}

async function forgetBook(entry) {
  const done = await step("Removing it from the shelf…", () =>
    sorvel.invoke("forget_recent_project", { path: entry.path, projectId: entry.projectId }));
  if (done !== undefined) await refresh();
}

// The card's World button: "World" for a book that has one (its own or its series'), "Create a
// World" for one that has none. A lookup the back end refuses shows its sentence when pressed.
function worldButton(entry, title) {
  const button = el("button", { type: "button", class: "world-button", "data-world": "unknown",
    onclick: () => openBookWorld(entry.path, title, $("shelf"), backToCard) }, "World");
  // Back from the World, the shelf is drawn anew: this card's World button takes the keyboard
  // again, which was left on a button the new drawing took away.
  const backToCard = () => refresh().then(() => [...$("recent-books").querySelectorAll(".book")]
    .find((li) => li.querySelector(".card-series")?.dataset.path === entry.path)?.querySelector(".world-button")?.focus());
  worldOfBook(entry.path).then((lookup) => {
    button.dataset.world = lookup.world ? "yes" : "no";
    button.textContent = lookup.world ? "World" : "Create a World";
    button.title = lookup.world ? `Open “${lookup.world.name}”` : "Start a World of people, places and things for this book";
  }).catch(() => {});
  return button;
}

// Each card says when its book was last backed up into the author's backup folder; a book's
// backups are told by its folder's id, so a restored copy of the same title claims none of them.
async function showBackupStatuses(list) {
  const { folder } = backupSettings();
  const spans = [...list.querySelectorAll(".card-backup")].filter((span) => span.dataset.title);
  if (!folder || !spans.length) return;
  const answer = await sorvel.invoke("backup_shelf_statuses",
    { target: folder, names: spans.map((span) => span.dataset.title), paths: spans.map((span) => span.dataset.path),
      now: new Date().toISOString() }).catch(() => null);
  if (!answer) return;
  spans.forEach((span, i) => {
    const book = answer.books[i];
    span.textContent = answer.unreachableSince ? "Backup folder not reachable"
      : book.lastBackupAt ? `Backed up ${ago(book.lastBackupAt)} (${book.count} kept)` : "Not backed up yet";
    span.classList.toggle("stale", !book.lastBackupAt || Boolean(answer.unreachableSince));
  });
  // What the cards say of their backups ("TITLE: WORDS|…"), for whoever drives the window.
  document.body.dataset.shelfBackups = spans
    .map((span) => `${span.closest(".book").querySelector(".card-title").textContent}: ${span.textContent}`).join("|");
}

// Each card says how the book stands with the cloud, from this device's records alone.
async function showCloudStates(list) {
  const spans = [...list.querySelectorAll(".card-cloud")].filter((span) => span.dataset.path);
  await Promise.all(spans.map(async (span) => {
    const state = await cloudState(sorvel.invoke, span.dataset.path).catch(() => "");
    span.dataset.cloud = state;
    span.textContent = cloudStateWords(state);
  }));
  document.body.dataset.shelfCloud = [...list.querySelectorAll(".book")]
    .map((li) => `${li.querySelector(".card-title").textContent}: ${li.querySelector(".card-cloud").textContent}`).join("|");
}

// The schedule of the backup settings: the open book is backed up when it is due.
setInterval(() => {
  const path = room?.path;
  if (path && backupDue(path)) backUpNow(sorvel.invoke, path).then(() => room?.status("Backed up."), () => {});
}, 60e3);

async function refresh() {
  const list = $("recent-books");
  let recent = [];
  try {
    recent = await sorvel.invoke("get_recent_projects", {});
  } catch (error) {
    status(refusalWords(error), "bad");
  }
  const statuses = recent.length
    ? await sorvel.invoke("shelf_statuses", { projectPaths: recent.map((entry) => entry.path) }).catch(() => [])
    : [];
  list.replaceChildren(...(await Promise.all(recent.map((entry, i) => bookCard(entry, statuses[i], { invoke: sorvel.invoke, open: openBook, world: worldButton, rename: renameBook, trash: deleteBook, forget: forgetBook })))));
  $("shelf-empty").hidden = recent.length > 0;
  await showBackupStatuses(list);
  await showCloudStates(list);
  await showCardSeries(sorvel.invoke, list);
  // What the cards say ("TITLE: FACTS|…"), for whoever drives the window.
  document.body.dataset.shelf = [...list.querySelectorAll(".book")]
    .map((li) => `${li.querySelector(".card-title").textContent}: ${li.querySelector(".card-facts").textContent}`).join("|");
}

// A link sorvel://book/open?path=... opens that book (with &timing, measured: the benchmark).
function linkedBook(links) {
  for (const link of links) {
    try {
      const url = new URL(link);
      const path = url.searchParams.get("path");
      if (url.protocol === "sorvel:" && url.host === "book" && path) return { path, timing: url.searchParams.has("timing") };
    } catch (error) {
      // Not a URL: nothing to open.
    }
  }
  return null;
}

// Links the program was started with come shortly after the page loads. The page has one
// listener for them (early events go to the first listener only), which hands them here.
let settleFirstLink;
const firstLink = new Promise((resolve) => { settleFirstLink = resolve; });

export async function shelfLinks(links) {
  const linked = linkedBook(links);
  if (linked) await openBook(linked.path, linked.timing);
  settleFirstLink();
}

// Builds the shelf; resolves once the first view is on screen. The first view waits a while
// for a link to open (the shelf is drawn meanwhile); a later link still opens its book.
export async function startShelf() {
  $("new-book").addEventListener("submit", createBook);
  $("open-sample").addEventListener("click", openSample);
  $("join-shared").addEventListener("click", () => {
    $("shelf").hidden = true;
    showJoin($("join-view"), () => { $("shelf").hidden = false; $("join-shared").focus(); });
  });
  $("open-folder").addEventListener("click", openFromFolder);
  $("import-manuscript").addEventListener("click", importManuscript);
  $("choose-parent").addEventListener("click", choosePlace);
  searchLibrary($("library-search"), { invoke: sorvel.invoke, open: openBook });
  // New books go into a folder of the author's documents unless they choose another.
  sorvel.invoke("get_documents_dir", {}).then((documents) => {
    if (documents && !$("new-parent").value) $("new-parent").value = `${documents.replace(/\/+$/, "")}/Sorvel`;
  }).catch(() => {});
  seriesPanel = mountSeriesPanel(document.querySelector(".shelf-books"), { invoke: sorvel.invoke,
    documentsFolder: () => $("new-parent").value.trim(), refreshShelf: refresh,
    recentBooks: () => sorvel.invoke("get_recent_projects", {}).catch(() => []) });
  mountShelfRestore(document.querySelector(".shelf-start .actions"), { invoke: sorvel.invoke, refreshShelf: refresh,
    openBook });
  setTimeout(settleFirstLink, 8000);
  await refresh();
  await firstLink;
  return true;
}
