// Undo and redo of the binder's moves. A move changes only the order of the lists the sections
// stand in (the book's and each volume's), never a section itself, so a state is those lists'
// orders and undo puts them back in place.

function orderOf(book) {
  const lists = [];
  const walk = (list) => {
    lists.push({ list, items: list.slice() });
    for (const section of list) if (section.kind === "Volume" && section.sections) walk(section.sections);
  };
  walk(book.sections);
  return lists;
}

// Whether two orders hold the same sections and the same lists, whatever their places (a move
// may take a section into or out of a volume): only then is putting one back a move and nothing
// else.
function sameSections(a, b) {
  const sections = (order) => new Set(order.flatMap((entry) => entry.items));
  const lists = (order) => new Set(order.map((entry) => entry.list));
  const same = (x, y) => x.size === y.size && [...x].every((item) => y.has(item));
  return same(sections(a), sections(b)) && same(lists(a), lists(b));
}

function restore(order) {
  for (const { list, items } of order) list.splice(0, list.length, ...items);
}

export class OutlineHistory {
  constructor() {
    this.done = [];
    this.undone = [];
  }

  // Makes the move (`move(book)` answers whether anything moved) and keeps the order before it.
  move(book, move) {
    const before = orderOf(book);
    if (!move(book)) return false;
    this.done.push(before);
    this.undone.length = 0;
    return true;
  }

  // A section added, removed or changed in kind: an older order would lose or bring it back.
  clear() {
    this.done.length = 0;
    this.undone.length = 0;
  }

  // Puts the order before the last move (-1) or after the last undo (1) back; false when none.
  step(book, step) {
    const [from, to] = step < 0 ? [this.done, this.undone] : [this.undone, this.done];
    const order = from.pop();
    if (!order) return false;
    const now = orderOf(book);
    // Changed since by other means (a section added or taken away elsewhere): never lose it.
    if (!sameSections(order, now)) {
      this.clear();
      return false;
    }
    to.push(now);
    restore(order);
    return true;
  }
}
