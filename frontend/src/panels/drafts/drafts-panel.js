// The drafts of the open book: create, rename, open (switch to) and delete, each refusal shown
// in the back end's own words. The open book is saved before a draft is made or another opened.
import { el, statusLine } from "../../ui/panel-kit.js";
import { askText, askYesNo } from "../../ui/ask.js";

export const title = "Drafts";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  const list = el("ul", { class: "draft-list" });
  const name = el("input", { id: "draft-name", "aria-label": "Name of the new draft", placeholder: "Name (optional)", autocomplete: "off" });
  const form = el("form", { class: "draft-new" }, name, el("button", { type: "submit" }, "New draft from this one"));

  function draw(state) {
    list.replaceChildren(...state.drafts.map((draft) => {
      const open = draft.id === state.activeDraftId;
      // The open draft is the book in the room: its words as the room's status line counts them
      // now (the list keeps a draft's count from when it was put away).
      const count = open && context.bookWords?.() !== undefined ? context.bookWords() : draft.wordCount;
      const words = `${Number(count).toLocaleString()} words`;
      if (open) document.body.dataset.openDraftWords = String(count);
      return el("li", { class: open ? "draft open" : "draft" },
        el("span", { class: "draft-name" }, draft.name || "(no name)"),
        el("span", { class: "draft-meta" }, open ? `open · ${words}` : words),
        open ? el("span", { class: "draft-open-mark" }, "This is the open draft")
          : el("button", { type: "button", onclick: () => switchTo(draft) }, "Open"),
        el("button", { type: "button", onclick: () => rename(draft) }, "Rename"),
        el("button", { type: "button", onclick: () => remove(draft) }, "Delete"));
    }));
  }

  async function refresh() {
    const state = await step("Reading the drafts…", () => invoke("drafts_get", { projectPath }));
    if (state) draw(state);
  }

  async function saved() {
    if (await context.save()) return true;
    say("The book could not be saved, so the drafts were left as they are.", "bad");
    return false;
  }

  async function create(event) {
    event.preventDefault();
    if (!(await saved())) return;
    const args = { projectPath };
    if (name.value.trim()) args.name = name.value;
    const state = await step("Making a new draft…", () => invoke("draft_create", args));
    if (!state) return;
    name.value = "";
    draw(state);
    const made = state.drafts.find((d) => d.id === state.activeDraftId);
    say(`“${made.name}” is now the open draft; the previous one is kept.`, "ok");
  }

  async function switchTo(draft) {
    if (!(await saved())) return;
    // From the switch on, nothing the room still shows of this draft is saved over the book.
    const book = await context.readAnew(() => step(`Opening “${draft.name}”…`,
      () => invoke("draft_switch", { projectPath, draftId: draft.id })));
    if (!book) return;
    context.status(`Opened the draft “${draft.name}”.`);
  }

  async function rename(draft) {
    const newName = await askText({ title: "Rename the draft", label: "New name for this draft", value: draft.name, okLabel: "Rename" });
    if (newName === null) return;
    const state = await step("Renaming the draft…", () => invoke("draft_rename", { projectPath, draftId: draft.id, name: newName }));
    if (state) { draw(state); say("Renamed.", "ok"); }
  }

  async function remove(draft) {
    const question = `Delete the draft “${draft.name}” and its text?`;
    const sure = await invoke("plugin:dialog|message", { title: "Delete a draft", message: question, kind: "warning",
      okLabel: "Delete", cancelLabel: "Keep it" }).catch(() => askYesNo({ title: "Delete a draft", message: question, kind: "warning",
      okLabel: "Delete", cancelLabel: "Keep it" }));
    if (!sure) return;
    const state = await step("Deleting the draft…", () => invoke("draft_delete", { projectPath, draftId: draft.id }));
    if (state) { draw(state); say(`“${draft.name}” was deleted.`, "ok"); }
  }

  form.addEventListener("submit", create);
  container.append(el("h2", {}, "Drafts of this book"),
    el("p", { class: "hint" }, "Each draft is a whole version of the manuscript. The open draft is the one you are writing in."),
    form, list, line);
  name.focus();
  await refresh();
}
