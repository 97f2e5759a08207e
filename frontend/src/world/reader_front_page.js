// The maps, timelines and boards a World reader shows on its front page. The reader draws them
// only where a page layout holds a block for them, so the choice lives in the front page's layout
// (the one that belongs to no entry): ticking one adds its block there, unticking removes it.
import { newId } from "../room/ids.js";

const kFrontPageBlocks = 64;  // the most blocks a page layout holds

const frontPage = (world) => (world.wikiPages ?? []).find((layout) => (layout.entryId ?? null) === null) ?? null;
const holds = (layout, { kind, sourceId }) =>
  (layout?.blocks ?? []).some((block) => block.kind === kind && (block.sourceId ?? "") === sourceId);

// Everything the World has that a reader page can draw, with the words that name it and whether
// it is chosen now: what the front page holds, or everything when the World has no front page
// layout yet (the timeline of every event standing for the separate lines, and only maps that
// have a picture).
export function frontPageChoices(world) {
  const choices = [];
  for (const map of world.maps ?? []) {
    if (typeof map.id === "string" && map.id.trim()) {
      // A map without its picture cannot be drawn, so it is not chosen unless the author asks.
      const drawable = typeof map.image === "string" && map.image.trim() !== "";
      choices.push({ kind: "map", sourceId: map.id, words: `Map “${map.name || "Untitled map"}”`, byDefault: drawable });
    }
  }
  if ((world.events ?? []).length) {
    choices.push({ kind: "timeline", sourceId: "", words: "Timeline of every event", byDefault: true });
  }
  for (const track of world.tracks ?? []) {
    if (typeof track.id === "string" && track.id) {
      choices.push({ kind: "timeline", sourceId: track.id, words: `Timeline “${track.name || "Untitled line"}”`, byDefault: false });
    }
  }
  for (const board of world.boards ?? []) {
    // Boards whose id begins with two underscores are the screens' own and never drawn.
    if (typeof board.id === "string" && board.id && !board.id.startsWith("__")) {
      choices.push({ kind: "canvas", sourceId: board.id, words: `Board “${board.name || "Untitled board"}”`, byDefault: true });
    }
  }
  const layout = frontPage(world);
  return choices.map(({ byDefault, ...choice }) => ({ ...choice, chosen: layout ? holds(layout, choice) : byDefault }));
}

// Whether the front page already shows exactly the chosen ones (then the World need not change).
export function frontPageMatches(world, choices) {
  const layout = frontPage(world);
  return choices.every((choice) => holds(layout, choice) === choice.chosen);
}

// Makes the front page show exactly the chosen ones, keeping its other blocks and their order; a
// new front page begins with the World's description, which is what a page without a layout shows.
// Answers a sentence when the page would hold too many blocks (then nothing is changed).
export function placeOnFrontPage(world, choices) {
  let layout = frontPage(world);
  const blocks = (layout?.blocks ?? []).filter((block) =>
    !choices.some((choice) => !choice.chosen && block.kind === choice.kind && (block.sourceId ?? "") === choice.sourceId));
  const added = choices.filter((choice) => choice.chosen && !holds(layout, choice))
    .map(({ kind, sourceId }) => ({ id: newId(), kind, sourceId }));
  if (!layout && !added.length) return null;
  const start = layout ? [] : [{ id: newId(), kind: "article" }];
  const next = [...start, ...blocks, ...added];
  if (next.length > kFrontPageBlocks) return `The front page holds at most ${kFrontPageBlocks} blocks.`;
  if (!layout) {
    layout = { blocks: [] };
    world.wikiPages = [...(world.wikiPages ?? []), layout];
  }
  layout.blocks = next;
  if (!layout.blocks.length) world.wikiPages = world.wikiPages.filter((l) => l !== layout);
  return null;
}
