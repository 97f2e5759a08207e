// The inspector's choice of what a section is: a chapter, a part, front matter or back matter
// (an import may take a prologue for a chapter, or a part page for a chapter of its own).
import { el } from "./form.js";

const kKinds = [["chapter", "Chapter"], ["Part", "Part (a divider page)"], ["front_matter", "Front matter"], ["back_matter", "Back matter"]];

export function kindControl(section, onKind) {
  if (section.kind === "Volume") return null;
  const select = el("select", { id: "section-kind", title: "What this section is in the book" },
    ...kKinds.map(([value, words]) => el("option", { value }, words)));
  select.value = section.kind;
  select.addEventListener("change", () => onKind(select.value));
  return el("div", { class: "field field-choice section-kind" }, el("label", { for: "section-kind" }, "Kind of section"), select);
}
