// The book's portable manuscript folder: a Markdown or RTF copy of every draft kept in a folder
// the author chooses (`portable_configure`), brought up to date after every save; its status
// (`portable_status`, and the "portable-manuscript-status" event after each save); files edited
// outside Sorvel, each reviewed beside the chapter as the book holds it (`portable_review`) and
// taken into the book (made in the text as one edit, which one undo takes back out; saved, then
// `portable_accept`). A file changed outside is never written over: it waits here for review.
import { el, statusLine } from "../../ui/panel-kit.js";
import { fileName } from "../../ui/refusal-words.js";

// A file of the folder as the author knows it: the folders and files there carry a short code
// that keeps two of one name apart ("001 - Arrival - 3fa2b1c4.md"), which says nothing to them.
const shownPath = (path) => String(path ?? "").replace(/ - [0-9a-f]{8}(?=\/|\.[^./]+$|$)/g, "");

export const title = "Manuscript folder";
export const menu = "Book";
export const key = "KeyO";  // Ctrl+Alt+O (Ctrl+F, with or without Alt, is find)

const sorvel = window.__SORVEL__;
const kFormats = [["markdown", "Markdown (.md)"], ["rtf", "Rich Text (.rtf)"]];

function sectionById(sections, id) {
  for (const section of sections) {
    if (section.id === id) return section;
    const inner = section.kind === "Volume" ? sectionById(section.sections || [], id) : null;
    if (inner) return inner;
  }
  return null;
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const format = el("select", { id: "portable-format", "aria-label": "Format of the copies" },
    ...kFormats.map(([value, label]) => el("option", { value }, label)));
  const folder = el("input", { id: "portable-folder", "aria-label": "Folder for the copies", autocomplete: "off",
    placeholder: "A folder outside the book, for example one you sync" });
  const choose = el("button", { type: "button" }, "Choose a folder…");
  const connect = el("button", { type: "button", id: "portable-connect" }, "Keep copies there");
  const disconnect = el("button", { type: "button", id: "portable-disconnect" }, "Stop keeping copies");
  const reveal = el("button", { type: "button" }, "Show in folder");
  const where = el("p", { id: "portable-where" });
  const conflicts = el("ul", { class: "proof-list", "aria-label": "Files changed outside Sorvel" });
  const review = el("section", { class: "portable-review", "aria-label": "Review of an outside edit" });

  let shown = "";
  function draw(status) {
    const connected = Boolean(status.folder);
    document.body.dataset.portable = connected ? "connected" : "disconnected";
    document.body.dataset.portableConflicts = String(status.conflicts.length);
    if (status.message) say(status.message, "bad");
    where.textContent = connected ? `Copies of every draft are kept in the folder “${fileName(shownPath(status.folder))}” as ${status.format === "rtf" ? "RTF" : "Markdown"}.`
      : "No copies are kept yet.";
    if (connected) {
      folder.value = status.folder.replace(/\/[^/]*$/, "");
      format.value = status.format;
    }
    disconnect.hidden = reveal.hidden = !connected;
    // The same files as shown already: the list (and the keyboard's place in it) stays.
    const listed = JSON.stringify(status.conflicts);
    if (listed === shown) return;
    shown = listed;
    conflicts.replaceChildren(...status.conflicts.map((c) => {
      const open = el("button", { type: "button", class: "portable-review-open" }, "Review");
      open.addEventListener("click", () => showReview(c));
      return el("li", {}, el("span", {}, `Changed outside Sorvel: ${shownPath(c.path)}`), open);
    }));
  }

  async function showReview(conflict) {
    const found = await step("Reading the edited file…", () => invoke("portable_review", { projectPath, key: conflict.key }));
    if (!found) return;
    const take = el("button", { type: "button", id: "portable-accept" }, "Take this version into the book");
    take.addEventListener("click", () => accept(conflict, found));
    // A title or subtitle line changed in the copy is the chapter's, said apart from its text.
    const heads = [];
    if (typeof found.title === "string") heads.push(el("p", { class: "portable-heads" }, `The chapter’s title becomes “${found.title}”.`));
    if (typeof found.subtitle === "string") heads.push(el("p", { class: "portable-heads" }, `Its subtitle becomes “${found.subtitle}”.`));
    review.replaceChildren(el("h3", {}, shownPath(conflict.path)), ...heads,
      el("div", { class: "portable-compare" },
        el("div", {}, el("h4", {}, "In the book"), el("pre", {}, found.current)),
        el("div", {}, el("h4", {}, "In the folder"), el("pre", {}, found.outside))),
      found.active ? take : el("p", {}, "This chapter belongs to another draft: open that draft, then review it again."));
    document.body.dataset.portableReview = conflict.key;
    if (found.active) take.focus();
  }

  async function accept(conflict, found) {
    if (!(await context.save())) return say("The book could not be saved, so nothing was taken in.", "bad");
    const [, sectionId] = JSON.parse(conflict.key);
    // Made in the room's text, the version is one edit that one undo takes back out, with the
    // chapter's new title or subtitle; a chapter the room cannot change there is saved directly and
    // read anew.
    const retitled = typeof found.title === "string" || typeof found.subtitle === "string";
    const heads = retitled ? { title: found.title, subtitle: found.subtitle } : null;
    const inText = Boolean(context.takeChapterVersion?.(sectionId, found.nodes, heads));
    if (inText) {
      if (!(await context.save())) return say("The book could not be saved, so the edit was not recorded.", "bad");
    }
    const record = () => step("Recording the edit…", () => invoke("portable_accept", { projectPath, key: conflict.key, expected: found.digest }));
    let status;
    if (inText) status = await record();
    else {
      const book = JSON.parse(JSON.stringify(context.book));
      const section = sectionById(book.sections, sectionId);
      if (!section) return say("This chapter has moved.", "bad");
      section.nodes = found.nodes;
      if (typeof found.title === "string") section.title = found.title;
      if (typeof found.subtitle === "string") section.subtitle = found.subtitle;
      // From the save on, nothing the room still shows is saved over the chapter it takes in; the
      // room shows the book anew even when the edit could not then be recorded, and says why (this
      // panel closes with the old room).
      const taken = await context.readAnew(async () => {
        const saved = await step("Taking the edit into the book…", () => invoke("save_book", { path: projectPath, book }));
        if (saved === undefined) return undefined;
        const recorded = await record();
        return { status: recorded, refusal: recorded ? "" : line.textContent };
      });
      status = taken?.status;
      if (taken && !status) {
        return context.status(`The edit of “${shownPath(conflict.path)}” is saved in the book, but it could not be recorded as taken in: `
          + taken.refusal, "bad");
      }
    }
    if (!status) return;
    review.replaceChildren();
    draw(status);
    // Said once the room shows the book with the version in it.
    context.status(`The edit of “${shownPath(conflict.path)}” is now in the book.`);
    document.body.dataset.portableAccepted = conflict.key;
    if (inText) context.backToText();
  }

  choose.addEventListener("click", async () => {
    const picked = await invoke("plugin:dialog|open", { options: { title: "Choose the manuscript folder", directory: true } }).catch(() => null);
    if (typeof picked === "string") folder.value = picked;
  });
  connect.addEventListener("click", async () => {
    if (!(await context.save())) return say("The book could not be saved first.", "bad");
    const status = await step("Writing the copies…", () => invoke("portable_configure", { projectPath, format: format.value, folder: folder.value || null }));
    if (status) { draw(status); say("The copies are up to date.", "ok"); }
  });
  disconnect.addEventListener("click", async () => {
    const status = await step("Stopping…", () => invoke("portable_configure", { projectPath, format: null, folder: null }));
    if (status) { draw(status); say("No more copies are kept; the files already there stay.", "ok"); }
  });
  reveal.addEventListener("click", () => step("Opening the folder…", () => invoke("portable_reveal", { projectPath })));

  const unlisten = await sorvel.listen("portable-manuscript-status", (event) => {
    const [path, status] = event.payload;
    if (path === projectPath && container.isConnected) draw(status);
  });
  new MutationObserver((_, observer) => { if (!container.isConnected) { unlisten?.(); observer.disconnect(); } })
    .observe(document.body, { childList: true, subtree: true });

  container.append(el("h2", {}, title),
    el("p", { class: "hint" }, "Sorvel keeps a readable copy of each chapter of every draft there, and never overwrites a file you edited: it waits below for your review."),
    el("div", { class: "form-row" }, el("label", { for: "portable-format" }, "Format "), format),
    el("div", { class: "form-row" }, el("label", { for: "portable-folder" }, "Folder "), folder, choose),
    el("div", { class: "form-row" }, connect, disconnect, reveal), where, line, conflicts, review);
  const status = await step("Looking at the folder…", () => invoke("portable_status", { projectPath }));
  if (status) draw(status);
  (conflicts.querySelector("button") ?? connect).focus();  // an edit waiting for review comes first
}
