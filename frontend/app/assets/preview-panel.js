// Print preview: the book as it will print, typeset from the text as it stands in the editor and
// shown spread by spread beside it. A pause in typing typesets the book again; a newer edit calls
// off a typesetting still running. The spread follows the open section (the spread where it
// starts) until the author turns the pages; Home comes back to the section.
import { el, statusLine } from "./panel-kit.js";

export const title = "Preview";
export const docked = true;  // beside the text, open while the author types
export const key = "KeyP";   // Ctrl+Alt+P

const kPauseMs = 700;
const kRequest = "print-preview";
const kSuperseded = "Print update superseded";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say } = statusLine();
  const spread = el("div", { class: "spread", tabindex: "0", role: "group",
    "aria-label": "Typeset pages. Page Up and Page Down turn the spread, Home goes to the open section, Escape closes." });
  const where = el("p", { class: "spread-label", "aria-live": "polite" });
  container.append(el("h2", {}, "Print preview"), line, spread, where,
    el("p", { class: "hint" }, "Page Up / Page Down turn the pages · Home: the open section · Escape closes · Ctrl+Alt+P"));

  // Each state of the text the pages are typeset from has a name of its own; the back end keeps
  // the last typesetting by that name, so turning pages typesets nothing.
  const opened = Date.now().toString(36);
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
  const ask = (wanted, nodeId) => invoke("writing_page", { projectPath, book: context.book, revision: revision(),
    page: wanted, nodeId, requestId: kRequest }).then((answer) => (typeof answer === "string" ? JSON.parse(answer) : answer));

  function picture(record) {
    if (!record) return el("div", { class: "no-page" });
    const words = record.text.replace(/\s+/g, " ").trim();
    return el("img", { src: `data:image/png;base64,${record.png}`, width: String(record.width), height: String(record.height),
      alt: `Page ${record.page} of ${record.count}${words ? `: ${words.slice(0, 300)}` : ", blank"}` });
  }

  // The pages facing each other around `page`: an even page on the left, the odd one on the right;
  // the first page stands alone on the right.
  async function draw() {
    const mine = ++drawing;
    busy = true;
    say(count ? "Typesetting the changes…" : "Typesetting the book…");
    document.body.dataset.preview = "working";
    try {
      const first = await ask(page, following && section ? section.id : undefined);
      if (mine !== drawing) return;
      count = first.count;
      page = first.page;
      const left = page % 2 === 0 ? page : page - 1;
      const records = [];
      for (const wanted of [left, left + 1]) {
        if (wanted === first.page) records.push(first);
        else records.push(wanted >= 1 && wanted <= count ? await ask(wanted) : null);
        if (mine !== drawing) return;
      }
      spread.replaceChildren(...records.map(picture));
      const shown = records.filter(Boolean).map((r) => r.page);
      where.textContent = shown.length > 1 ? `Pages ${shown[0]} and ${shown[1]} of ${count}` : `Page ${shown[0]} of ${count}`;
      say("", "info");
      drawn++;
      Object.assign(document.body.dataset, { preview: "shown", previewPages: shown.join("-"), previewDrawn: String(drawn) });
    } catch (error) {
      if (mine !== drawing) return;
      const text = String(error?.message ?? error);
      if (text === kSuperseded) return;  // a newer edit is on its way
      say(`The pages could not be typeset: ${text}`, "bad");
      document.body.dataset.preview = "refused";
    } finally {
      if (mine === drawing) busy = false;
    }
  }

  function later() {
    clearTimeout(timer);
    timer = setTimeout(draw, kPauseMs);
  }

  // After each edit and each section shown.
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

  spread.addEventListener("keydown", (e) => {
    const left = page % 2 === 0 ? page : page - 1;
    const moves = { PageDown: left + 2, ArrowRight: left + 2, PageUp: left - 1, ArrowLeft: left - 1, End: count };
    if (e.key in moves) turn(moves[e.key]);
    else if (e.key === "Home") { following = true; clearTimeout(timer); draw(); }
    else if (e.key === "Escape") { clearTimeout(timer); drawing++; document.body.dataset.preview = "closed"; context.close(); }
    else return;
    e.preventDefault();
    e.stopPropagation();
  });

  section = context.currentSection();
  await draw();
}
