// Spelling and proofing: the dictionary the chapter editor's marks come from, and the proofing
// sweep of the whole book (`proof_sweep`: quotes, spaces, periods, ellipses, dashes, repeated
// words, British and American spellings, scene breaks drawn with characters) as a list of
// findings, each with "Go to" and, where it has one, its fix.
import { el } from "../form.js";
import { proofHeadline } from "./proof_headline.js";
import { dictionaryChoices, spelling } from "./spelling.js";

export const title = "Spelling and proofing";
export const menu = "Tools";
export const key = "KeyK";

const kStates = {
  local: () => `Misspelt words are marked as you type (${dictionaryName(spelling.language)}).`,
  unavailable: () => `No dictionary for “${spelling.requested}” is installed, so no words are marked.`,
  unusable: () => `The dictionary for “${spelling.requested}” cannot find mistakes, so no words are marked.`,
  off: () => "Spelling marks are off.",
};

const dictionaryName = (tag) => dictionaryChoices.find(([t]) => t && t.toLowerCase() === String(tag).toLowerCase())?.[1] ?? tag;

const kVarieties = [["auto", "As the book mostly spells"], ["uk", "British"], ["us", "American"]];

export async function mount(container, context) {
  const { invoke } = context;
  const book = context.book;
  const said = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const tell = () => { said.textContent = (kStates[spelling.state] ?? (() => spelling.state))(); };
  const choice = el("select", { id: "spelling-dictionary", "aria-label": "Dictionary for spelling marks" },
    ...dictionaryChoices.map(([tag, label]) => el("option", { value: tag }, label)));
  choice.value = spelling.choice(book);
  choice.addEventListener("change", async () => {
    spelling.setChoice(book, choice.value);
    said.textContent = "Changing the dictionary…";
    await spelling.configure(book);
    tell();
  });
  tell();

  const variety = el("select", { id: "proof-variety", "aria-label": "English spelling to expect" },
    ...kVarieties.map(([value, label]) => el("option", { value }, label)));
  const run = el("button", { type: "button", id: "proof-run" }, "Check the whole book");
  const found = el("p", { class: "status info", role: "status", "aria-live": "polite" });
  const list = el("ul", { class: "proof-list", "aria-label": "Proofing findings" });

  const sweep = async () => {
    context.currentSection();  // the editor's latest text is in the book
    found.textContent = "Checking the book…";
    try {
      const findings = await invoke("proof_sweep", { book, settings: { spellingPreference: variety.value } });
      draw(findings);
    } catch (error) {
      found.textContent = String(error);
    }
  };

  function draw(findings) {
    found.textContent = proofHeadline(findings);
    document.body.dataset.proofFindings = String(findings.length);
    list.replaceChildren(...findings.map((f) => {
      const go = el("button", { type: "button", class: "proof-go" }, "Go to");
      go.addEventListener("click", () => {
        if (!context.goToText(f)) context.status("That text is not shown in the editor; open its section to find it.");
      });
      const row = el("li", {}, el("span", { class: "proof-message" }, f.message),
        el("span", { class: "proof-found", title: "The text found" }, f.found), go);
      if (f.replacement !== undefined) {
        const fix = el("button", { type: "button", class: "proof-fix" }, "Fix");
        fix.addEventListener("click", async () => {
          if (!context.replaceText(f, f.replacement)) {
            found.textContent = "That text has changed since the check; check the book again.";
            return;
          }
          await sweep();  // the places after a fix have moved
          list.querySelector("button")?.focus();
        });
        row.append(fix);
      }
      return row;
    }));
  }

  run.addEventListener("click", sweep);
  container.append(
    el("h2", {}, "Spelling"),
    el("label", { for: "spelling-dictionary" }, "Dictionary "), choice, said,
    el("p", { class: "hint" }, "Right-click a marked word, or press F7 in the text, for suggestions."),
    el("h2", {}, "Proofing"),
    el("label", { for: "proof-variety" }, "English spelling "), variety, " ", run, found, list);
  run.focus();
}
