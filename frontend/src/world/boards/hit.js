// Which card lies under a board place: an R-tree of the cards' boxes, built again whenever the
// board is drawn.
import RBush from "rbush";
import { cardBox } from "./board_model.js";

export function cardIndex(nodes) {
  const tree = new RBush();
  tree.load((nodes ?? []).map((n, order) => ({ ...cardBox(n), order })));
  return {
    // The topmost card at (x, y) (the one drawn last), or null.
    at(x, y) {
      const found = tree.search({ minX: x, minY: y, maxX: x, maxY: y });
      if (!found.length) return null;
      return found.reduce((a, b) => (b.order > a.order ? b : a)).id;
    },
  };
}
