// Section templates: save the selected section under a name, and add a new section made from a
// saved one after it. Templates belong to you, not to the book, so every book can use them.
import { el, statusLine } from "../../ui/panel-kit.js";
import { askYesNo } from "../../ui/ask.js";

export const title = "Templates";

function newId() {
  return crypto.randomUUID();
}

// The section with fresh identifiers for itself and everything in it that has one, so the copy
// never shares an id with the section it came from.
function withFreshIds(value) {
  if (Array.isArray(value)) return value.map(withFreshIds);
  if (value === null || typeof value !== "object") return value;
  const copy = {};
  for (const [key, member] of Object.entries(value)) {
    copy[key] = key === "id" && typeof member === "string" ? newId() : withFreshIds(member);
  }
  return copy;
}

export async function mount(container, context) {
  const { invoke } = context;
  const { line, say, step } = statusLine();
  const section = context.currentSection();
  const name = el("input", { id: "template-name", "aria-label": "Template name", autocomplete: "off",
    value: section?.title ?? "" });
  const saveForm = el("form", { class: "template-save" }, name,
    el("button", { type: "submit", disabled: !section }, "Save this section as a template"));
  const choice = el("select", { id: "template-choice", "aria-label": "Template" });
  const addForm = el("form", { class: "template-add" }, choice,
    el("button", { type: "submit" }, "New section from this template"),
    el("button", { type: "button", onclick: () => remove() }, "Delete template"));

  async function refresh() {
    const names = await step("Reading your templates…", () => invoke("list_templates", {}));
    if (!names) return;
    choice.replaceChildren(...names.map((n) => el("option", { value: n }, n)));
    addForm.hidden = names.length === 0;
    if (!names.length) say("No templates yet: save a section to make one.", "info");
  }

  saveForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const saved = await step("Saving the template…", () =>
      invoke("save_section_as_template", { name: name.value, sectionJson: JSON.stringify(context.currentSection()) }));
    if (saved === undefined) return;
    await refresh();
    say(`Saved the template “${name.value.trim()}”.`, "ok");
  });

  addForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const text = await step("Reading the template…", () => invoke("load_template", { name: choice.value }));
    if (text === undefined) return;
    let made;
    try {
      made = withFreshIds(JSON.parse(text));
    } catch (error) {
      return say(`The template “${choice.value}” could not be read as a section.`, "bad");
    }
    if (!made || typeof made !== "object" || !made.kind) return say(`The template “${choice.value}” is not a section.`, "bad");
    context.insertSection(made);
    context.status(`Added a section from the template “${choice.value}”.`);
  });

  async function remove() {
    const question = `Move the template “${choice.value}” to the Trash?`;
    const sure = await invoke("plugin:dialog|message", { title: "Delete a template", message: question, kind: "warning",
      okLabel: "Move to Trash", cancelLabel: "Keep it" }).catch(() => askYesNo({ title: "Delete a template", message: question,
      kind: "warning", okLabel: "Move to Trash", cancelLabel: "Keep it" }));
    if (!sure) return;
    const gone = await step("Moving the template to the Trash…", () => invoke("delete_template", { name: choice.value }));
    if (gone !== undefined) { await refresh(); say("The template is in the Trash.", "ok"); }
  }

  container.append(el("h2", {}, "Section templates"),
    section ? el("p", { class: "hint" }, `Selected section: ${section.title || section.kind}`) : el("p", { class: "hint" }, "Select a section to save it as a template."),
    saveForm, addForm, line);
  name.focus();
  await refresh();
}
