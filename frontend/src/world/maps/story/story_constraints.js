// The story's constraints beside a studio map: where one feature lies against another, listed in
// words, changed or removed. `m` is the map view (see drawn_view.js); every change is one undo step.
import { html, say } from "../../draw.js";
import { newId } from "../../../room/ids.js";
import * as records from "./story_records.js";
import { featureWords } from "../studio_floors.js";
import { editStudio } from "./story_view.js";
import { focusFirst, choice, typed, statusLine, featureOptions } from "./story_fields.js";

const blank = () => ({ featureId: "", kind: "north-of", targetId: "", distance: "", editing: "" });

export function constraintPanel(m, d) {
  const st = d.studio;
  const words = (f) => featureWords(st, f);
  const draft = (m.state.constraint ??= blank());
  const { line, tell } = statusLine("constraint-said");
  const list = st.story?.constraints ?? [];
  const keep = () => {
    const id = draft.editing || newId();
    const was = draft.editing;
    const problem = editStudio(m, (s) => records.putConstraint(s, id, draft));
    if (problem) { tell(problem); return; }
    m.state.constraint = blank();
    say(m.status, was ? "The constraint is changed." : "The constraint is added.");
    m.redraw();
  };
  const features = featureOptions(st.features ?? [], words, "Choose a feature…");
  document.body.dataset.storyConstraints = list.map((c) => records.constraintWords(st, c, words)).join("|");
  return html("div", { class: "map-chosen story-constraints" },
    html("h3", {}, `Constraints (${list.length})`),
    list.length ? html("ul", { class: "map-list story-records" }, ...list.map((c, i) => html("li", {},
      html("span", {}, records.constraintWords(st, c, words)), " ",
      html("button", { type: "button", class: "small", id: `constraint-change-${i}`, onclick: () => {
        m.state.constraint = { featureId: c.featureId, kind: c.kind, targetId: c.targetId,
          distance: typeof c.distance === "number" ? String(c.distance) : "", editing: c.id };
        m.redraw();
        document.getElementById("constraint-feature")?.focus();
      } }, "Change"), " ",
      html("button", { type: "button", class: "small", id: `constraint-remove-${i}`, onclick: () => {
        const problem = editStudio(m, (s) => records.removeRecord(s, "constraints", c.id));
        if (problem) { tell(problem); return; }
        say(m.status, "The constraint is removed.");
        focusFirst(`constraint-remove-${i}`, `constraint-remove-${i - 1}`, "constraint-feature");
      } }, "Remove"))))
      : html("p", { class: "hint" }, "No constraints yet."),
    choice("constraint-feature", "The feature", features, draft, "featureId"),
    choice("constraint-kind", "Lies", records.kRelations, draft, "kind"),
    choice("constraint-target", "The other feature", features, draft, "targetId"),
    typed("constraint-distance", "Distance (map units; for near and far)", draft, "distance", keep, { inputmode: "decimal" }),
    html("div", { class: "map-row" },
      html("button", { type: "button", id: "constraint-keep", onclick: keep }, draft.editing ? "Keep the change" : "Add the constraint"),
      draft.editing ? html("button", { type: "button", id: "constraint-cancel", onclick: () => { m.state.constraint = blank(); m.redraw(); } }, "Cancel") : null),
    line);
}
