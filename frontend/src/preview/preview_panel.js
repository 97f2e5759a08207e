// Print preview: the book as it will print, typeset from the text as it stands in the editor and
// shown spread by spread beside it. A pause in typing typesets the book again; a newer edit calls
// off a typesetting still running. The spread follows the open chapter (the spread where it
// starts, and the pages it covers) until the author turns the pages; Home comes back to it.
import { el } from "../room/form.js";
import { hasDesign } from "../design/design_model.js";
import { kSuperseded, pageAsker, parsed, refusalWords, Spread, spreadRecords, spreadWords } from "./spread.js";

export const title = "Preview";
export const docked = true;  // beside the text, open while the author types
export const key = "KeyP";   // Ctrl+Alt+P

const kPauseMs = 700;
const kRequest = "print-preview";

// The ids of a chapter's blocks, which the typesetting records the pages of.
const blockIds = (section) => (section?.nodes ?? []).map((node) => node.id).filter(Boolean);

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  // Written only when it differs: the status is said again on every key, and a new text costs
  // the window a new layout and paint of the panel, pages and all.
  const say = (text, kind = "info") => {
    if (line.textContent !== text) line.textContent = text;
    if (line.className !== `status ${kind}`) line.className = `status ${kind}`;
  };
  const spread = new Spread("Typeset pages. Page Up and Page Down turn the spread, Home goes to the open chapter, plus and minus zoom, Escape closes.");
  const where = el("p", { class: "spread-label", "aria-live": "polite" });
  const span = el("p", { class: "spread-span" });
  const choose = el("button", { type: "button", hidden: true, onclick: () => context.openPanel?.("Design") }, "Choose a design…");
  const zoomOut = el("button", { type: "button", title: "Smaller (−)", "aria-label": "Zoom out", onclick: () => zoom(-1) }, "−");
  const zoomIn = el("button", { type: "button", title: "Larger (+)", "aria-label": "Zoom in", onclick: () => zoom(1) }, "+");
  // The pages come first among the panel's controls: F6 reaches them.
  container.append(el("h2", {}, "Print preview"), line, spread.node,
    el("div", { class: "spread-tools" }, where, zoomOut, zoomIn), span, choose,
    el("p", { class: "hint" }, "Page Up / Page Down turn the pages · Home: the open chapter · + / − zoom · Escape closes · Ctrl+Alt+P"));

  // Each state of the text the pages are typeset from has a name of its own; the back end keeps
  // the last typesetting by that name, so turning pages typesets nothing.
  const opened = Date.now().toString(36);
  const ask = pageAsker(invoke, projectPath, kRequest);
  let edits = 0;
  let count = 0;
  let page = 1;            // a page of the spread shown
  let following = true;    // the spread shows where the open section starts
  let section = null;
  let drawing = 0;
  let busy = false;
  let drawn = 0;
  let timer = null;
  const revision = () => `${opened}-${edits}`;

  function zoom(step) {
    where.dataset.zoom = String(spread.setZoom(step));
    document.body.dataset.previewZoom = where.dataset.zoom;
  }

  // The pages the open chapter covers, in the same typesetting (kept by its revision).
  async function chapterSpan(book, mine) {
    if (section?.kind !== "chapter") { span.textContent = ""; return; }
    const pages = parsed(await invoke("writing_chapter_pages", { projectPath, book, revision: revision(),
      sectionId: section.id, nodeIds: blockIds(section), requestId: kRequest }).catch(() => []));
    if (mine !== drawing || !Array.isArray(pages) || pages.length === 0) return;
    const first = pages[0].page, last = pages[pages.length - 1].page;
    span.textContent = first === last ? `This chapter is on page ${first}.` : `This chapter runs from page ${first} to page ${last}.`;
  }

  async function draw() {
    const mine = ++drawing;
    const book = context.book;  // with the editor's latest text
    if (!hasDesign(book)) {
      spread.show([]);
      where.textContent = "";
      span.textContent = "";
      choose.hidden = false;
      say("This book has no design yet: choose one to see its pages.", "info");
      document.body.dataset.preview = "refused";
      return;
    }
    choose.hidden = true;
    busy = true;
    say(count ? "Typesetting the changes…" : "Typesetting the book…");
    document.body.dataset.preview = "working";
    try {
      const first = await ask(book, revision(), page, following && section ? blockIds(section)[0] : undefined);
      if (mine !== drawing) return;
      count = first.count;
      page = first.page;
      const records = await spreadRecords(ask, book, revision(), first, () => mine === drawing);
      if (!records) return;
      spread.show(records);
      where.textContent = spreadWords(records, count);
      say("", "info");
      drawn++;
      const shown = records.filter(Boolean).map((r) => r.page);
      Object.assign(document.body.dataset, { preview: "shown", previewPages: shown.join("-"), previewDrawn: String(drawn) });
      await chapterSpan(book, mine);
    } catch (error) {
      if (mine !== drawing) return;
      if (String(error?.message ?? error) === kSuperseded) return;  // a newer edit is on its way
      say(refusalWords(error), "bad");
      document.body.dataset.preview = "refused";
    } finally {
      if (mine === drawing) busy = false;
    }
  }

  function later() {
    clearTimeout(timer);
    timer = setTimeout(draw, kPauseMs);
  }

  // After each edit, each change of design and each section shown.
  context.onChange((now) => {
    if (now !== section) {
      section = now;
      following = true;
    } else {
      edits++;
    }
    if (busy) {
      drawing++;  // what is running now is not shown
      busy = false;
      invoke("cancel_writing_page", { requestId: kRequest }).catch(() => {});
    }
    say("Waiting for a pause in typing…");
    later();
  });

  function turn(to) {
    if (!count) return;
    following = false;
    page = Math.min(Math.max(to, 1), count);
    clearTimeout(timer);
    draw();
  }

  spread.node.addEventListener("keydown", (e) => {
    const left = page % 2 === 0 ? page : page - 1;
    const moves = { PageDown: left + 2, ArrowRight: left + 2, PageUp: left - 1, ArrowLeft: left - 1, End: count };
    if (e.key in moves) turn(moves[e.key]);
    else if (e.key === "Home") { following = true; clearTimeout(timer); draw(); }
    else if (e.key === "+" || e.key === "=") zoom(1);
    else if (e.key === "-") zoom(-1);
    else if (e.key === "Escape") { clearTimeout(timer); drawing++; document.body.dataset.preview = "closed"; context.close(); }
    else return;
    e.preventDefault();
    e.stopPropagation();
  });

  section = context.currentSection();
  await draw();
}
