// Typeset pages shown as a printed book opens: an even page on the left (verso), the odd page
// after it on the right (recto), the first page alone on the right. Shared by the preview beside
// the text and the design screen. Pages come from `writing_page`, one page a call, typeset from
// the book as the caller holds it; the back end keeps the typesetting by the revision named.
import { el } from "../room/form.js";

export const kSuperseded = "Print update superseded";
export const zoomSteps = [1, 1.5, 2, 3];

export const parsed = (answer) => (typeof answer === "string" ? JSON.parse(answer) : answer);

// The pages facing each other around `page`: [left, right], 0 where there is no page.
export function facingPages(page, count) {
  const left = page % 2 === 0 ? page : page - 1;
  const right = left + 1;
  return [left >= 1 && left <= count ? left : 0, right >= 1 && right <= count ? right : 0];
}

// The author's words for what the back end said when it could not typeset the pages.
export function refusalWords(error) {
  const text = String(error?.message ?? error);
  if (/No style profiles/i.test(text)) return "This book has no design yet: choose one to see its pages.";
  if (/no sections/i.test(text)) return "The book has no chapters yet: add one to see its pages.";
  return `The pages could not be typeset: ${text}`;
}

// A page, or the empty place facing it (as large as the page beside it, so the spread keeps its
// shape: the first page stands on the right, the last even page on the left).
export function pageImage(record, beside = null) {
  if (!record) {
    const place = el("div", { class: "no-page", "aria-hidden": "true" });
    if (beside) place.style.aspectRatio = `${beside.width} / ${beside.height}`;  // through the style object: the policy admits no style attribute
    return place;
  }
  const words = String(record.text ?? "").replace(/\s+/g, " ").trim();
  const side = record.page % 2 === 0 ? "left-hand" : "right-hand";
  return el("img", { class: "page", src: `data:image/png;base64,${record.png}`, width: String(record.width),
    height: String(record.height), "data-page": String(record.page),
    alt: `Page ${record.page} of ${record.count}, ${side}${words ? `: ${words.slice(0, 300)}` : ", blank"}` });
}

export class Spread {
  constructor(label) {
    this.zoom = 1;
    this.node = el("div", { class: "spread", tabindex: "0", role: "group", "aria-label": label });
  }

  show(records) {
    const beside = records.find(Boolean) ?? null;
    this.node.replaceChildren(...records.map((record) => pageImage(record, beside)));
    this.applyZoom();
  }

  // 1 fits the spread to the pane; larger steps enlarge the pages, which then scroll.
  setZoom(step) {
    const at = Math.max(0, Math.min(zoomSteps.length - 1, zoomSteps.indexOf(this.zoom) + step));
    this.zoom = zoomSteps[at];
    this.applyZoom();
    return this.zoom;
  }

  applyZoom() {
    this.node.style.setProperty("--zoom", String(this.zoom));
    this.node.classList.toggle("zoomed", this.zoom > 1);
  }
}

// Asks for one typeset page; `requestId` names the request so that a newer one can call it off.
export function pageAsker(invoke, projectPath, requestId) {
  return (book, revision, page, nodeId) => invoke("writing_page", { projectPath, book, revision, page, nodeId, requestId })
    .then(parsed);
}

// The records of the spread around `page` (the first record already typeset, when given).
export async function spreadRecords(ask, book, revision, first, stillWanted) {
  const [left, right] = facingPages(first.page, first.count);
  const records = [];
  for (const wanted of [left, right]) {
    if (!wanted) records.push(null);
    else if (wanted === first.page) records.push(first);
    else records.push(await ask(book, revision, wanted));
    if (!stillWanted()) return null;
  }
  return records;
}

export function spreadWords(records, count) {
  const shown = records.filter(Boolean).map((r) => r.page);
  return shown.length > 1 ? `Pages ${shown[0]} and ${shown[1]} of ${count}` : `Page ${shown[0]} of ${count}`;
}
