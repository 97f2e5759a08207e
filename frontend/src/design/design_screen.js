// The design screen: the built-in designs shown as pages typeset from the author's own first
// chapter, one chosen in one step, then the adjustments authors make most (trim and margins,
// body type, chapter openings, scene breaks, running heads and folios, a flip-book in the margin) with the book's opening
// spread typeset again after each change. Every change is the book's own: the room saves it with
// the book a moment later, like an edit to the text.
import { el } from "../room/form.js";
import { builtInDesigns } from "./designs.js";
import { activeProfile, adjust, adjustments, applyDesign, bodyFonts, chapterNumbers, curatedFontId, firstChapter, flipbooks, flipbookSides, folioPlaces, noteNumberings,
  hasDesign, headingFonts, headWords, openings, ornaments, specimenSections, thumbnailBook, trimSizes } from "./design_model.js";
import { kSuperseded, pageAsker, refusalWords, Spread, spreadRecords, spreadWords } from "../preview/spread.js";

export const title = "Design";
export const key = "KeyD";  // Ctrl+Alt+D
export const menu = "Design";

// Long enough to gather the changes of a list passed through with the arrows, short enough not to
// hold up the one change an author makes: a newer change calls the typesetting off anyway.
const kPauseMs = 100;
const kRequest = "design-preview";
const kThumbRequest = "design-thumbnail";

function select(name, label, options) {
  return el("label", {}, `${label} `,
    el("select", { name, id: `design-${name}`, "aria-label": label }, ...options.map(([value, text]) => el("option", { value }, text))));
}

function number(name, label, step, min, max) {
  return el("label", {}, `${label} `, el("input", { name, id: `design-${name}`, type: "number", step, min, max, "aria-label": label }));
}

const yesNo = [["true", "Yes"], ["false", "No"]];

function adjustForm() {
  return el("form", { class: "design-adjust", "aria-label": "Adjust the design" },
    el("fieldset", {}, el("legend", {}, "Page"),
      select("trim", "Trim size", [["", "The book's own size"], ...trimSizes.map(([k, , , text]) => [k, text])]),
      el("div", { class: "design-margins" },
        number("marginTop", "Top margin (in)", "0.0625", "0", "3"), number("marginBottom", "Bottom margin (in)", "0.0625", "0", "3"),
        number("marginInside", "Inside margin (in)", "0.0625", "0", "3"), number("marginOutside", "Outside margin (in)", "0.0625", "0", "3"))),
    el("fieldset", {}, el("legend", {}, "Text"),
      select("bodyFont", "Body font", bodyFonts.map((f) => [f, f])),
      number("bodySize", "Size (pt)", "0.5", "6", "24"), number("lineHeight", "Line height", "0.05", "1", "2.5"),
      select("headingFont", "Heading font", headingFonts.map((f) => [f, f]))),
    el("fieldset", {}, el("legend", {}, "Chapter openings"),
      select("chapterNumber", "Chapter number", chapterNumbers),
      number("sinkLines", "Lines of space above", "1", "0", "20"),
      select("opening", "First paragraph", openings)),
    el("fieldset", {}, el("legend", {}, "Scene breaks"),
      select("ornament", "Ornament", ornaments),
      el("label", {}, "Text ", el("input", { name: "sceneBreakText", id: "design-sceneBreakText", "aria-label": "Scene-break text", size: "8" }))),
    el("fieldset", {}, el("legend", {}, "Notes"),
      select("noteNumbering", "Footnote numbers", noteNumberings)),
    el("fieldset", {}, el("legend", {}, "Running heads and page numbers"),
      select("runningHeads", "Running heads", yesNo),
      select("headLeft", "Left-hand pages", headWords), select("headRight", "Right-hand pages", headWords),
      select("folios", "Page numbers", yesNo), select("folioPlace", "Placed at", folioPlaces)),
    el("fieldset", {}, el("legend", {}, "Flip-book in the margin"),
      select("flipbook", "Animation", flipbooks), select("flipbookSide", "Shown on", flipbookSides)));
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  container.closest("dialog")?.classList.add("wide");
  const book = context.book;
  const designs = builtInDesigns();
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const intro = el("p", { class: "design-intro" });
  const list = el("ul", { class: "design-list", "aria-label": "Built-in designs" });
  const form = adjustForm();
  const spread = new Spread("The book's opening pages in this design. Plus and minus zoom.");
  const where = el("p", { class: "spread-label", "aria-live": "polite" });
  const zoomOut = el("button", { type: "button", title: "Smaller (−)", "aria-label": "Zoom out" }, "−");
  const zoomIn = el("button", { type: "button", title: "Larger (+)", "aria-label": "Zoom in" }, "+");
  container.append(el("div", { class: "design-screen" },
    el("section", { class: "design-side" }, el("h2", {}, "Design"), intro, list, line, form),
    el("section", { class: "design-pages", "aria-label": "Pages" },
      el("div", { class: "spread-tools" }, where, zoomOut, zoomIn), spread.node)));

  const buttons = new Map();
  function showChosen() {
    const profile = activeProfile(book);
    const chosen = profile?.builtInKey;
    for (const [k, button] of buttons) button.setAttribute("aria-pressed", String(k === chosen));
    intro.textContent = profile
      ? `This book is set in “${profile.name}”${profile.isCustom ? ", adjusted" : ""}. Choose another design below, or adjust this one.`
      : "This book has no design yet. Choose one to begin; you can adjust everything afterwards.";
    form.hidden = !profile;
    if (!profile) return;
    for (const input of form.querySelectorAll("[name]")) {
      const value = adjustments[input.name].get(book) ?? "";
      // A value of the book's own that the list lacks (a font it was given elsewhere) is shown as it is.
      if (input.tagName === "SELECT" && value && ![...input.options].some((o) => o.value === value))
        input.append(el("option", { value }, value));
      input.value = value;
    }
  }

  // ---- the pages ----
  const ask = pageAsker(invoke, projectPath, kRequest);
  const opened = Date.now().toString(36);
  let edits = 0, drawing = 0, drawn = 0, timer = null;
  // The book as the pages show it: the editor's text, or a sample passage when there is none.
  function shownBook() {
    context.currentSection?.();  // the editor's latest text into the book
    const chapter = firstChapter(book);
    if (chapter?.nodes?.length) return { pagesOf: book, chapter };
    const copy = structuredClone({ ...book, sections: specimenSections() });
    return { pagesOf: copy, chapter: copy.sections[0], sample: true };
  }
  async function draw() {
    const mine = ++drawing;
    if (!hasDesign(book)) {
      spread.show([]);
      where.textContent = "Choose a design to see the book's pages.";
      return;
    }
    const { pagesOf, chapter, sample } = shownBook();
    const revision = `design-${opened}-${edits}`;
    say("Typesetting the pages…");
    document.body.dataset.designPreview = "working";
    try {
      // The chapter's page: where its first block is set.
      const first = await ask(pagesOf, revision, 1, chapter?.nodes?.find((node) => node.id)?.id);
      if (mine !== drawing) return;
      const records = await spreadRecords(ask, pagesOf, revision, first, () => mine === drawing);
      if (!records) return;
      spread.show(records);
      where.textContent = `${spreadWords(records, first.count)}${sample ? " (a sample passage: the book has no text yet)" : ""}`;
      say("");
      drawn++;
      // For the window's tests: the spread's pages, left and right (0 for none), and the chapter's.
      Object.assign(document.body.dataset, { designPreview: "shown", designDrawn: String(drawn),
        designSpread: records.map((record) => record?.page ?? 0).join(" "), designChapterPage: String(first.page) });
    } catch (error) {
      if (mine !== drawing || String(error?.message ?? error) === kSuperseded) return;
      say(refusalWords(error), "bad");
      document.body.dataset.designPreview = "refused";
    }
  }
  function later() {
    edits++;
    drawing++;
    invoke("cancel_writing_page", { requestId: kRequest }).catch(() => {});
    clearTimeout(timer);
    timer = setTimeout(draw, kPauseMs);
  }

  // ---- choosing ----
  function choose(design) {
    // A room whose book takes no edits turns the choice down and says why: nothing is said chosen
    // that "← Shelf" would drop.
    if (context.room?.refusesEdit?.()) return showChosen();
    applyDesign(book, design.profile);
    context.changed?.();
    context.designChanged?.();
    showChosen();
    document.body.dataset.design = design.key;
    say(`“${design.name}” is now the book's design.`, "ok");
    later();
  }
  for (const design of designs) {
    const picture = el("div", { class: "design-thumb", "aria-hidden": "true" });
    const button = el("button", { type: "button", class: "design-choice", id: `design-${design.key}`,
      "aria-label": `${design.name}: ${design.summary}`, onclick: () => choose(design) },
    picture, el("strong", {}, design.name), el("span", { class: "design-summary" }, design.summary));
    buttons.set(design.key, button);
    list.append(el("li", {}, button));
  }

  // A list passed through with the arrows sends a change at each step, and a face may take a while
  // to be added to the book: only the latest choice of a control is applied, whatever finishes last.
  const latest = new Map();
  form.addEventListener("change", async (event) => {
    const name = event.target.name, value = event.target.value;
    if (!adjustments[name]) return;
    if (context.room?.refusesEdit?.()) return showChosen();  // the form shows the design as it is kept
    const ticket = (latest.get(name) || 0) + 1;
    latest.set(name, ticket);
    const curated = (name === "bodyFont" || name === "headingFont") && curatedFontId(value);
    if (curated) {
      say(`Adding ${value} to the book's fonts…`);
      const added = await invoke("font_import_bundled", { projectPath, curatedId: curated })
        .then(() => true, (error) => { say(`${value} could not be added to the book: ${error}`, "bad"); return false; });
      if (latest.get(name) !== ticket) return;
      if (!added) { showChosen(); return; }
      say("");
    }
    if (adjust(book, name, value)) {
      context.changed?.();
      context.designChanged?.();
      later();
    }
    showChosen();
  });
  form.addEventListener("submit", (event) => event.preventDefault());
  const zoom = (step) => { where.dataset.zoom = String(spread.setZoom(step)); };
  zoomIn.addEventListener("click", () => zoom(1));
  zoomOut.addEventListener("click", () => zoom(-1));
  spread.node.addEventListener("keydown", (e) => {
    if (e.key === "+" || e.key === "=") zoom(1);
    else if (e.key === "-") zoom(-1);
    else return;
    e.preventDefault();
  });

  // Each design's opening page, typeset from the author's first chapter, one after another.
  async function thumbnails() {
    const thumbAsk = pageAsker(invoke, projectPath, kThumbRequest);
    let made = 0;
    for (const design of designs) {
      if (!container.isConnected) return;
      const sample = thumbnailBook(book, design.profile);
      try {
        const record = await thumbAsk(sample, `thumb-${opened}-${design.key}`, 1, sample.sections[0].id);
        const img = el("img", { src: `data:image/png;base64,${record.png}`, alt: "" });
        buttons.get(design.key).querySelector(".design-thumb").replaceChildren(img);
        document.body.dataset.designThumbs = String(++made);
      } catch (error) {
        buttons.get(design.key).querySelector(".design-thumb").textContent = "No picture";
      }
    }
  }

  // Closed: nothing more is typeset for this screen.
  container.closest("dialog")?.addEventListener("close", () => {
    clearTimeout(timer);
    drawing++;
    for (const requestId of [kRequest, kThumbRequest]) invoke("cancel_writing_page", { requestId }).catch(() => {});
  });

  showChosen();
  const current = buttons.get(activeProfile(book)?.builtInKey) ?? [...buttons.values()][0];
  current?.focus();
  await draw();
  // The thumbnails after the pages, which the author came for.
  thumbnails();
}
