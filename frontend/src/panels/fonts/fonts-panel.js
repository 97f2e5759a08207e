// Fonts: whether the book's fonts can show every character it holds (and which face to add when
// they cannot), and faces from the curated list or the web-font catalogue previewed and added to
// the book's "fonts" folder. Every step says what it is doing; a refusal shows the back end's words.
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Fonts";

const slotNames = { body: "Body text", heading: "Headings" };
const stylesNow = new Set();  // families already given an @font-face on this page

// The faces as page fonts under their own names, so a sample can be set in each.
function usePreviews(faces) {
  for (const face of faces) {
    if (stylesNow.has(face.stem)) continue;
    stylesNow.add(face.stem);
    const rule = new FontFace(`preview-${face.stem}`, `url(${face.dataUrl})`);
    document.fonts.add(rule);
    rule.load().catch(() => {});
  }
}

// The family is set through the style object: the page's rules allow no inline style text.
function sample(faces, text) {
  return el("div", { class: "font-samples" }, ...faces.map((face) => {
    const line = el("p", { class: "font-sample" }, el("span", { class: "font-sample-name" }, `${face.stem}: `), text);
    line.style.fontFamily = `"preview-${face.stem}", serif`;
    return line;
  }));
}

const kWeights = { 100: "Thin", 200: "Extra light", 300: "Light", 400: "Regular", 500: "Medium", 600: "Semibold",
  700: "Bold", 800: "Extra bold", 900: "Black" };

// "700italic" as an author reads it: "Bold italic".
export function variantWords(variant) {
  const m = /^(\d{3})?(regular|italic)?$/.exec(String(variant));
  if (!m) return String(variant);
  const weight = kWeights[m[1] ?? 400] ?? m[1];
  if (m[2] === "italic") return weight === "Regular" ? "Italic" : `${weight} italic`;
  return weight;
}

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const book = context.book ?? {};
  const style = (book.styleProfiles ?? []).find((p) => p.id === book.activeStyleProfileId) ?? (book.styleProfiles ?? [])[0];
  const typography = style?.typography ?? {};
  const sampleText = book.metadata?.title || "The quick brown fox jumps over the lazy dog";

  // ---- coverage of the book's own fonts ----
  const report = el("div", { class: "font-coverage" });
  const check = el("button", { type: "button", id: "font-check" }, "Check the book's fonts");
  async function addCurated(id, family) {
    const files = await step(`Adding ${family} to the book…`, () => invoke("font_import_bundled", { projectPath, curatedId: id }));
    if (files) say(`${family} was added to the book's fonts folder (${files.length} files).`, "ok");
  }
  async function checkCoverage() {
    if (!(await context.save())) { say("The book could not be saved, so its text was not checked.", "bad"); return; }
    const slots = [["body", typography.bodyFontFamily], ["heading", typography.headingFontFamily]]
      .filter(([, family]) => family).map(([slot, family]) => ({ slot, family }));
    if (slots.length === 0) { say("The book's style names no fonts.", "info"); return; }
    const rows = await step("Checking every character of the book…", () => invoke("font_glyph_coverage", { projectPath, slots }));
    if (!rows) return;
    report.replaceChildren(...rows.map((row) => {
      const name = `${slotNames[row.slot] ?? row.slot}: ${row.family}`;
      if (!row.missingCount) return el("p", { class: "font-row ok" }, `${name} shows every character.`);
      const missing = row.missingChars.join(" ") + (row.missingCount > row.missingChars.length ? " …" : "");
      const parts = [el("strong", {}, name),
        ` cannot show ${row.missingCount} character${row.missingCount === 1 ? "" : "s"}: `, el("span", { class: "font-missing" }, missing)];
      const fallbacks = row.fallbackFamilies ?? [];
      if (fallbacks.length) parts.push(el("br"), `They are drawn from ${fallbacks.join(", ")} instead.`);
      if (row.suggestion) {
        parts.push(el("br"), `${row.suggestion.family} is the closest face that has them.`);
        if (row.suggestionCuratedId)
          parts.push(" ", el("button", { type: "button", onclick: () => addCurated(row.suggestionCuratedId, row.suggestion.family) },
            `Add ${row.suggestion.family} to the book`));
      }
      return el("p", { class: "font-row bad" }, ...parts);
    }));
    document.body.dataset.fontCoverage = String(Number(document.body.dataset.fontCoverage || 0) + 1);  // for the window's tests
  }
  check.addEventListener("click", checkCoverage);

  // ---- the web-font catalogue ----
  const search = el("input", { id: "font-search", type: "search", "aria-label": "Find a web font by name", placeholder: "Find a font (Lora, Inter…)", autocomplete: "off" });
  const results = el("ul", { class: "font-results" });
  const chosen = el("div", { class: "font-chosen" });
  let catalogue = [];

  function choose(entry) {
    const boxes = entry.variants.map((variant) => {
      const box = el("input", { type: "checkbox", value: variant, checked: variant === "regular" || variant === "700" });
      return el("label", { class: "font-variant" }, box, ` ${variantWords(variant)}`);
    });
    const picked = () => boxes.map((label) => label.firstChild).filter((box) => box.checked).map((box) => box.value);
    const previews = el("div");
    const preview = el("button", { type: "button" }, "Preview");
    const add = el("button", { type: "button" }, "Add to the book");
    preview.addEventListener("click", async () => {
      const faces = await step(`Fetching ${entry.family}…`, () => invoke("google_font_faces", { family: entry.family, variants: picked() }));
      if (!faces) return;
      usePreviews(faces);
      previews.replaceChildren(sample(faces, sampleText));
    });
    add.addEventListener("click", async () => {
      const files = await step(`Adding ${entry.family} to the book…`,
        () => invoke("google_font_download", { projectPath, family: entry.family, variants: picked() }));
      if (files) say(`${entry.family} was added to the book's fonts folder: ${files.join(", ")}.`, "ok");
    });
    chosen.replaceChildren(el("h3", {}, `${entry.family} (${entry.category})`), el("div", { class: "font-variants" }, ...boxes),
      el("div", { class: "font-actions" }, preview, add), previews);
    preview.focus();
  }

  function showMatches() {
    const query = search.value.trim().toLowerCase();
    const matches = query ? catalogue.filter((entry) => entry.family.toLowerCase().includes(query)).slice(0, 30) : [];
    results.replaceChildren(...matches.map((entry) =>
      el("li", {}, el("button", { type: "button", onclick: () => choose(entry) }, entry.family),
        el("span", { class: "font-category" }, ` ${entry.category}`))));
    if (query && matches.length === 0) results.replaceChildren(el("li", {}, "No web font has that name."));
  }
  search.addEventListener("input", showMatches);

  container.append(el("h2", {}, "Fonts"),
    el("p", { class: "hint" }, "The printed book embeds only fonts it can show every character with. Check the book, then add a face it lacks."),
    check, report,
    el("h3", {}, "Web fonts"), search, results, chosen, line);
  check.focus();
  const entries = await step("Reading the web-font catalogue…", () => invoke("google_fonts_catalog", {}));
  if (entries) catalogue = entries;
  document.body.dataset.fontCatalogue = entries ? "loaded" : "failed";
}
