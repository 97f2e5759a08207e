// The story's scale anchors beside a studio map: a feature of this map tied to a feature of
// another of the World's maps, each at a point, so that the two maps agree on their scale.
// Listed in words and removed; every change is one undo step.
import { html, say } from "../../draw.js";
import { newId } from "../../../room/ids.js";
import * as records from "./story_records.js";
import { featureWords } from "../studio_floors.js";
import { editStudio } from "./story_view.js";
import { focusFirst, choice, typed, statusLine, featureOptions, optionNodes } from "./story_fields.js";

const blank = () => ({ featureId: "", targetMapId: "", targetFeatureId: "", kind: "landmark", point: "", targetPoint: "" });

const targetOptions = (map) => (map ? featureOptions(map.studio.features, (f) => featureWords(map.studio, f), "Choose a feature…")
  : [["", "Choose the map first…"]]);

export function anchorPanel(m, d) {
  const st = d.studio;
  const world = m.session.world;
  const words = (studio) => (f) => featureWords(studio, f);
  const draft = (m.state.anchor ??= blank());
  const { line, tell } = statusLine("anchor-said");
  const list = st.story?.anchors ?? [];
  const others = records.otherMaps(world, d.id);
  const target = others.find((x) => x.id === draft.targetMapId) ?? null;
  // A feature chosen puts its middle in the point's field, which the author may change.
  const pointOf = (studio, id) => {
    const p = records.anchorPointOf((studio?.features ?? []).find((f) => f.id === id));
    return p ? records.pointWords(p) : "";
  };
  const add = () => {
    const problem = editStudio(m, (s) => records.addAnchor(s, newId(), draft, world));
    if (problem) { tell(problem); return; }
    m.state.anchor = blank();
    say(m.status, "The scale anchor is added.");
    m.redraw();
  };
  // The fields follow a choice in place: the side drawn again would end a name being typed into
  // a list to choose from it.
  const setField = (id, value) => { const input = document.getElementById(id); if (input) input.value = value; };
  const targetField = choice("anchor-target", "Its feature on the other map", targetOptions(target), draft, "targetFeatureId", (id) => {
    draft.targetPoint = pointOf(records.otherMaps(world, d.id).find((x) => x.id === draft.targetMapId)?.studio, id);
    setField("anchor-target-point", draft.targetPoint);
  });
  document.body.dataset.storyAnchors = list.map((a) => records.anchorWords(st, a, world, (f) => featureWords(st, f))).join("|");
  const body = others.length ? [
    choice("anchor-feature", "The feature here", featureOptions(st.features ?? [], words(st), "Choose a feature…"), draft, "featureId",
      (id) => { draft.point = pointOf(st, id); setField("anchor-point", draft.point); }),
    typed("anchor-point", "Its point here (across, down)", draft, "point", add),
    choice("anchor-map", "Tied to the map", [["", "Choose a map…"], ...others.map((x) => [x.id, x.name || "Untitled map"])], draft, "targetMapId",
      (id) => {
        draft.targetFeatureId = "";
        draft.targetPoint = "";
        setField("anchor-target-point", "");
        targetField.querySelector("select").replaceChildren(...optionNodes(targetOptions(others.find((x) => x.id === id)), ""));
      }),
    targetField,
    typed("anchor-target-point", "Its point there (across, down)", draft, "targetPoint", add),
    choice("anchor-kind", "It is", [["landmark", "A landmark"], ["entrance", "An entrance"]], draft, "kind"),
    html("div", { class: "map-row" }, html("button", { type: "button", id: "anchor-add", onclick: add }, "Add the scale anchor")),
  ] : [html("p", { class: "hint" }, "A scale anchor ties this map to another studio map of the World: make one first.")];
  return html("div", { class: "map-chosen story-anchors" },
    html("h3", {}, `Scale anchors (${list.length})`),
    list.length ? html("ul", { class: "map-list story-records" }, ...list.map((a, i) => html("li", {},
      html("span", {}, records.anchorWords(st, a, world, (f) => featureWords(st, f))), " ",
      html("button", { type: "button", class: "small", id: `anchor-remove-${i}`, onclick: () => {
        const problem = editStudio(m, (s) => records.removeRecord(s, "anchors", a.id));
        if (problem) { tell(problem); return; }
        say(m.status, "The scale anchor is removed.");
        focusFirst(`anchor-remove-${i}`, `anchor-remove-${i - 1}`, "anchor-feature");
      } }, "Remove"))))
      : html("p", { class: "hint" }, "No scale anchors yet."),
    ...body, line);
}
