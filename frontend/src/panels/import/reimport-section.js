// Re-import of a changed manuscript, inside the Import panel: the chapters of the changed file
// paired with the book's, each with what changed, a box per chapter to take it in, and one
// step that writes only the checked chapters. Chapters the file no longer has stay in the book.
import { el, statusLine } from "../../ui/panel-kit.js";
import { counted } from "../../ui/counted.js";

const kFormats = { docx: "docx", odt: "odt", md: "markdown", markdown: "markdown", rtf: "rtf", txt: "txt" };

export function reimportFormatOf(path) {
  const dot = path.lastIndexOf(".");
  return dot < 0 ? undefined : kFormats[path.slice(dot + 1).toLowerCase()];
}

// One line for a review row, in words.
export function rowText(row) {
  const words = (n) => `${n} word${n === 1 ? "" : "s"}`;
  if (row.status === "new") return `“${row.incomingTitle || "(untitled)"}” is new (${words(row.incomingWordCount)}).`;
  const what = [];
  if (row.textChanged) what.push(`text changed (${words(row.existingWordCount)} → ${words(row.incomingWordCount)})`);
  else if (row.changed) what.push("formatting or pictures changed");
  if (row.content?.titleChanged) what.push(`title was “${row.existingTitle}”`);
  if (row.reordered) what.push("moved in the manuscript");
  return `“${row.incomingTitle || "(untitled)"}”: ${what.length ? what.join(", ") : "unchanged"}.`;
}

// Counts a step on the page's body, where window tests wait for it.
function mark(key) {
  document.body.dataset[key] = String(Number(document.body.dataset[key] || 0) + 1);
}

export function reimportSection(context) {
  const { invoke } = context;
  const { line, say, step } = statusLine();
  let current = null; // { path, format, preview }
  const list = el("ul", { class: "reimport-rows" });
  const review = el("section", { class: "reimport-review", "aria-live": "polite", hidden: true });
  const apply = el("button", { type: "button", disabled: true, onclick: () => applyChecked() }, "Apply the checked chapters");
  const offer = el("p", { class: "hint", hidden: true });

  async function reviewFile(path) {
    const format = reimportFormatOf(path);
    if (!format) return say("Re-import reads Word (.docx), OpenDocument (.odt), Markdown (.md), RTF (.rtf) and text (.txt) files.", "bad");
    const saved = await step("Saving the book first…", () => context.save());
    if (!saved) return say("The book could not be saved, so nothing was compared.", "bad");
    const preview = await step("Comparing the manuscript with the book…", () =>
      invoke("reimport_preview", { projectPath: context.projectPath, sourcePath: path, format }));
    if (!preview) return;
    current = { path, format, preview };
    const boxes = preview.chapters.map((row) => {
      const id = `reimport-row-${row.incomingIndex}`;
      return el("li", {},
        el("input", { type: "checkbox", id, checked: row.changed, "data-index": String(row.incomingIndex) }),
        " ", el("label", { for: id }, rowText(row)));
    });
    list.replaceChildren(...boxes);
    const kept = preview.unmatchedExisting.map((c) => el("li", {}, c.title || "(untitled)"));
    review.replaceChildren(
      el("h3", {}, `Changes for “${preview.bookTitle}”`),
      el("p", {}, "Checked chapters replace the book's chapter of the same name, or are added in the manuscript's order."),
      list,
      ...(kept.length ? [el("p", {}, "Not in the manuscript, kept as they are:"), el("ul", {}, ...kept)] : []),
      ...(preview.incomingComments || preview.incomingCommentsDropped
        ? [el("p", {}, `${counted(preview.incomingComments, "comment")} in the manuscript ${preview.incomingComments === 1 ? "comes" : "come"} with the checked chapters` +
            (preview.incomingCommentsDropped ? `; ${preview.incomingCommentsDropped} could not be placed.` : "."))]
        : []));
    review.hidden = false;
    apply.disabled = preview.chapters.length === 0;
    if (!preview.chapters.length) say("No chapters were found in the manuscript.", "bad");
    else apply.focus();
    // For whoever drives the window: the review is shown and takes keys.
    mark("reimportReviewed");
  }

  async function applyChecked() {
    if (!current) return;
    const decisions = [...list.querySelectorAll("input[type=checkbox]")].map((box) => ({
      incomingIndex: Number(box.dataset.index), action: box.checked ? "accept" : "skip" }));
    // From the apply on, nothing the room still shows is saved over the chapters it replaces.
    const result = await context.readAnew(() => step("Applying the checked chapters…", () =>
      invoke("reimport_apply", { projectPath: context.projectPath, sourcePath: current.path, format: current.format,
        decisions, expected: current.preview.review })));
    if (result === undefined) return; // "REIMPORT_REVIEW_CHANGED" asks for a new review; the line says so
    current = null;
    review.hidden = true;
    apply.disabled = true;
    const comments = result.comments ? `, ${counted(result.comments, "comment")} carried over` : "";
    const dropped = result.commentsDropped ? `, ${counted(result.commentsDropped, "comment")} could not be placed` : "";
    mark("reimportApplied");
    context.status(`Re-import: ${counted(result.applied, "chapter")} replaced, ${result.inserted} added, ${result.skipped} left out${comments}${dropped}.`);
  }

  async function chooseFile() {
    const path = await invoke("plugin:dialog|open", { options: { title: "Choose the changed manuscript",
      filters: [{ name: "Manuscripts", extensions: ["docx", "odt", "md", "markdown", "rtf", "txt"] }] } }).catch(() => null);
    if (path) await reviewFile(path);
  }

  // The file the book was last imported from, offered when it changed since.
  invoke("reimport_last_source", { projectPath: context.projectPath }).then((last) => {
    if (!last?.exists || !last.changed) return;
    offer.replaceChildren(`${last.fileName} changed since it was imported. `,
      el("button", { type: "button", onclick: () => reviewFile(last.path) }, "Review its changes"));
    offer.hidden = false;
    mark("reimportOffered");
  }).catch(() => {});

  return el("section", { class: "reimport" },
    el("h2", {}, "Re-import a changed manuscript"),
    offer,
    el("p", {}, el("button", { type: "button", onclick: () => chooseFile() }, "Choose the changed file…")),
    review, el("p", {}, apply), line);
}
