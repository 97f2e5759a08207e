// "Replace the World with a Notion export": an unzipped Markdown & CSV export becomes a new World
// of lore entries (one for every page and every database, a database shown as a table), after a
// review in words of what comes in, what is only kept with the World, and what stays as written.
import { el } from "./dom.js";
import { errorText } from "./session.js";

const count = (n, one, many) => (n === 1 ? `one ${one}` : `${n.toLocaleString()} ${many}`);
const list = (items) => items.join(", ");
// A Notion file name without the page number Notion appends to it.
const shown = (path) => path.replace(/ [0-9a-fA-F]{32}(?=(\.[^./]*)?(\/|$))/g, "");
const mark = (state) => { document.body.dataset.worldNotion = state; };
const kLinkReasons = {
  missing: "leads to no page of the export",
  ambiguous: "could mean more than one page",
  unsupported: "is not a plain link to a page",
};

// The export's report as sentences, in the order an author checks them.
export function notionReportNotes(report) {
  if (!report) return [];
  const pages = report.pages ?? [], tables = report.tables ?? [];
  const notes = [];
  const pageCount = pages.length - tables.length;
  notes.push(`${count(pageCount, "page", "pages")} and ${count(tables.length, "database", "databases")} `
    + `become lore entries: ${list(pages.map((p) => `“${p.name}”`))}.`);
  for (const table of tables) {
    let line = `The database ${shown(table.path)} becomes a table of ${count(table.rows, "row", "rows")} `
      + `and ${count(table.columns.length, "column", "columns")} (${list(table.columns.map((c) => `“${c}”`))}).`;
    if (table.duplicateColumns.length)
      line += ` ${table.duplicateColumns.length === 1 ? "One column repeats the name" : "Some columns repeat the names"} `
        + `of an earlier one: ${list(table.duplicateColumns.map((n) => `column ${n}`))}.`;
    notes.push(line);
  }
  if (report.convertedLinks) notes.push(`${count(report.convertedLinks, "link", "links")} between pages `
    + `${report.convertedLinks === 1 ? "becomes a link" : "become links"} between entries.`);
  if (report.unresolvedLinks?.length)
    notes.push(`Links that stay as written: ${list(report.unresolvedLinks.map((l) =>
      `“${l.target}” in ${shown(l.note)} (${kLinkReasons[l.reason] ?? "cannot be carried over"})`))}.`);
  if (report.unresolvedImages?.length)
    notes.push(`Pictures that are not in the export stay as written in ${list(report.unresolvedImages.map(shown))}.`);
  if (report.htmlNotes?.length)
    notes.push(`Pages holding HTML, brought in as written: ${list(report.htmlNotes.map(shown))}.`);
  if (report.otherFiles?.length)
    notes.push(`Kept with the World but not made entries: ${list(report.otherFiles.map(shown))}.`);
  if (report.excluded?.length) notes.push(`Hidden files left out: ${list(report.excluded)}.`);
  notes.push("Every file of the export is also kept unchanged beside the World.");
  return notes;
}

const folderOf = (path) => path.replace(/[/\\][^/\\]*$/, "");

export function mountNotionReplace(place, { session, invoke, projectPath }) {
  const said = el("p", { class: "status", role: "status", "aria-live": "polite", id: "notion-replace-status" });
  const say = (text, kind = "info") => { said.textContent = text; said.className = `status ${kind}`; };
  const review = el("div", { id: "notion-replace-review", class: "portable-review" });
  const choose = el("button", { type: "button", id: "notion-replace" }, "Choose a Notion export…");
  async function busy(button, work) {
    button.disabled = true;
    try { await work(); } catch (error) { mark("refused"); say(errorText(error), "bad"); }
    finally { button.disabled = false; }
  }
  choose.addEventListener("click", () => busy(choose, async () => {
    const picked = await invoke("plugin:dialog|open",
      { options: { title: "Choose the unzipped Notion export folder", directory: true,
        // Beside the book, where an author keeps their other work.
        defaultPath: folderOf(projectPath || folderOf(session.worldFile)) } });
    if (!picked) return say("");
    const source = Array.isArray(picked) ? picked[0] : picked;
    if (session.unsaved) { say("Saving the World…"); await session.save(); }
    say("Reading the Notion export…");
    const request = () => ({ source, worldFile: session.worldFile, expected: session.world, format: "notion" });
    const plan = await invoke("world_prepare_portable_import", request());
    const replace = el("button", { type: "button", id: "notion-replace-apply", disabled: !plan.canImport },
      "Replace this World");
    replace.addEventListener("click", () => busy(replace, async () => {
      say("Replacing the World…");
      // While the import writes, the World on screen is not saved over it.
      const dropped = await session.replaceWith(() => invoke("world_import_portable", { ...request(), revision: plan.revision }));
      const world = session.world;
      review.replaceChildren();
      mark("imported");
      say(`The World is now ${world.name || "the Notion export"}. The World it replaced was kept as a snapshot named “pre-import”.`
        + (dropped ? " What was changed in the World while it was replaced is not kept." : ""), dropped ? "bad" : "good");
      choose.focus();
    }));
    const cancel = el("button", { type: "button", id: "notion-replace-cancel" }, "Cancel");
    cancel.addEventListener("click", () => { review.replaceChildren(); say("Nothing was changed."); choose.focus(); });
    // Two files carrying the same Notion page number would give two entries one identity.
    const twice = new Set([...(plan.duplicateIds ?? []), ...(plan.emptyIds ?? [])]);
    const clashing = (plan.notion?.pages ?? []).filter((p) => twice.has(p.entryId)).map((p) => p.path);
    const blockers = twice.size ? [el("p", { class: "bad" }, "These files carry the same Notion page number, so their "
      + `entries would share one identity: ${clashing.join(", ") || "files of the export"}. Rename one of them and try again.`)] : [];
    review.replaceChildren(
      el("h3", {}, "What the Notion export will do"),
      el("p", {}, `${plan.sourceName || "The export"} replaces ${plan.destinationName || "this World"} whole.`),
      el("ul", { class: "issues" }, ...notionReportNotes(plan.notion).map((line) => el("li", {}, line))),
      ...blockers,
      el("div", { class: "row" }, replace, cancel));
    document.body.dataset.worldNotionReview = review.textContent;
    mark("reviewed");
    say(plan.canImport ? "Review the import, then replace the World." : "This export cannot be imported as it is.",
      plan.canImport ? "info" : "bad");
    replace.focus();
  }));
  place.replaceChildren(
    el("h2", {}, "Replace the World with a Notion export"),
    el("p", {}, "Choose an unzipped “Markdown & CSV” export. Every page and every database becomes an entry of this World, which it replaces whole; you see what changes first."),
    el("div", { class: "row" }, choose), review, said);
}
