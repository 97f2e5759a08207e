// The inspector's choice of what a section is: a chapter, a part, front matter or back matter
// (an import may take a prologue for a chapter, or a part page for a chapter of its own).
import { el } from "./form.js";

const kKinds = [["chapter", "Chapter"], ["Part", "Part (a divider page)"], ["front_matter", "Front matter"], ["back_matter", "Back matter"]];

// Keys that move through a closed list without choosing: the web view fires "change" at each of
// them, and a kind passed on the way (a part, which takes the text into a chapter of its own) must
// not be applied.
const kPassingKeys = new Set(["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown"]);

export function kindControl(section, onKind) {
  if (section.kind === "Volume") return null;
  const select = el("select", { id: "section-kind", title: "What this section is in the book" },
    ...kKinds.map(([value, words]) => el("option", { value }, words)));
  select.value = section.kind;
  let passing = false;  // moved by keys, not yet chosen
  const apply = () => {
    passing = false;
    if (select.value === section.kind) return;
    const kind = select.value;
    // The inspector is drawn anew for the new kind; that waits until the list has closed, so the
    // list is never taken out of the page while it is still open.
    setTimeout(() => onKind(kind), 0);
  };
  select.addEventListener("keydown", (event) => {
    if (kPassingKeys.has(event.key) || (event.key.length === 1 && event.key !== " ")) passing = true;
    else if (event.key === "Enter") {
      event.preventDefault();
      apply();
    } else if (event.key === "Escape" && passing) {
      passing = false;
      select.value = section.kind;
    }
  });
  select.addEventListener("mousedown", () => { passing = false; });
  select.addEventListener("change", () => { if (!passing) apply(); });
  select.addEventListener("blur", () => { if (passing) apply(); });
  return el("div", { class: "field field-choice section-kind" }, el("label", { for: "section-kind" }, "Kind of section"), select);
}
