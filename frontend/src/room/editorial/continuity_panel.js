// Continuity notes: where the book describes a character two ways. A note the author has checked
// is dismissed and kept with the book; it can be shown again. The notes are found in the text; a
// fact the author wants to keep in mind goes into the style sheet or a comment, reached from here.
import { el } from "../form.js";
import { continuityNotes } from "./continuity_check.js";
import { refusalWords } from "../../ui/refusal-words.js";

export const title = "Continuity";
export const menu = "Tools";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const open = el("div", { role: "list", "aria-label": "Continuity notes" });
  const dismissedList = el("div", { role: "list", "aria-label": "Dismissed notes" });
  const own = el("section", { class: "continuity-own" }, el("h3", {}, "A note of your own"),
    el("p", { class: "hint" }, "These notes are found in the text. To keep a fact in mind yourself (the colour of a character’s " +
      "eyes, a date), add it to the style sheet, or comment on the words it is about."),
    el("div", { class: "review-actions" },
      el("button", { type: "button", id: "continuity-to-style-sheet", onclick: () => context.openPanel?.("Style sheet") },
        "Add it to the style sheet…"),
      el("button", { type: "button", id: "continuity-to-comments", onclick: () => context.openPanel?.("Comments") },
        "Comment on the selected words…")));
  container.append(el("h2", {}, "Continuity"), line, open, own, el("h3", {}, "Dismissed"), dismissedList);
  const notes = continuityNotes(context.book);

  function note(item, dismissed) {
    const action = dismissed
      ? el("button", { type: "button", onclick: () => run("continuity_undismiss", item.key) }, "Show again")
      : el("button", { type: "button", onclick: () => run("continuity_dismiss", item.key) }, "Dismiss");
    return el("article", { class: "continuity-note", role: "listitem" },
      el("p", {}, el("strong", {}, `${item.who}’s ${item.trait}`), " are described in more than one way:"),
      el("ul", {}, ...item.descriptions.map((d) => el("li", {}, `“${d.sentence}”`, d.sectionTitle ? ` (in ${d.sectionTitle})` : ""))),
      action);
  }

  function draw(keys) {
    const gone = new Set(keys);
    const current = notes.filter((n) => !gone.has(n.key));
    open.replaceChildren(...current.map((n) => note(n, false)));
    if (!current.length) open.append(el("p", { class: "hint" }, notes.length ? "Every note is dismissed." : "No continuity notes for this book."));
    const hidden = notes.filter((n) => gone.has(n.key));
    dismissedList.replaceChildren(...hidden.map((n) => note(n, true)));
    if (!hidden.length) dismissedList.append(el("p", { class: "hint" }, "None."));
    document.body.dataset.continuity = `${current.length}/${hidden.length}`;
  }

  async function run(name, key) {
    say("Saving…");
    try {
      const keys = await invoke(name, key === undefined ? { projectPath } : { projectPath, key });
      say("");
      draw(keys);
    } catch (error) {
      say(refusalWords(error), "bad");
    }
  }

  await run("continuity_dismissals_get");
}
