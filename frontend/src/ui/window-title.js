// The main window's title is the desktop side's: the page's own title follows it, and the
// document state goes to `native_document_state`, which keeps only the newest one it was given.
export function showDocumentTitle(title, { dirty = false, path = null } = {}) {
  if (document.title !== title) document.title = title;
  const bridge = globalThis.window?.__SORVEL__;
  // A page shown without the desktop bridge (the front end's own tests) has only its own title.
  if (!bridge) return Promise.resolve();
  return bridge
    .invoke("native_document_state", {
      document: { title, dirty, path, recent: [], recentLabel: "Recent books", emptyLabel: "No recent books" },
    })
    .catch(() => {});
}
