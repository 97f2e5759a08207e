// Pages the author keeps once for a whole series, such as the author's bio: a back-matter page of
// one book is shared, added to the series' other books, updated from the book it was last edited
// in, and brought up to date in every book. A book is changed here only while it is not open in
// the writing room (the shelf and the room are never shown together), so no room keeps an older
// copy of it to save over these changes.
//
// For whoever drives the window, the page's data says `sharedPages` (each shared page's name and
// the books that hold it, "NAME in TITLE, TITLE", "|" between pages), `sharedPage` (the chosen
// "BOOK: PAGE") and `sharedSynced` ("UPDATED/BOOKS" after bringing every book up to date).
import { askText, askYesNo } from "../../ui/ask.js";
import { el } from "../../ui/panel-kit.js";
import { newId, sectionTitle } from "../../room/main.js";

// The back-matter pages of a book in reading order, those inside volumes at their place.
export function backMatterPages(sections, out = []) {
  for (const section of sections ?? []) {
    if (section.kind === "back_matter") out.push(section);
    else if (section.kind === "Volume") backMatterPages(section.sections, out);
  }
  return out;
}

// A new page of a book linked to a shared page. Its text arrives when the book is brought up to
// date from the shared page. It takes the heading and settings of a page linked to the same
// shared page in another book when there is one, else the shared page's role and name.
export function linkedPage(block, model) {
  const page = model ? { ...model } : { kind: "back_matter", role: block.role, title: block.name };
  return { ...page, id: newId(), sharedBlockId: block.id, nodes: [] };
}

// The books and the shared pages in one sentence after bringing every book up to date.
export function syncWords(outcomes) {
  const failed = outcomes.filter((o) => o.error);
  const changed = outcomes.filter((o) => !o.error && o.updated > 0);
  const linked = outcomes.filter((o) => !o.error && o.linked > 0);
  const parts = [];
  if (!linked.length && !failed.length) return "No book of the series has a shared page yet.";
  if (changed.length) {
    parts.push(`Brought up to date: ${changed.map((o) => `${o.updated === 1 ? "one page" : `${o.updated} pages`} in “${o.title}”`).join(", ")} (a snapshot of each was kept first).`);
  }
  const same = linked.filter((o) => o.updated === 0);
  if (same.length) parts.push(`${same.map((o) => `“${o.title}”`).join(", ")} already ${same.length === 1 ? "matches" : "match"} the shared pages.`);
  for (const o of failed) parts.push(`“${o.title}” could not be brought up to date: ${o.error}`);
  return parts.join(" ");
}

// A date as the book's language writes it.
const day = (stamp, language) => {
  const date = new Date(stamp);
  if (Number.isNaN(date.getTime())) return "";
  const style = { day: "numeric", month: "long", year: "numeric" };
  try {
    return date.toLocaleDateString(language || undefined, style);
  } catch {
    return date.toLocaleDateString(undefined, style);
  }
};

// `books()` answers the series' books in reading order as { path, title }; `say` and `step` are
// the series panel's status line.
export function sharedPages({ invoke, books, say, step }) {
  const bookChoice = el("select", { id: "shared-book", "aria-label": "Book of the series" });
  const pageChoice = el("select", { id: "shared-page", "aria-label": "Back-matter page" });
  const pageHint = el("p", { class: "hint", id: "shared-page-hint", hidden: true });
  const list = el("ul", { class: "shared-blocks", id: "shared-blocks", "aria-label": "Shared pages of the series" });
  const promote = el("button", { type: "button", id: "shared-promote", onclick: () => share() }, "Share this page…");
  const push = el("button", { type: "button", id: "shared-push", title: "Give the shared page this page’s text", onclick: () => update() }, "Update the shared page");
  const detach = el("button", { type: "button", id: "shared-detach", onclick: () => stopSharing() }, "Stop sharing this page…");
  const syncAll = el("button", { type: "button", id: "shared-sync", onclick: () => bringUpToDate() }, "Bring every book up to date");
  let opened = [];  // { path, title, book } of each book of the series
  let blocks = [];  // the shared pages, newest first

  const chosenBook = () => opened.find((b) => b.path === bookChoice.value);
  const chosenPage = () => backMatterPages(chosenBook()?.book.sections).find((p) => p.id === pageChoice.value);
  const blockOf = (page) => blocks.find((b) => b.id === page?.sharedBlockId);
  const linkedIn = (entry, block) => backMatterPages(entry.book.sections).find((p) => p.sharedBlockId === block.id);

  function drawPages(keep) {
    const entry = chosenBook();
    const pages = backMatterPages(entry?.book.sections);
    pageChoice.replaceChildren(...(pages.length ? pages.map((page) => {
      const block = blockOf(page);
      const state = !page.sharedBlockId ? "not shared"
        : block ? `shared as “${block.name}”` : "its shared page was deleted";
      return el("option", { value: page.id }, `${sectionTitle(page)} (${state})`);
    }) : [el("option", { value: "" }, entry ? "No back-matter page yet" : "No book yet")]));
    // What to do about it, in a line of its own: the closed list shows only its start.
    pageHint.textContent = pages.length ? "" : entry ? "Add a back-matter page in the book’s outline, then share it here."
      : "Add a book to the series first.";
    pageHint.hidden = !pageHint.textContent;
    if (keep && pages.some((p) => p.id === keep)) pageChoice.value = keep;
    const page = chosenPage();
    document.body.dataset.sharedPage = entry ? `${entry.title}: ${page ? sectionTitle(page) : ""}` : "";
    promote.disabled = !page;
    push.disabled = detach.disabled = !page?.sharedBlockId;
    promote.textContent = page?.sharedBlockId ? "Share it as a new page…" : "Share this page…";
  }

  function drawBlocks() {
    const holding = (block) => opened.filter((entry) => linkedIn(entry, block));
    document.body.dataset.sharedPages = blocks.map((b) => `${b.name} in ${holding(b).map((h) => h.title).join(", ")}`).join("|");
    const target = chosenBook();
    if (!blocks.length) return list.replaceChildren(el("li", {}, "No shared page yet. Choose a back-matter page above and share it."));
    list.replaceChildren(...blocks.map((block, i) => {
      const holders = holding(block);
      const where = holders.length ? `in ${holders.map((h) => `“${h.title}”`).join(", ")}` : "in no book of this series";
      const changed = day(block.updatedAt, (target ?? opened[0])?.book.metadata?.language);
      const row = el("li", {}, el("span", { class: "shared-block-name" },
        `${block.name}: ${sectionTitle({ role: block.role })}, ${where}${changed ? `; changed ${changed}` : ""}`));
      if (target && !linkedIn(target, block)) {
        row.append(el("button", { type: "button", id: `shared-add-${i}`, "aria-label": `Add “${block.name}” to “${target.title}”`,
          onclick: () => addTo(block, target) }, `Add to “${target.title}”`));
      }
      row.append(el("button", { type: "button", id: `shared-delete-${i}`, "aria-label": `Delete the shared page “${block.name}”…`,
        onclick: () => remove(block) }, "Delete…"));
      return row;
    }));
  }

  // Reads the shared pages and every book of the series again; `pagePath`/`pageId` stay chosen.
  async function refresh(pagePath = bookChoice.value, pageId = pageChoice.value) {
    const read = [], unread = [];
    say("Reading the shared pages…");
    try {
      blocks = await invoke("shared_blocks_list", {});
    } catch (error) {
      unread.push(String(error));
    }
    const wanted = await books();
    for (const { path, title } of wanted) {
      // Read as a box set reads its books: the shelf's order of recent books stays as it is.
      say(`Reading “${title}”…`);
      try {
        read.push({ path, title, book: await invoke("load_book_for_boxset", { projectPath: path }) });
      } catch (error) {
        unread.push(`“${title}” could not be read: ${error}`);
      }
    }
    say(unread.join(" "), unread.length ? "bad" : "info");
    opened = read;
    bookChoice.replaceChildren(...opened.map((b) => el("option", { value: b.path }, b.title)));
    if (opened.some((b) => b.path === pagePath)) bookChoice.value = pagePath;
    drawPages(pageId);
    drawBlocks();
  }

  async function share() {
    const entry = chosenBook(), page = chosenPage();
    if (!page) return say("Choose a back-matter page of a book first.", "bad");
    const name = await askText({ title: "Share a page with the series", label: "Name of the shared page",
      value: sectionTitle(page), okLabel: "Share" });
    if (name === null) return say("Nothing was shared.");
    if (!name.trim()) return say("Give the shared page a name.", "bad");
    const made = await step(`Sharing “${sectionTitle(page)}” of “${entry.title}”…`, () =>
      invoke("shared_block_promote", { projectPath: entry.path, sectionId: page.id, name }));
    if (!made) return;
    await refresh(entry.path, page.id);
    say(`“${made.name}” is shared. Choose another book of the series and add it there.`, "ok");
    bookChoice.focus();
  }

  async function update() {
    const entry = chosenBook(), page = chosenPage();
    if (!page?.sharedBlockId) return say("This page is not shared.", "bad");
    const updated = await step(`Updating the shared page from “${entry.title}”…`, () =>
      invoke("shared_block_push", { projectPath: entry.path, sectionId: page.id }));
    if (!updated) return;
    await refresh(entry.path, page.id);
    say(`“${updated.name}” now holds the text of “${entry.title}”. Bring every book up to date to carry it into the others.`, "ok");
    syncAll.focus();
  }

  async function stopSharing() {
    const entry = chosenBook(), page = chosenPage();
    if (!page?.sharedBlockId) return say("This page is not shared.", "bad");
    const name = blockOf(page)?.name;
    const sure = await askYesNo({ title: "Stop sharing a page", kind: "warning", okLabel: "Stop sharing", cancelLabel: "Keep sharing",
      message: `Stop sharing “${sectionTitle(page)}” in “${entry.title}”? The page keeps its text, and is no longer brought up to date${name ? ` from “${name}”` : ""}.` });
    if (!sure) return say("Nothing was changed.");
    const done = await step("Stopping the sharing…", () =>
      invoke("shared_block_detach", { projectPath: entry.path, sectionId: page.id }));
    if (done === undefined) return;
    await refresh(entry.path, page.id);
    say(`“${sectionTitle(page)}” in “${entry.title}” is a page of its own again (a snapshot of the book was kept first).`, "ok");
    pageChoice.focus();
  }

  // The shared page becomes a page at the end of the book, filled from the shared page at once.
  async function addTo(block, target) {
    const book = await step(`Reading “${target.title}”…`, () => invoke("load_book_for_boxset", { projectPath: target.path }));
    if (!book) return;
    if (backMatterPages(book.sections).some((p) => p.sharedBlockId === block.id)) {
      await refresh(target.path);
      return say(`“${target.title}” already has “${block.name}”.`, "bad");
    }
    const model = opened.map((entry) => linkedIn(entry, block)).find(Boolean);
    const page = linkedPage(block, model);
    book.sections = [...(book.sections ?? []), page];
    const saved = await step(`Adding “${block.name}” to “${target.title}”…`, () =>
      invoke("save_book", { path: target.path, book }));
    if (saved === undefined) return;
    const filled = await step(`Filling “${block.name}” in “${target.title}”…`, () =>
      invoke("shared_blocks_sync", { projectPath: target.path }));
    await refresh(target.path, page.id);
    if (filled === undefined) return say(`“${block.name}” was added to “${target.title}” but its text could not be filled in yet: bring every book up to date to try again.`, "bad");
    say(`“${block.name}” is now a page of “${target.title}”, with the shared text.`, "ok");
    syncAll.focus();
  }

  async function bringUpToDate() {
    const wanted = await books();
    if (!wanted.length) return say("Add a book to the series first.", "bad");
    const outcomes = [];
    for (const { path, title } of wanted) {
      say(`Bringing “${title}” up to date…`);
      try {
        const rows = await invoke("shared_blocks_sync", { projectPath: path });
        outcomes.push({ title, linked: rows.length, updated: rows.filter((r) => r.updated).length });
      } catch (error) {
        outcomes.push({ title, error: String(error) });
      }
    }
    await refresh();
    const updated = outcomes.reduce((n, o) => n + (o.updated ?? 0), 0);
    document.body.dataset.sharedSynced = `${updated}/${wanted.length}`;
    say(syncWords(outcomes), outcomes.some((o) => o.error) ? "bad" : "ok");
  }

  async function remove(block) {
    const sure = await askYesNo({ title: "Delete a shared page", kind: "warning", okLabel: "Delete", cancelLabel: "Keep it",
      message: `Delete the shared page “${block.name}”? The books keep their copies of it, but they are no longer brought up to date from it.` });
    if (!sure) return say("Nothing was changed.");
    const done = await step(`Deleting “${block.name}”…`, () => invoke("shared_block_delete", { id: block.id }));
    if (done === undefined) return;
    await refresh();
    say(`The shared page “${block.name}” is deleted; the books keep their copies.`, "ok");
    bookChoice.focus();
  }

  bookChoice.addEventListener("change", () => { drawPages(); drawBlocks(); });
  pageChoice.addEventListener("change", () => drawPages(pageChoice.value));
  const row = (...children) => el("div", { class: "series-row" }, ...children);
  const element = el("section", { class: "shared-pages", id: "shared-pages", "aria-label": "Shared pages" },
    el("h4", {}, "Shared pages"),
    el("p", { class: "hint" }, "A page kept once for the whole series, such as your author bio: share it from one book, add it to the others, and bring them all up to date when it changes."),
    row(el("label", {}, "Book ", bookChoice)),
    row(el("label", {}, "Page ", pageChoice)), pageHint,
    el("div", { class: "shared-actions" }, promote, push, detach),
    list, syncAll);
  return { element, refresh };
}
