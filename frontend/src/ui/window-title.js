// The main window's title is the desktop side's: the page's own title follows it, and the
// document state goes to `native_document_state`, which keeps only the newest one it was given.
export function showDocumentTitle(title, { dirty = false, path = null } = {}) {
  if (document.title !== title) document.title = title;
  return window.__SORVEL__
    .invoke("native_document_state", {
      document: { title, dirty, path, recent: [], recentLabel: "Recent books", emptyLabel: "No recent books" },
    })
    .catch(() => {});
}
