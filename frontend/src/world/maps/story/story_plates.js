// The story's plates beside a studio map: named views of it (the author's, a reader's or one
// character's, at a day or an event, on a floor), listed, renamed, removed and shown. A view shown
// is the one the map is drawn in, and so the one a plate for the book is made of. Every change is
// one undo step.
import { html, say } from "../../draw.js";
import { newId } from "../../../room/ids.js";
import * as records from "./story_records.js";
import { floorWords } from "../studio_floors.js";
import { editStudio } from "./story_view.js";
import { focusFirst, choice, typed, statusLine, shownWhile } from "./story_fields.js";
import { entryPicker } from "../../entries/entry_picker.js";
import { bookChapters, chapterKey } from "./story_chapters.js";

const blank = () => ({ name: "", perspective: "author", characterId: "", when: "", day: "", eventId: "", chapter: "", floor: "", monochrome: false });
const pickers = new WeakMap();  // the character field of each map view, kept across redrawing

const characters = (world) => {
  const all = (world.entities ?? []).filter((e) => e?.id);
  const own = all.filter((e) => e.kind === "character");
  return own.length ? own : all;
};

function plateOf(draft) {
  const [bookId, sectionId] = draft.chapter ? JSON.parse(draft.chapter) : ["", ""];
  const at = draft.when === "day" ? { kind: "day", day: draft.day } : draft.when === "event" ? { kind: "event", eventId: draft.eventId }
    : draft.when === "order" ? { kind: "order", bookId, sectionId } : null;
  return { name: draft.name, perspective: draft.perspective, characterId: draft.characterId, at,
    floor: draft.floor === "" ? undefined : Number(draft.floor), monochrome: draft.monochrome };
}

export function platePanel(m, d) {
  const st = d.studio;
  const world = m.session.world;
  const draft = (m.state.plateDraft ??= blank());
  const { line, tell } = statusLine("plate-said");
  const list = st.story?.plates ?? [];
  const chapters = bookChapters(m);
  const events = [...(world.events ?? [])].filter((e) => e?.id).sort((a, b) => (a.day ?? 0) - (b.day ?? 0));
  const names = {
    entry: (id) => (world.entities ?? []).find((e) => e.id === id)?.name,
    event: (id) => events.find((e) => e.id === id)?.title,
    chapter: (bookId, sectionId) => chapters.find((c) => c.bookId === bookId && c.sectionId === sectionId)?.words,
    floor: (i) => floorWords(st, i),
  };
  const add = () => {
    // A name typed whole, not picked from the list, is taken too.
    if (draft.perspective === "character") draft.characterId = pickers.get(m)?.value ?? "";
    const problem = editStudio(m, (s) => records.addPlate(s, newId(), plateOf(draft)));
    if (problem) { tell(problem); return; }
    m.state.plateDraft = blank();
    pickers.get(m)?.clear();
    say(m.status, "The view is added.");
    m.redraw();
    focusFirst(`plate-rename-${(m.doc()?.studio?.story?.plates ?? []).length - 1}`);
  };
  if (!pickers.has(m)) {
    pickers.set(m, entryPicker({ id: "plate-character", label: "The character whose view it is", placeholder: "Type a name…",
      entities: () => characters(m.session.world), onPick: (picked) => { (m.state.plateDraft ??= blank()).characterId = picked.id; } }));
  }
  const picker = pickers.get(m);
  document.body.dataset.storyPlates = list.map((p) => `${p.name}: ${records.plateWords(p, names)}`).join("|");
  const floors = Array.isArray(st.floors) ? st.floors : [];
  // The fields a choice asks for are shown in place: the side drawn again would end a word being
  // typed into a list to choose from it.
  const character = html("label", { class: "map-field" }, html("span", {}, "The character"), picker.node);
  const day = typed("plate-day", "The day (a whole number)", draft, "day", add, { inputmode: "numeric" });
  const event = choice("plate-event", "The event", [["", "Choose an event…"], ...events.map((e) => [e.id, e.title || "An event"])], draft, "eventId");
  const chapter = choice("plate-chapter", "The chapter", [["", "Choose a chapter…"], ...chapters.map((c) => [chapterKey(c.bookId, c.sectionId), c.words])],
    draft, "chapter");
  const followers = [shownWhile(character, () => draft.perspective === "character"), shownWhile(day, () => draft.when === "day"),
    shownWhile(event, () => draft.when === "event"), shownWhile(chapter, () => draft.when === "order")];
  const follow = () => followers.forEach((f) => f());
  return html("div", { class: "map-chosen story-plates" },
    html("h3", {}, `Views of the story (${list.length})`),
    list.length ? html("ul", { class: "map-list story-records" }, ...list.map((p, i) => {
      // The name is text until the author asks to rename it; then a field holds it.
      const renaming = m.state.plateRenaming === p.id;
      const stopRenaming = () => { m.state.plateRenaming = ""; m.redraw(); focusFirst(`plate-rename-${i}`); };
      const rename = (e) => {
        if (e.target.value.trim() === p.name) { stopRenaming(); return; }
        const problem = editStudio(m, (s) => records.renamePlate(s, p.id, e.target.value));
        if (problem) { tell(problem); return; }
        say(m.status, `The view is named “${e.target.value.trim()}”.`);
        stopRenaming();
      };
      let name = html("strong", {}, p.name || "Unnamed view");
      if (renaming) {
        name = html("input", { type: "text", id: `plate-name-${i}`, "aria-label": "The view's name", onkeydown: (e) => {
          if (e.key === "Enter") { e.preventDefault(); rename(e); }
          if (e.key === "Escape") { e.preventDefault(); e.stopPropagation(); stopRenaming(); }
        } });
        name.value = p.name ?? "";
      }
      return html("li", {}, name,
        html("span", { class: "hint" }, ` ${records.plateWords(p, names)} `),
        blackAndWhite(`plate-mono-${i}`, p.monochrome === true, (on) => {
          const problem = editStudio(m, (s) => records.setPlateMonochrome(s, p.id, on));
          if (problem) { tell(problem); return; }
          say(m.status, on ? `“${p.name}” is drawn in black and white.` : `“${p.name}” is drawn in colour.`);
          m.redraw();
          focusFirst(`plate-mono-${i}`);
        }),
        html("button", { type: "button", class: "small", id: `plate-show-${i}`, "aria-pressed": String(m.state.plate === p.id), onclick: () => {
          m.state.plate = p.id;
          if (Number.isInteger(p.view?.floor) && p.view.floor < Math.max(1, floors.length)) m.state.floor = p.view.floor;
          say(m.status, `The map is shown as “${p.name}” sees it.`);
          m.redraw();
        } }, "Show"), " ",
        renaming ? null : html("button", { type: "button", class: "small", id: `plate-rename-${i}`, onclick: () => {
          m.state.plateRenaming = p.id;
          m.redraw();
          const field = document.getElementById(`plate-name-${i}`);
          field?.focus();
          field?.select();
        } }, "Rename"), " ",
        html("button", { type: "button", class: "small", id: `plate-remove-${i}`, onclick: () => {
          if (m.state.plate === p.id) m.state.plate = "";
          const problem = editStudio(m, (s) => records.removeRecord(s, "plates", p.id));
          if (problem) { tell(problem); return; }
          say(m.status, "The view is removed.");
          focusFirst(`plate-remove-${i}`, `plate-remove-${i - 1}`, "plate-new-name");
        } }, "Remove"));
    })) : html("p", { class: "hint" }, "No views yet."),
    typed("plate-new-name", "The new view's name", draft, "name", add),
    choice("plate-perspective", "Whose view", [["author", "The author's"], ["reader", "A reader's"], ["character", "A character's"]], draft, "perspective", follow),
    character,
    choice("plate-when", "At", [["", "Any time"], ["day", "A day"], ...(events.length ? [["event", "An event"]] : []),
      ...(chapters.length ? [["order", "A book's chapter"]] : [])], draft, "when", follow),
    day, event, chapter,
    blackAndWhite("plate-new-mono", draft.monochrome, (on) => { draft.monochrome = on; }),
    floors.length ? choice("plate-floor", "On the floor", [["", "Any floor"], ...floors.map((_, i) => [String(i), floorWords(st, i)])], draft, "floor") : null,
    html("div", { class: "map-row" }, html("button", { type: "button", id: "plate-add", onclick: add }, "Add the view")),
    line);
}

// The choice to draw a view, and the plate made of it, without colour.
function blackAndWhite(id, on, then) {
  const box = html("input", { type: "checkbox", id, onchange: (e) => then(e.target.checked) });
  box.checked = on;
  return html("label", { class: "check" }, box, " In black and white");
}
