// The narrator's pronunciation sheet: each name or word of the book with how it is said (and,
// when the author knows it, its IPA). The list goes into the audiobook package beside the
// chapters' scripts.
import { el, statusLine } from "../../ui/panel-kit.js";

export function pronunciationList({ invoke, projectPath }) {
  const { line, say, step } = statusLine();
  const list = el("ul", { class: "pronunciations", "aria-label": "How names are said" });
  const term = el("input", { id: "pronunciation-term", type: "text", size: "20", autocomplete: "off" });
  const phonetic = el("input", { id: "pronunciation-phonetic", type: "text", size: "20", autocomplete: "off" });
  const ipa = el("input", { id: "pronunciation-ipa", type: "text", size: "16", autocomplete: "off" });

  function draw(entries) {
    document.body.dataset.pronunciations = String(entries.length);
    if (!entries.length) return list.replaceChildren(el("li", { class: "hint" }, "No pronunciations yet."));
    list.replaceChildren(...entries.map((entry, index) => el("li", {},
      el("strong", {}, entry.term), ` is said “${entry.phonetic}”`, entry.ipa ? ` (IPA: ${entry.ipa})` : "", " ",
      el("button", { type: "button", id: `pronunciation-remove-${index}`, "aria-label": `Remove the pronunciation of ${entry.term}`,
        onclick: () => remove(entry.term) }, "Remove"))));
  }

  async function load() {
    const entries = await step("Reading the pronunciations…", () => invoke("pronunciation_get", { projectPath }));
    if (entries) draw(entries);
  }

  async function save() {
    const word = term.value.trim(), said = phonetic.value.trim();
    if (!word) return say("Type the name or word first.", "bad");
    if (!said) return say(`Type how “${word}” is said.`, "bad");
    const entry = { term: word, phonetic: said, ipa: ipa.value.trim() || null };
    const entries = await step("Saving the pronunciation…", () => invoke("pronunciation_set", { projectPath, entry }));
    if (!entries) return;
    draw(entries);
    term.value = phonetic.value = ipa.value = "";
    term.focus();
    say(`Saved how “${word}” is said.`, "ok");
  }

  async function remove(word) {
    const entries = await step("Removing the pronunciation…", () => invoke("pronunciation_remove", { projectPath, term: word }));
    if (!entries) return;
    draw(entries);
    say(`Removed the pronunciation of “${word}”.`, "ok");
  }

  const form = el("form", { class: "pronunciation-form", onsubmit: (e) => { e.preventDefault(); save(); } },
    el("label", { for: "pronunciation-term" }, "Name or word "), term, " ",
    el("label", { for: "pronunciation-phonetic" }, "Said as "), phonetic, " ",
    el("label", { for: "pronunciation-ipa" }, "IPA (if known) "), ipa, " ",
    el("button", { type: "submit", id: "pronunciation-save" }, "Save"));
  const box = el("section", { class: "pronunciation-sheet", "aria-label": "Pronunciations" },
    el("h3", {}, "How names are said"),
    el("p", { class: "hint" }, "For the narrator: how each name or unusual word is said. Saving a word again changes it. The list goes into the audiobook package."),
    list, form, line);
  load();
  return box;
}
