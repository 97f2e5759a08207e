// The writing room's entry: the shelf opens a book into it. The design screen and the preview
// beside the text are panels of the room, bundled with it.
import { Room } from "./room.js";

export * as designPanel from "../design/design_screen.js";
export * as designModel from "../design/design_model.js";
export { builtInDesigns } from "../design/designs.js";
export * as previewPanel from "../preview/preview_panel.js";
export * as pagePanel from "../preview/page_panel.js";
export * as commentsPanel from "./editorial/comments_panel.js";
export * as suggestionsPanel from "./editorial/suggestions_panel.js";
export * as styleSheetPanel from "./editorial/style_sheet_panel.js";
export * as continuityPanel from "./editorial/continuity_panel.js";
export * as proofingPanel from "./spelling/proofing_panel.js";
export { LiveHub, SharedChapter, inOrder } from "./live_share.js";
export { selectionAnchor } from "./editorial/anchor.js";
export { newId } from "./ids.js";
export { sectionTitle } from "./outline/outline.js";

export function openRoom(host, path, opened, options) {
  return new Room(host, path, opened, options);
}
