// The book's style sheet: how particular words are to be written (a spelling, a capital, a
// hyphen), each with the decision taken and who took it. An entry the author decided is never
// replaced by an assistant's proposal.
import { el } from "../form.js";
import { refusalWords } from "../../ui/refusal-words.js";

export const title = "Style sheet";
export const menu = "Tools";

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const line = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const say = (text, kind = "info") => { line.textContent = text; line.className = `status ${kind}`; };
  const term = el("input", { id: "style-term", "aria-label": "Word or phrase", autocomplete: "off", placeholder: "Word or phrase" });
  const decision = el("input", { id: "style-decision", "aria-label": "How it is written", autocomplete: "off",
    placeholder: "How it is written, and why" });
  const form = el("form", { class: "style-sheet-add" }, term, decision, el("button", { type: "submit" }, "Keep this decision"));
  const body = el("tbody");
  const table = el("table", { class: "style-sheet" },
    el("thead", {}, el("tr", {}, el("th", {}, "Word or phrase"), el("th", {}, "Decision"), el("th", {}, "From"), el("th", {}, ""))), body);
  container.append(el("h2", {}, "Style sheet"),
    el("p", { class: "hint" }, "The spellings and names this book has settled on."), form, line, table);

  function draw(entries) {
    body.replaceChildren(...entries.map((entry) => el("tr", {},
      el("td", {}, entry.term), el("td", {}, entry.decision),
      el("td", {}, entry.source === "author" ? "You" : "Suggested by the assistant"),
      el("td", {}, el("button", { type: "button", "aria-label": `Remove “${entry.term}”`, onclick: () => remove(entry.term) }, "Remove")))));
    if (!entries.length) body.append(el("tr", {}, el("td", { colspan: "4", class: "hint" }, "No decisions yet.")));
    document.body.dataset.styleSheet = String(entries.length);
  }

  async function run(working, name, args) {
    say(working);
    try {
      const entries = await invoke(name, { projectPath, ...args });
      say("");
      draw(entries);
      return true;
    } catch (error) {
      say(refusalWords(error), "bad");
      return false;
    }
  }

  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    const entry = { term: term.value, decision: decision.value, source: "author", addedAt: new Date().toISOString() };
    if (await run("Saving the decision…", "style_sheet_set_entry", { entry })) {
      say(`Kept: “${term.value.trim()}”.`, "ok");
      term.value = decision.value = "";
      term.focus();
    }
  });

  async function remove(word) {
    if (await run("Removing…", "style_sheet_remove", { term: word })) say(`Removed “${word}”.`, "ok");
  }

  await run("Reading the style sheet…", "style_sheet_get", {});
  term.focus();
}
