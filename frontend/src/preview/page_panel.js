// The page as it will print, beside the text: the typeset page that holds the cursor, with a box
// over each block of it. Choosing a box goes to that block in the text; moving the cursor or
// typing brings the page of the cursor back, its block outlined. "Picture of this passage" shows
// the cursor's block cut out of its printed page, as set.
import { el } from "../room/form.js";
import { hasDesign } from "../design/design_model.js";
import { kSuperseded, parsed, refusalWords } from "./spread.js";
import { textOffset } from "../room/editor/block_text.js";

export const title = "Typeset page";
export const docked = true;  // beside the text, open while the author types
export const key = "KeyI";   // Ctrl+Alt+I

const kPauseMs = 600;
const kRequest = "typeset-page";
const kArtRequest = "typeset-passage";

// The section of the book that holds a block, and its place there.
function sectionOf(book, nodeId) {
  const walk = (sections) => {
    for (const section of sections ?? []) {
      if ((section.nodes ?? []).some((node) => node.id === nodeId)) return section;
      const inner = walk(section.sections);
      if (inner) return inner;
    }
    return null;
  };
  return walk(book.sections);
}

// The words a block's box is named by: the start of its text, or what kind of block it is.
function blockWords(book, nodeId) {
  const section = sectionOf(book, nodeId);
  const node = section?.nodes?.find((n) => n.id === nodeId);
  const text = (node?.runs ?? node?.items?.flatMap((item) => item.runs ?? []) ?? []).map((r) => r.text ?? "").join("");
  const words = text.replace(/\s+/g, " ").trim();
  if (words) return words.length > 60 ? `${words.slice(0, 60)}…` : words;
  return nodeId.startsWith("@") ? "the page's heading or folio" : "a block without text";
}

export async function mount(container, context) {
  const { invoke, projectPath, room } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  // Written only when it differs: the status is said again on every key, and a new text costs
  // the window a new layout and paint of the panel, page picture and all.
  const say = (text, kind = "info") => {
    if (line.textContent !== text) line.textContent = text;
    if (line.className !== `status ${kind}`) line.className = `status ${kind}`;
  };
  const where = el("p", { class: "spread-label", "aria-live": "polite" });
  const sheet = el("div", { class: "typeset-page", role: "group",
    "aria-label": "The typeset page. Tab reaches each block's box; Enter goes to that block in the text." });
  const pictureButton = el("button", { type: "button", onclick: () => passagePicture() }, "Picture of this passage");
  const passage = el("figure", { class: "passage-art", hidden: true });
  container.append(el("h2", {}, "The page as it will print"), line, where, sheet,
    el("div", { class: "spread-tools" }, pictureButton), passage,
    el("p", { class: "hint" }, "Choose a block on the page to go to it in the text · the page follows the cursor · Escape closes · Ctrl+Alt+I"));

  const opened = Date.now().toString(36);
  let edits = 0;
  let drawing = 0;
  let busy = false;
  let timer = null;
  let shown = null;  // the last page answered
  let askedFor = null;  // the caret that page was asked for
  const revision = () => `page-${opened}-${edits}`;

  // The cursor's block and its offset in the block's text.
  function caret() {
    const view = room.view;
    const section = context.currentSection();
    if (!view || !section) return null;
    const { $from } = view.state.selection;
    const node = $from.depth >= 1 ? $from.node(1) : view.state.selection.node;
    // By its place among the blocks the section was just given: both halves of a paragraph split
    // by Return carry the first half's identity in the editor, and only the book tells them apart.
    const before = room.states?.get(section)?.before?.length || 0;
    const id = section.nodes?.[$from.index(0) + before]?.id ?? node?.attrs?.src?.id ?? node?.attrs?.block?.id;
    // The page is found by the place in the paragraph's text, where a note's call counts its digits.
    const offset = $from.parent.isTextblock ? textOffset($from.parent, $from.parentOffset) : 0;
    return id ? { nodeId: id, offset, section } : null;
  }

  // Whether the page shown is the caret's: its block has a box there and, for a paragraph that
  // runs over more than one page, the caret's place lies within the part of its text set there.
  function showsCaret(page, at) {
    if (!page.items.some((item) => item.id === at.nodeId)) return false;
    let first = Infinity, last = -Infinity;
    for (const glyph of page.glyphs ?? []) {
      if (glyph.nodeId !== at.nodeId) continue;
      first = Math.min(first, glyph.offset);
      last = Math.max(last, glyph.end);
    }
    return first === Infinity || (at.offset >= first && at.offset < last);
  }

  function showPage(record, at) {
    const img = el("img", { class: "page", src: `data:image/png;base64,${record.png}`, width: String(record.width),
      height: String(record.height), alt: `Page ${record.page} of ${record.count} as it will print` });
    const boxes = record.items.map((item) => {
      const box = el("button", { type: "button", class: "ink-box", "data-node": item.id,
        "aria-label": `Go to ${blockWords(context.book, item.id)}`, title: blockWords(context.book, item.id),
        onclick: () => goTo(item.id) });
      // Through the style object: the policy admits no style attribute.
      Object.assign(box.style, { left: `${item.x * 100}%`, top: `${item.y * 100}%`,
        width: `${item.width * 100}%`, height: `${item.height * 100}%` });
      if (at && item.id === at.nodeId) box.classList.add("at-cursor");
      return box;
    });
    sheet.replaceChildren(img, ...boxes);
    where.textContent = `Page ${record.page} of ${record.count}`;
    shown = record;
    document.body.dataset.typesetPage = String(record.page);
    document.body.dataset.typesetBoxes = String(record.items.length);
  }

  function goTo(nodeId) {
    const section = sectionOf(context.book, nodeId);
    if (!section || !room.goToText(section.id, nodeId, 0, 0, 0)) {
      say("That block is not in the text shown; it is part of the page's own furniture.", "info");
      return;
    }
    say("");
    document.body.dataset.typesetWent = nodeId;
  }

  async function draw() {
    const mine = ++drawing;
    const book = context.book;  // with the editor's latest text
    if (!hasDesign(book)) {
      sheet.replaceChildren();
      say("This book has no design yet: choose one to see its pages.", "info");
      document.body.dataset.typeset = "refused";
      return;
    }
    const at = caret();
    busy = true;
    say(shown ? "Typesetting the changes…" : "Typesetting the book…");
    document.body.dataset.typeset = "working";
    try {
      const record = parsed(await invoke("writing_page", { projectPath, book, revision: revision(),
        page: shown?.page ?? 1, nodeId: at?.nodeId ?? null, offset: at?.offset ?? null, requestId: kRequest }));
      if (mine !== drawing) return;
      showPage(record, at);
      askedFor = at;
      say("");
      document.body.dataset.typeset = "shown";
      document.body.dataset.typesetDrawn = String(Number(document.body.dataset.typesetDrawn || 0) + 1);
    } catch (error) {
      if (mine !== drawing) return;
      if (String(error?.message ?? error) === kSuperseded) return;  // a newer edit is on its way
      say(refusalWords(error), "bad");
      document.body.dataset.typeset = "refused";
    } finally {
      if (mine === drawing) busy = false;
    }
  }

  // The cursor's block cut out of its printed page: the chapter's pages are typeset (from the same
  // text) and the passage taken from them.
  async function passagePicture() {
    const at = caret();
    if (!at || !shown) { say("Put the cursor in a passage of a chapter first.", "info"); return; }
    const book = context.book;
    say("Cutting the passage out of its page…");
    try {
      const nodeIds = (at.section.nodes ?? []).map((n) => n.id).filter(Boolean);
      const pages = parsed(await invoke("writing_chapter_pages", { projectPath, book, revision: revision(),
        sectionId: at.section.id, nodeIds, requestId: kArtRequest }));
      const page = pages.find((p) => p.items.some((item) => item.id === at.nodeId))?.page ?? shown.page;
      const art = parsed(await invoke("writing_passage_art", { projectPath, revision: revision(), page,
        ids: [at.nodeId], requestId: kArtRequest }));
      if (!art.length) { say("That passage puts no ink on its page.", "info"); passage.hidden = true; return; }
      const [picture] = art;
      const mm = (pt) => Math.round(pt * 25.4 / 72);
      passage.replaceChildren(
        el("img", { src: `data:image/png;base64,${picture.png}`, alt: `The passage as set: ${blockWords(book, picture.id)}` }),
        el("figcaption", {}, `As set on page ${page}: ${mm(picture.widthPt)} × ${mm(picture.heightPt)} mm, ${mm(picture.leftPt)} mm from the left edge and ${mm(picture.topPt)} mm from the top.`));
      passage.hidden = false;
      say("");
      document.body.dataset.passageArt = picture.id;
    } catch (error) {
      if (String(error?.message ?? error) === kSuperseded) return;
      say(refusalWords(error), "bad");
    }
  }

  function later() {
    clearTimeout(timer);
    timer = setTimeout(draw, kPauseMs);
  }

  // After each edit and each section shown; a cursor moved without typing is followed too.
  let section = context.currentSection();
  context.onChange((now) => {
    if (now === section) edits++;  // another section shown keeps the same text
    section = now;
    if (busy) {
      drawing++;  // what is running now is not shown
      busy = false;
      invoke("cancel_writing_page", { requestId: kRequest }).catch(() => {});
    }
    if (!passage.hidden) passage.hidden = true;
    say("Waiting for a pause in typing…");
    later();
  });
  const followCursor = () => {
    const at = caret();
    if (!shown || !at) return;
    for (const box of sheet.querySelectorAll(".ink-box")) box.classList.toggle("at-cursor", box.dataset.node === at.nodeId);
    // Asked again only for a caret that moved: the caret at a page's edge gets its page once.
    const asked = askedFor && askedFor.nodeId === at.nodeId && askedFor.offset === at.offset;
    if (!asked && !showsCaret(shown, at)) later();
  };
  room.view?.dom?.addEventListener("keyup", followCursor);
  room.view?.dom?.addEventListener("mouseup", followCursor);

  container.addEventListener("keydown", (e) => {
    if (e.key !== "Escape") return;
    clearTimeout(timer);
    drawing++;
    document.body.dataset.typeset = "closed";
    e.preventDefault();
    context.close();
  });

  await draw();
}
