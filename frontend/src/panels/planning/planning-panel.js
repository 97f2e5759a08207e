// The book's plan: free planning pages, notes on each Part, revision tasks and goals, and a brief
// for each chapter. The plan is kept beside the book and saved as a whole; a plan changed in
// another window since it was opened is not overwritten. Like the book, the plan saves itself a
// moment after the author stops typing; Ctrl+Enter and the button save at once.
import { el, statusLine } from "../../ui/panel-kit.js";
import { askYesNo } from "../../ui/ask.js";
import { sectionTitle } from "../../room/outline/outline.js";

export const title = "Book plan";
export const key = "KeyL";  // Ctrl+Alt+L
const kAutosaveMs = 1500;

const goalKinds = [["scenes", "scenes revised"], ["comments", "comments answered"], ["minutes", "minutes of revision"]];

// The book's sections in reading order, volumes opened.
function sectionsOf(list, out = []) {
  for (const section of list || []) {
    out.push(section);
    if (section.kind === "Volume") sectionsOf(section.sections, out);
  }
  return out;
}

const nameOf = (section) => section.title || (section.kind === "Part" ? "Untitled part" : sectionTitle(section));
const newId = (prefix) => `${prefix}-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;

// A page's body is kept as HTML paragraphs; the author writes plain paragraphs.
function textToHtml(text) {
  const escape = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return text.split(/\n{2,}/).map((p) => p.trim()).filter(Boolean)
    .map((p) => `<p>${escape(p).replace(/\n/g, "<br>")}</p>`).join("");
}
function htmlToText(html) {
  const doc = new DOMParser().parseFromString(html || "", "text/html");
  const blocks = [...doc.body.querySelectorAll("p, li, h1, h2, h3, blockquote")];
  if (!blocks.length) return doc.body.textContent || "";
  return blocks.map((b) => b.innerText ?? b.textContent).join("\n\n");
}

export async function mount(container, context) {
  const { invoke, projectPath, book } = context;
  const { line, say, step } = statusLine();
  container.append(el("h2", {}, "Book plan"));
  let plan = await step("Reading the plan…", () => invoke("planning_get", { projectPath }));
  if (plan === undefined) { container.append(line); return; }
  let dirty = false;
  const all = sectionsOf(book.sections);
  const chapters = all.filter((s) => s.kind === "chapter");
  const parts = all.filter((s) => s.kind === "Part");
  const body = el("div", { class: "plan" });
  const save = el("button", { type: "button", id: "plan-save" }, "Save the plan");
  container.append(body, el("p", { class: "plan-actions" }, save, " Ctrl+Enter or Ctrl+S saves too."), line);

  let edits = 0, timer = null, saving = null;
  const shown = () => { document.body.dataset.planSaved = dirty ? "no" : "yes"; };  // for the window's tests
  const touched = () => {
    dirty = true;
    edits += 1;
    say("Not saved yet.", "info");
    shown();
    clearTimeout(timer);
    timer = setTimeout(() => { if (dirty && body.isConnected) store({ quiet: true }); }, kAutosaveMs);
  };
  const field = (tag, attrs, value, onInput) => {
    const node = el(tag, attrs);
    node.value = value ?? "";
    node.addEventListener("input", () => { onInput(node.value); touched(); });
    return node;
  };

  // ---- planning pages ----
  let page = 0;
  function pagesView() {
    const pages = plan.pages;
    const list = el("ul", { class: "plan-pages", "aria-label": "Planning pages" }, ...pages.map((p, i) =>
      el("li", {}, el("button", { type: "button", "aria-current": i === page ? "page" : false,
        onclick: () => { page = i; draw(); } }, p.title || "Untitled page"))));
    const add = el("button", { type: "button", id: "plan-add-page", onclick: () => {
      pages.push({ id: newId("page"), title: "", html: "" });
      page = pages.length - 1; touched(); draw();
      body.querySelector("#plan-page-title")?.focus();
    } }, "New page");
    const current = pages[page];
    const editor = current ? el("div", { class: "plan-page" },
      el("label", { for: "plan-page-title" }, "Title"),
      field("input", { id: "plan-page-title", maxlength: "500" }, current.title, (v) => { current.title = v; }),
      el("label", { for: "plan-page-text" }, "Notes"),
      field("textarea", { id: "plan-page-text", rows: "6" }, htmlToText(current.html), (v) => { current.html = textToHtml(v); }),
      el("button", { type: "button", onclick: () => { pages.splice(page, 1); page = 0; touched(); draw(); } }, "Remove this page"))
      : el("p", {}, "No planning pages yet: a page holds anything you want to keep in mind while you write.");
    return el("section", {}, el("h3", {}, "Planning pages"), el("div", { class: "plan-split" }, el("div", {}, list, add), editor));
  }

  // ---- notes on the book's Parts ----
  function partsView() {
    if (!parts.length) return el("section", {}, el("h3", {}, "Parts"), el("p", {}, "This book has no parts yet."));
    plan.outlineLayouts ??= {};
    const layout = (plan.outlineLayouts.default ??= { order: [], cards: [] });
    const cardOf = (part) => {
      let card = layout.cards.find((c) => c.marker?.id === part.id);
      if (!card) {
        card = { marker: { kind: "Part", id: part.id, title: nameOf(part) }, note: "", private: false };
        layout.cards.push(card);
      }
      return card;
    };
    const rows = parts.map((part) => {
      const card = cardOf(part);
      const own = el("input", { type: "checkbox", checked: Boolean(card.private) });
      own.addEventListener("change", () => { card.private = own.checked; touched(); });
      return el("li", {}, el("strong", {}, nameOf(part)),
        field("textarea", { rows: "2", "aria-label": `Note on ${nameOf(part)}` }, card.note, (v) => { card.note = v; card.marker.title = nameOf(part); }),
        el("label", {}, own, " Keep this note to myself"));
    });
    layout.order = parts.map((p) => p.id);
    return el("section", {}, el("h3", {}, "Parts"), el("ul", { class: "plan-parts" }, ...rows));
  }

  // ---- revision tasks ----
  function tasksView() {
    const tasks = (plan.revisionTasks ??= []);
    const rows = tasks.map((task) => {
      const done = el("input", { type: "checkbox", checked: Boolean(task.completed), "aria-label": `Done: ${task.text}` });
      done.addEventListener("change", () => { task.completed = done.checked; touched(); });
      const where = chapters.find((c) => c.id === task.sectionId);
      return el("li", { class: task.completed ? "done" : "" }, el("label", {}, done, ` ${task.text}`),
        el("span", { class: "plan-where" }, where ? ` (${nameOf(where)})` : ""),
        el("button", { type: "button", onclick: () => { tasks.splice(tasks.indexOf(task), 1); touched(); draw(); } }, "Remove"));
    });
    const text = el("input", { id: "plan-task-text", maxlength: "20000", placeholder: "What to revise", "aria-label": "Revision task" });
    const where = el("select", { "aria-label": "Chapter of the task" },
      ...chapters.map((c) => el("option", { value: c.id }, nameOf(c))));
    const add = el("form", { class: "plan-add", onsubmit: (e) => {
      e.preventDefault();
      if (!text.value.trim()) return say("Write what the task is first.", "bad");
      if (!where.value) return say("Add a chapter to the book first: a task belongs to a chapter.", "bad");
      tasks.push({ id: newId("task"), sectionId: where.value, text: text.value.trim(), completed: false });
      touched(); draw();
    } }, text, where, el("button", { type: "submit" }, "Add task"));
    return el("section", {}, el("h3", {}, "Revision tasks"),
      rows.length ? el("ul", { class: "plan-tasks" }, ...rows) : el("p", {}, "No revision tasks yet."), add);
  }

  // ---- revision goals ----
  function goalsView() {
    const goals = (plan.revisionGoals ??= []);
    const words = (kind) => goalKinds.find(([k]) => k === kind)?.[1] ?? kind;
    const rows = goals.map((goal) => el("li", {},
      `${goal.name}: ${goal.progress} of ${goal.target} ${words(goal.kind)}${goal.paused ? " (paused)" : ""} `,
      el("button", { type: "button", onclick: () => { goal.progress = Math.min(goal.progress + 1, Number.MAX_SAFE_INTEGER); touched(); draw(); } }, "One more"),
      el("button", { type: "button", onclick: () => { goal.paused = !goal.paused; touched(); draw(); } }, goal.paused ? "Resume" : "Pause"),
      el("button", { type: "button", onclick: () => { goals.splice(goals.indexOf(goal), 1); touched(); draw(); } }, "Remove")));
    const name = el("input", { maxlength: "500", placeholder: "Goal", "aria-label": "Revision goal" });
    const kind = el("select", { "aria-label": "What the goal counts" }, ...goalKinds.map(([k, w]) => el("option", { value: k }, w)));
    const target = el("input", { type: "number", min: "1", value: "5", "aria-label": "How many" });
    const add = el("form", { class: "plan-add", onsubmit: (e) => {
      e.preventDefault();
      const n = Math.floor(Number(target.value));
      if (!name.value.trim()) return say("Name the goal first.", "bad");
      if (!(n >= 1)) return say("A goal needs at least one to aim for.", "bad");
      goals.push({ id: newId("goal"), name: name.value.trim(), kind: kind.value, target: n, progress: 0, paused: false });
      touched(); draw();
    } }, name, target, kind, el("button", { type: "submit" }, "Add goal"));
    return el("section", {}, el("h3", {}, "Revision goals"),
      rows.length ? el("ul", {}, ...rows) : el("p", {}, "No revision goals yet."), add);
  }

  // ---- chapter briefs ----
  let briefChapter = chapters[0]?.id;
  function briefsView() {
    if (!chapters.length) return el("section", {}, el("h3", {}, "Chapter briefs"), el("p", {}, "Add a chapter to write its brief."));
    const briefs = (plan.chapterBriefs ??= {});
    const choose = el("select", { id: "plan-brief-chapter", "aria-label": "Chapter" },
      ...chapters.map((c) => el("option", { value: c.id, selected: c.id === briefChapter }, nameOf(c))));
    choose.addEventListener("change", () => { briefChapter = choose.value; draw(); body.querySelector("#plan-brief-chapter")?.focus(); });
    const brief = briefs[briefChapter] ?? { purpose: "", questions: "", nextTime: "" };
    const set = (keyName) => (v) => { briefs[briefChapter] = { ...brief, [keyName]: v }; Object.assign(brief, { [keyName]: v }); };
    return el("section", {}, el("h3", {}, "Chapter briefs"), choose,
      el("label", { for: "plan-brief-purpose" }, "What this chapter is for"),
      field("textarea", { id: "plan-brief-purpose", rows: "2", maxlength: "20000" }, brief.purpose, set("purpose")),
      el("label", { for: "plan-brief-questions" }, "Questions it must answer"),
      field("textarea", { id: "plan-brief-questions", rows: "2", maxlength: "20000" }, brief.questions, set("questions")),
      el("label", { for: "plan-brief-next" }, "Where to start next time"),
      field("textarea", { id: "plan-brief-next", rows: "2", maxlength: "20000" }, brief.nextTime, set("nextTime")));
  }

  // Drawn anew after each change; the control that had the keyboard keeps it (or, when it is
  // gone, the save button takes it, so that the panel's keys still reach the panel).
  function draw() {
    const had = body.contains(document.activeElement) ? document.activeElement.id : null;
    body.replaceChildren(pagesView(), partsView(), tasksView(), goalsView(), briefsView());
    if (had !== null) (had && body.querySelector(`#${had}`) || save).focus();
    document.body.dataset.planRevision = String(plan.revision);
    document.body.dataset.planPages = String(plan.pages.length);
  }

  // The plan as stored now, in place of the one in this window (whose changes are let go).
  async function reopen() {
    const stored = await step("Reading the plan…", () => invoke("planning_get", { projectPath }));
    if (!stored) return;
    plan = stored;
    dirty = false;
    page = 0;
    draw();
    say("This is the plan as it was last saved.", "ok");
  }
  const reopenButton = el("button", { type: "button", id: "plan-reopen", hidden: true, onclick: async () => {
    if (!dirty || await askYesNo({ title: "Reopen the plan",
      message: "Reopen the plan as it was last saved? The changes made here will be let go.", kind: "warning",
      okLabel: "Reopen the plan", cancelLabel: "Keep my changes" })) reopen();
  } }, "Reopen the plan");
  save.after(" ", reopenButton);

  // Saves the plan; `quiet` (the save a pause in typing makes) keeps the page as it is, so that
  // the author's cursor stays where it was and what they typed meanwhile is kept for the next save.
  async function store({ quiet = false } = {}) {
    clearTimeout(timer);
    if (saving) await saving;
    saving = send(quiet);
    try { await saving; } finally { saving = null; }
  }
  async function send(quiet) {
    const started = edits;
    const next = { ...plan, revision: plan.revision + 1 };
    let refusal = "";
    const saved = await step("Saving the plan…", () =>
      invoke("planning_save", { projectPath, planning: next, expectedRevision: plan.revision }).catch((e) => { refusal = String(e); throw e; }));
    // A plan saved from another window since this one was opened: offer the stored one.
    reopenButton.hidden = !refusal.includes("another window");
    if (!saved) return;
    if (quiet) {
      plan.revision = saved.revision;
      dirty = edits !== started;
      document.body.dataset.planRevision = String(plan.revision);
    } else {
      plan = saved;
      dirty = false;
      draw();
    }
    shown();
    say(dirty ? "Not saved yet." : "Plan saved.", dirty ? "info" : "ok");
  }

  save.addEventListener("click", () => store());
  container.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) { e.preventDefault(); store(); }
    // Ctrl+S saves the book; the plan, kept in a file of its own, is saved with it, so that it
    // does not still say "Not saved yet" after the author has saved.
    else if (e.key.toLowerCase() === "s" && (e.ctrlKey || e.metaKey) && dirty) store();
  });
  // Escape saves what is not saved yet; when that save is refused it asks first, and the panel
  // stays open while the question is shown.
  const panel = container.closest("dialog");
  panel?.addEventListener("cancel", async (e) => {
    if (!dirty) return;
    e.preventDefault();
    await store({ quiet: true });
    if (!dirty) { panel.close(); return; }
    const leave = await askYesNo({ title: "Changes not saved", message: "The plan has changes that are not saved. Close it anyway?",
      kind: "warning", okLabel: "Close it", cancelLabel: "Keep working" });
    if (leave) panel.close();
  });
  draw();
  shown();
  body.querySelector("button")?.focus();
}
