// The room's offer of a design to a book that has none (a new book): a line above the text with
// the way to the design screen, shown before anything needs a design, gone once one is chosen.
import { el } from "../room/form.js";
import { hasDesign } from "./design_model.js";

export function designOffer(room) {
  const button = el("button", { type: "button", id: "offer-design", onclick: () => {
    const panel = room.panels.find((p) => p.title === "Design");
    if (panel) room.showPanel(panel);
  } }, "Choose a design…");
  const node = el("p", { class: "design-offer", role: "note" },
    "This book has no design yet. Choose one to see its printed pages and to export it; you can adjust it afterwards. ", button);
  const refresh = () => { node.hidden = hasDesign(room.book); };
  refresh();
  return { node, refresh };
}
