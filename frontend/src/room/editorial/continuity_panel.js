// Continuity notes: where the book describes a character two ways. A note the author has checked
// is dismissed and kept with the book; it can be shown again.
import { el } from "../form.js";
import { continuityNotes } from "./continuity_check.js";

export const title = "Continuity";
export const menu = "Tools";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const open = el("div", { role: "list", "aria-label": "Continuity notes" });
  const dismissedList = el("div", { role: "list", "aria-label": "Dismissed notes" });
  container.append(el("h2", {}, "Continuity"), line, open, el("h3", {}, "Dismissed"), dismissedList);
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
      say(String(error), "bad");
    }
  }

  await run("continuity_dismissals_get");
}
