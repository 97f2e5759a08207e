// The book's launch plan as a checklist: dates, where and how it is published, and the steps
// ticked off. Every change is stored at once; the plan lives in the book's folder.
import { el, statusLine } from "../../ui/panel-kit.js";

export const title = "Launch plan";

const steps = [
  ["final-proofread", "Final proofread done"],
  ["cover-ready", "Cover ready"],
  ["isbn", "ISBN assigned"],
  ["blurb", "Blurb and keywords written"],
  ["proof-copy", "Proof copy ordered and checked"],
  ["upload-print", "Print edition uploaded"],
  ["upload-ebook", "Ebook uploaded"],
  ["announce", "Launch announced to readers"],
];

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  let plan = await step("Reading the launch plan…", () => invoke("load_launch_runway", { projectPath, background: false }));
  if (plan === undefined) {
    container.append(el("h2", {}, "Launch plan"), line);
    return;
  }
  plan = plan ?? { done: {} };

  async function patch(change, said) {
    const stored = await step("Saving the launch plan…", () => invoke("patch_launch_runway", { projectPath, patch: change }));
    if (stored) { plan = stored; say(said, "ok"); }
    return stored;
  }

  const checklist = el("ul", { class: "launch-steps" }, ...steps.map(([key, label]) => {
    const box = el("input", { type: "checkbox", id: `launch-${key}`, checked: Boolean(plan.done?.[key]) });
    box.addEventListener("change", async () => {
      const stored = await patch({ done: { [key]: box.checked } }, box.checked ? `Ticked off: ${label}.` : `Not done yet: ${label}.`);
      if (!stored) box.checked = !box.checked;
    });
    return el("li", {}, el("label", {}, box, ` ${label}`));
  }));

  const date = (key, label) => {
    const input = el("input", { type: "date", value: plan[key] ?? "", "aria-label": label });
    input.addEventListener("change", () => patch({ [key]: input.value }, `${label} saved.`));
    return el("label", {}, `${label} `, input);
  };
  const select = (key, label, options) => {
    const input = el("select", { "aria-label": label },
      ...options.map(([value, text]) => el("option", { value, selected: (plan[key] ?? "undecided") === value }, text)));
    input.addEventListener("change", () => patch({ [key]: input.value }, `${label} saved.`));
    return el("label", {}, `${label} `, input);
  };

  container.append(el("h2", {}, "Launch plan"), checklist,
    el("div", { class: "launch-fields" },
      date("launchDate", "Launch date"),
      date("publishedDate", "Published on"),
      select("publishingRegion", "Publishing in", [["undecided", "Not decided"], ["uk", "The UK"], ["elsewhere", "Elsewhere"]]),
      select("publicationFormat", "Format", [["undecided", "Not decided"], ["print", "Print"], ["ebook", "Ebook"], ["both", "Print and ebook"]])),
    line);
  checklist.querySelector("input")?.focus();
}
