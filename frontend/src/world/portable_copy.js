// The World as a portable folder: "Export a portable copy" (the whole World, its pictures and other
// media, and a readable Markdown view, written into a new folder of the book's exports) and
// "Import a portable copy" (a folder written that way replaces this World whole, after a review in
// words), or an Obsidian vault read into a new World in its place. Each reviews first and writes
// only when the author says so.
import { el } from "./dom.js";
import { errorText } from "./session.js";
import { mountNotionReplace } from "./notion_replace.js";
import { vaultReportNotes } from "./vault_report.js";

const count = (n, one, many) => (n === 1 ? `one ${one}` : `${n.toLocaleString()} ${many}`);
const size = (bytes) => bytes < 1024 ? count(bytes, "byte", "bytes")
  : bytes < 1048576 ? `${(bytes / 1024).toFixed(1)} KB` : `${(bytes / 1048576).toFixed(1)} MB`;
const kReasons = {
  external: "is a web address and stays a link",
  path: "is not a plain file name and cannot travel with the World",
  format: "is not a picture this program shows",
};
const mark = (state) => { document.body.dataset.worldPortable = state; };
const names = (items) => items.map((item) => `“${item}”`).join(", ");

// A Scrivener project's reading in words: its documents by kind, and what stays behind.
function scrivenerNotes(report) {
  if (!report) return [];
  const documents = report.documents ?? [];
  const kinds = {};
  for (const d of documents) kinds[d.kind] = (kinds[d.kind] ?? 0) + 1;
  const notes = [`From ${report.project || "the project"}: ${count(documents.length, "document becomes an entry", "documents become entries")}`
    + (documents.length ? ` (${Object.entries(kinds).map(([kind, n]) => `${n} ${kind}`).join(", ")}).` : ".")];
  if ((report.unreadable ?? []).length) notes.push(`These documents could not be read and come in empty: ${names(report.unreadable)}.`);
  if ((report.notText ?? []).length) notes.push(`Left behind, as they are not text: ${names(report.notText)}.`);
  if (report.pictures) notes.push(`${count(report.pictures, "picture", "pictures")} in the documents could not be brought in.`);
  return notes.map((line) => el("p", {}, line));
}

// A Word story bible's reading in words: what its one entry holds, and what is refused.
function storyBibleNotes(report) {
  if (!report) return [];
  const notes = [`${report.file || "The document"} becomes one lore entry: ${count(report.paragraphs ?? 0, "paragraph", "paragraphs")}, `
    + `${count(report.headings ?? 0, "heading", "headings")}, ${count(report.tables ?? 0, "table", "tables")} and ${count(report.images ?? 0, "picture", "pictures")}.`];
  const kept = (report.retainedParts ?? []).length;
  if (kept) notes.push(`The Word file’s other ${kept === 1 ? "part is" : `${kept} parts are`} kept with the World, unchanged, but not shown in the entry.`);
  if ((report.missingMedia ?? []).length) notes.push(`Pictures the document names but does not hold: ${names(report.missingMedia)}.`);
  if ((report.blocked ?? []).length) notes.push(`Refused, so nothing is written: ${names(report.blocked)}.`);
  return notes.map((line, i) => el("p", { class: i && line.startsWith("Refused") ? "bad" : "" }, line));
}

function mediaNotes(review) {
  const notes = [];
  if (review.missingMedia.length)
    notes.push(el("p", {}, `${review.missingMedia.length === 1 ? "One picture or recording the World names has"
      : `${review.missingMedia.length} pictures or recordings the World names have`} no file and will be missing: `,
      review.missingMedia.join(", "), "."));
  if (review.mediaWarnings.length)
    notes.push(el("ul", { class: "issues" }, ...review.mediaWarnings.map((w) =>
      el("li", {}, `“${w.reference || "(an empty picture address)"}” ${kReasons[w.reason] ?? "cannot travel with the World"}.`))));
  return notes;
}

function identityNotes(review) {
  const bad = review.duplicateIds.length + review.emptyIds.length;
  return bad ? [el("p", { class: "bad" }, `${bad === 1 ? "One identifier is" : `${bad} identifiers are`} empty or used twice `,
    `(${[...review.emptyIds, ...review.duplicateIds].join("; ")}). Repair the World’s identities first.`)] : [];
}

export function mountPortable(place, { session, invoke, projectPath }) {
  const said = el("p", { class: "status", role: "status", "aria-live": "polite", id: "portable-status" });
  const say = (text, kind = "info") => { said.textContent = text; said.className = `status ${kind}`; };
  const saved = async () => { if (session.unsaved) { say("Saving the World…"); await session.save(); } };
  async function busy(button, work) {
    if (button) button.disabled = true;
    try { await work(); } catch (error) { mark("refused"); say(errorText(error), "bad"); }
    finally { if (button) button.disabled = false; }
  }

  // Export.
  const exportReview = el("div", { id: "portable-export-review", class: "portable-review" });
  const exportButton = el("button", { type: "button", id: "portable-export" }, "Export a portable copy…");
  exportButton.addEventListener("click", () => busy(exportButton, async () => {
    await saved();
    say("Checking the World and its media…");
    const review = await invoke("world_prepare_portable_export", { worldFile: session.worldFile, expected: session.world });
    const write = el("button", { type: "button", id: "portable-export-write", disabled: !review.canExport },
      "Write the portable copy");
    write.addEventListener("click", () => busy(write, async () => {
      say("Writing the portable copy…");
      const result = await invoke("world_export_portable",
        { worldFile: session.worldFile, expected: session.world, stamp: review.stamp, revision: review.revision });
      exportReview.replaceChildren();
      mark("exported");
      say(`A portable copy of ${review.sourceName || "the World"} was written to ${result.folder}: `
        + `${count(result.entities, "entry", "entries")} and ${count(result.images, "media file", "media files")}.`, "good");
      exportButton.focus();
    }));
    exportReview.replaceChildren(
      el("h3", {}, "What the portable copy will hold"),
      el("p", {}, `${count(review.entities, "entry", "entries")}, ${count(review.maps, "map", "maps")}, `
        + `${count(review.events, "event", "events")} and ${count(review.boards, "board", "boards")}; `
        + `${count(review.assets, "media file", "media files")} (${size(review.assetBytes)}); `
        + `${count(review.files, "file", "files")} in all (${size(review.outputBytes)}), with a readable page for each entry.`),
      el("p", {}, "It will be written to ", el("span", { class: "path" }, review.folder), "."),
      ...mediaNotes(review), ...identityNotes(review), write);
    mark("export-reviewed");
    say(review.canExport ? "Review the copy, then write it." : "This World cannot be exported as it is.", review.canExport ? "info" : "bad");
    write.focus();
  }));

  // Import: a portable folder, or an outside source read into a new World.
  const importReview = el("div", { id: "portable-import-review", class: "portable-review" });
  const importButton = el("button", { type: "button", id: "portable-import" }, "Import a portable copy…");
  const vaultButton = el("button", { type: "button", id: "portable-import-vault" }, "Replace the World with an Obsidian vault…");
  const bookFolder = () => projectPath || session.worldFile.replace(/[/\\][^/\\]*$/, "");
  const scrivenerButton = el("button", { type: "button", id: "portable-import-scrivener" }, "Replace the World with a Scrivener project’s notes…");
  const docxButton = el("button", { type: "button", id: "portable-import-docx" }, "Replace the World with a Word story bible…");
  const sourceNotes = { obsidian: (review) => vaultReportNotes(review.obsidian),
    scrivener: (review) => scrivenerNotes(review.scrivener), docx: (review) => storyBibleNotes(review.docx) };
  importButton.addEventListener("click", () => importFrom(importButton, "portable",
    { title: "Choose a portable World folder", defaultPath: `${bookFolder()}/exports` }, "Reading the portable copy…"));
  vaultButton.addEventListener("click", () => importFrom(vaultButton, "obsidian",
    { title: "Choose the Obsidian vault folder", defaultPath: bookFolder().replace(/[/\\][^/\\]*$/, "") }, "Reading the vault…"));
  scrivenerButton.addEventListener("click", () => importFrom(scrivenerButton, "scrivener",
    { title: "Choose the Scrivener project (its .scrivx file)", directory: false,
      filters: [{ name: "Scrivener projects", extensions: ["scrivx"] }], defaultPath: bookFolder().replace(/[/\\][^/\\]*$/, "") },
    "Reading the Scrivener project…"));
  docxButton.addEventListener("click", () => importFrom(docxButton, "docx",
    { title: "Choose the Word story bible", directory: false, filters: [{ name: "Word documents", extensions: ["docx"] }],
      defaultPath: bookFolder().replace(/[/\\][^/\\]*$/, "") }, "Reading the story bible…"));
  const importFrom = (button, format, options, reading) => busy(button, async () => {
    const picked = await invoke("plugin:dialog|open", { options: { directory: true, ...options } });
    if (!picked) return say("");
    const source = Array.isArray(picked) ? picked[0] : picked;
    await saved();
    say(reading);
    const request = () => ({ source, worldFile: session.worldFile, expected: session.world, format });
    const review = await invoke("world_prepare_portable_import", request());
    const replace = el("button", { type: "button", id: "portable-import-apply", disabled: !review.canImport },
      "Replace this World");
    replace.addEventListener("click", () => busy(replace, async () => {
      say("Replacing the World…");
      // While the import writes, the World on screen is not saved over it.
      const dropped = await session.replaceWith(() => invoke("world_import_portable", { ...request(), revision: review.revision }));
      const world = session.world;
      importReview.replaceChildren();
      mark("imported");
      say(`The World is now ${world.name || "the portable copy"}. The World it replaced was kept as a snapshot named “pre-import”.`
        + (dropped ? " What was changed in the World while it was replaced is not kept." : ""), dropped ? "bad" : "good");
      button.focus();
    }));
    // Every review can be left as it came: nothing is read into the World until the author says so.
    const cancel = el("button", { type: "button", id: "portable-import-cancel" }, "Cancel");
    cancel.addEventListener("click", () => {
      importReview.replaceChildren();
      delete document.body.dataset.worldPortableReview;
      mark("import-cancelled");
      say("Nothing was changed.");
      button.focus();
    });
    const blockers = [...identityNotes(review)];
    if (review.unsupportedFields.length)
      blockers.push(el("p", { class: "bad" }, "This copy was written by a newer version and holds parts this version would lose: ",
        review.unsupportedFields.join(", "), "."));
    importReview.replaceChildren(
      el("h3", {}, "What the import will do"),
      el("p", {}, `${review.sourceName || "The portable World"} replaces ${review.destinationName || "this World"} whole: `
        + `${count(review.entities, "entry", "entries")}, ${count(review.maps, "map", "maps")}, `
        + `${count(review.events, "event", "events")} and ${count(review.boards, "board", "boards")}.`),
      el("p", {}, `${count(review.assets, "media file", "media files")} (${size(review.assetBytes)}): `
        + `${review.addedAssets.toLocaleString()} new, ${review.replacedAssets.toLocaleString()} replacing files already here. `
        + "Other files in the World’s media folder stay."),
      ...(sourceNotes[format]?.(review) ?? []), ...mediaNotes(review), ...blockers,
      el("div", { class: "row" }, replace, cancel));
    // The review in words, for the window tests that read the page's state.
    document.body.dataset.worldPortableReview = importReview.textContent;
    mark("import-reviewed");
    say(review.canImport ? "Review the import, then replace the World."
      : { portable: "This copy cannot be imported as it is.", scrivener: "This Scrivener project cannot be imported as it is.",
        docx: "This story bible cannot be imported as it is." }[format] ?? "This vault cannot be imported as it is.",
      review.canImport ? "info" : "bad");
    replace.focus();
  });

  const notion = el("div", { class: "world-notion-replace" });
  mountNotionReplace(notion, { session, invoke, projectPath });
  place.replaceChildren(el("div", { class: "world-portable" },
    el("h2", {}, "Export a portable copy"),
    el("p", {}, "The whole World, its pictures, models and recordings, and a readable page for each entry, in a new folder you can keep as a backup or take to another book."),
    el("div", { class: "row" }, exportButton),
    exportReview,
    el("h2", {}, "Import a portable copy"),
    el("p", {}, "Choose a folder written by “Export a portable copy”. It replaces this World whole; you see what changes first."),
    el("p", {}, "Or start the World again from an Obsidian vault: each note becomes an entry, and you see what comes in first."),
    el("div", { class: "row" }, importButton, vaultButton),
    el("p", {}, "Or from a Scrivener project’s research, character and place sheets (outside its Draft), or from a Word story bible, which becomes one entry with its pictures."),
    el("div", { class: "row" }, scrivenerButton, docxButton),
    importReview,
    notion,
    said));
  return { unmount() {} };
}
