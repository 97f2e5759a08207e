// The series bible: its sections as the World keeps them, those the author wrote editable, those
// made from the World shown as they were made; a section of the author's own added; and the Bible
// built from the World and its books ("Build the Bible…").
import { el, field } from "../dom.js";
import { newId } from "../../room/ids.js";
import { bibleExportRow } from "./bible_export.js";
import { openBibleBuilder } from "./bible_builder.js";

export function mountBible(container, { session, scope, seriesName, invoke, projectPath, screen, branchLabel = null }) {
  const exportRow = bibleExportRow({ session, invoke, projectPath });
  const stopListening = session.onChange(() => exportRow.refresh());
  const buildButton = el("button", { type: "button", id: "bible-build-open", class: "primary", onclick: () => openBibleBuilder({
    invoke, worldFile: session.worldFile, world: session.world, branchLabel,
    owner: projectPath ? { kind: "book", projectPath } : null,
    save: async (world) => {
      session.change((w) => { w.bible = world.bible; });
      if (screen && !(await screen.save())) throw new Error(`The World could not be saved: ${screen.lastError}`);
    },
    onBuilt: () => draw("bible-build-open"),
  }) }, "Build the Bible…");
  const draw = (focusId) => {
    const bible = session.world.bible ?? null;
    const sections = bible?.sections ?? [];
    container.replaceChildren(el("div", { class: "bible" }, el("h2", {}, "Series bible"),
      el("p", { class: "hint" }, scope === "series" || scope === "both"
        ? `What readers and collaborators of ${seriesName ? `“${seriesName}”` : "the series"} should know, section by section.`
        : "What readers and collaborators should know of the World, section by section."),
      el("div", { class: "review-actions" }, buildButton),
      bible?.horizonLabel ? el("p", {}, `Written as of ${bible.horizonLabel}.`) : null,
      bible?.updatedAt ? el("p", { class: "hint" }, `Last changed ${new Date(bible.updatedAt).toLocaleString()}.`) : null,
      sections.length ? el("ol", { class: "bible-sections" }, ...sections.map((s, i) => sectionItem(s, i)))
        : el("p", { class: "world-empty" }, "The bible has no sections yet."),
      newSectionForm(), exportRow));
    if (focusId) document.getElementById(focusId)?.focus();
  };

  function sectionItem(section, i) {
    if (section.origin === "generated") {
      return el("li", { class: "bible-section" }, el("h3", {}, section.title),
        el("p", { class: "hint" }, "Made from the World."), el("p", { class: "bible-body" }, section.body ?? ""));
    }
    const title = el("input", { id: `bible-title-${i}`, autocomplete: "off", value: section.title, "aria-label": "Heading" });
    title.addEventListener("input", () => session.change(() => { section.title = title.value; }));
    const body = el("textarea", { rows: "4", "aria-label": `Text of “${section.title}”` });
    body.value = section.body ?? "";
    body.addEventListener("input", () => session.change(() => { section.body = body.value; }));
    return el("li", { class: "bible-section" }, title, body,
      el("button", { type: "button", class: "small", onclick: () => {
        session.change((w) => { w.bible.sections = w.bible.sections.filter((s) => s !== section); });
        draw("bible-new");
      } }, "Remove"));
  }

  function newSectionForm() {
    const title = el("input", { id: "bible-new", autocomplete: "off", "aria-label": "Heading of a new section", placeholder: "Heading of a new section" });
    const said = el("p", { class: "status bad", role: "status" });
    const form = el("form", { class: "inline-form" }, title, el("button", { type: "submit" }, "Add the section"), said);
    form.addEventListener("submit", (e) => {
      e.preventDefault();
      if (!title.value.trim()) { said.textContent = "Give the section a heading."; return title.focus(); }
      session.change((w) => {
        const bible = w.bible ?? {};
        bible.sections = [...(bible.sections ?? []), { id: newId(), title: title.value.trim(), origin: "author" }];
        bible.updatedAt = new Date().toISOString();
        w.bible = bible;
      });
      draw(`bible-title-${session.world.bible.sections.length - 1}`);
    });
    return form;
  }

  draw();
  return { unmount() { stopListening(); } };
}
