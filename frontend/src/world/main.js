// The World screen's entry: the shelf and the writing room open a World into it. The session
// (session.js) holds the World; the screen (world_screen.js) shows and changes it.
import { WorldScreen } from "./world_screen.js";

export { createWorldSession } from "./session.js";

// `options`: { session, title, scope, onClose, invoke, projectPath?, seriesName? }.
export function openWorld(host, options) {
  return new WorldScreen(host, options);
}
