// Cloud backup of the book on the author's Sorvel Cloud account: its state in words (never
// uploaded, up to date, changed on this computer, newer in the cloud, an upload waiting to be
// finished), the size review before an upload, upload and its retry or discard, update of this
// book from a newer cloud revision, and restore of a cloud book as a new book on this computer.
// The recovery versions the book's cloud updates kept can be put back. A book of a series says so,
// with what its backups carry of the series. The sign-in token lives
// only in this window's memory; this device remembers, per book, which cloud book it belongs
// to, the revision last seen and a waiting upload's operation (the shelf reads the same memory).
import { bookDateTime } from "../../ui/book-dates.js";
import { el, statusLine } from "../../ui/panel-kit.js";
import { backInSeriesWords, bookSeries, seriesLine, seriesWords, versionSeriesWords } from "./cloud-series.js";

export const title = "Cloud backup";
export const menu = "Book";
export const key = "KeyU";  // Ctrl+Alt+U

const kDefaultAddress = "https://api.sorvel.app/";
let signedInToken = "";  // never written anywhere

const unstored = new Map();  // when the window keeps no local storage
export function remembered(projectPath) {
  try {
    return JSON.parse(localStorage.getItem(`sorvel.cloud.${projectPath}`) || "{}");
  } catch {
    return { ...(unstored.get(projectPath) || {}) };
  }
}
function remember(projectPath, state) {
  try {
    localStorage.setItem(`sorvel.cloud.${projectPath}`, JSON.stringify(state));
  } catch {
    unstored.set(projectPath, { ...state });
  }
}

function newId() {
  if (crypto.randomUUID) return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

const kStateWords = {
  never: "Never backed up to the cloud",
  pending: "A backup is waiting to be finished",
  confirmed: "A backup is waiting to be finished",
  newer: "The cloud holds a newer version",
  synced: "Up to date with the cloud",
  changed: "Changed since the last backup",
};

// A book's cloud state from this device's memory and the book's local fingerprint alone (no
// request to the cloud). An upload's operation identifier is remembered until the upload is
// finished or discarded, so a remembered one means a backup is waiting to be finished.
export async function cloudState(invoke, projectPath) {
  const state = remembered(projectPath);
  if (state.operationId) return "pending";
  if (state.newerRevision) return "newer";
  if (!state.revision) return "never";
  const now = await invoke("cloud_local_fingerprint", { projectPath });
  return now === (state.fingerprint || "") ? "synced" : "changed";
}
export const cloudStateWords = (state) => kStateWords[state] || "";

// Restores a cloud book as a new book beside the books the shelf makes ("Sorvel" in the author's
// documents), remembers which cloud book it is, and says where it went and whether it is back in
// its series.
// The cloud gives only its latest version: the revision last seen is asked for (or the first),
// and when the cloud holds a later one, its refusal names it and that one is fetched.
export async function restoreCloudBook(invoke, { backendUrl, token, accountId, cloudBookId, revision }) {
  const documents = await invoke("get_documents_dir", {}).catch(() => null);
  const parentDir = documents ? `${documents.replace(/\/+$/, "")}/Sorvel` : null;
  const fetch = (wanted) => invoke("cloud_restore_snapshot", { input: { backendUrl, token, cloudBookId, revision: wanted,
    accountId, parentDir } });
  let result;
  try {
    result = await fetch(revision || 1);
  } catch (error) {
    const later = reason(error);
    if (later.code !== "revision_conflict" || !(later.book?.revision > 0)) throw error;
    result = await fetch(later.book.revision);
  }
  remember(result.path, { accountId, backendUrl, cloudBookId: result.cloud.id, revision: result.cloud.revision,
    fingerprint: result.local_fingerprint });
  const series = await bookSeries(invoke, result.path);
  const back = series ? ` ${backInSeriesWords(series)}` : "";
  return { result, words: `Restored “${result.manifest.name}” as a new book in ${result.path}.${back}` };
}

// The service's address, which only an author using another service than Sorvel's own changes:
// folded away under its summary unless it already names another service. For whoever drives the
// window, the page's data says whether it is open (`cloudService`).
export function serviceChoice(prefix, address) {
  const choice = el("details", { class: "cloud-service", open: address.value.trim() !== kDefaultAddress },
    el("summary", { id: `${prefix}-service` }, "Another cloud service"),
    el("label", {}, "Its address ", address));
  const shown = () => { document.body.dataset.cloudService = choice.open ? "open" : "closed"; };
  choice.addEventListener("toggle", shown);
  shown();
  return choice;
}

// A cloud error object (or any refusal) in the author's words.
function reason(error) {
  try {
    const parsed = JSON.parse(String(error));
    if (parsed && parsed.detail) return parsed;
  } catch { /* a plain sentence */ }
  return { code: "local_cloud_error", detail: String(error) };
}

function megabytes(bytes) {
  return `${(bytes / 1048576).toFixed(bytes < 10485760 ? 1 : 0)} MB`;
}

const kKindWords = { manuscript: "Manuscript", media: "Pictures, sound and fonts", exports: "Exported files",
  drafts: "Drafts", history: "Snapshots", other: "Other files" };

export async function mount(container, context) {
  const { invoke, projectPath } = context;
  const { line, say, step } = statusLine();
  line.style.overflowWrap = "anywhere";  // a restored book's long folder name wraps
  let state = remembered(projectPath);
  const account = el("input", { id: "cloud-account", autocomplete: "username", "aria-label": "Account",
    placeholder: "The e-mail address of your Sorvel account", value: state.accountId || "" });
  const token = el("input", { id: "cloud-token", type: "password", autocomplete: "off",
    "aria-label": "Sign-in code", placeholder: "Paste the sign-in code from your account page" });
  token.value = signedInToken;
  const address = el("input", { id: "cloud-address", "aria-label": "Cloud service address",
    value: state.backendUrl || kDefaultAddress });
  const service = serviceChoice("cloud", address);
  const where = el("p", { id: "cloud-state" });
  const inSeries = seriesLine();
  const sizes = el("ul", { id: "cloud-sizes", class: "proof-list", "aria-label": "Size of the book" });
  const reviewSize = el("button", { type: "button", id: "cloud-size" }, "Review the size");
  const upload = el("button", { type: "button", id: "cloud-upload" }, "Back up to the cloud");
  const discard = el("button", { type: "button", id: "cloud-discard" }, "Discard the waiting backup");
  const update = el("button", { type: "button", id: "cloud-update" }, "Bring in the cloud version");
  const restoreId = el("input", { id: "cloud-restore-book", "aria-label": "Cloud book to restore",
    placeholder: "The cloud book’s code from your account page", value: state.cloudBookId || "" });
  const restore = el("button", { type: "button", id: "cloud-restore" }, "Restore as a new book");
  const openRestored = el("button", { type: "button", id: "cloud-open-restored", hidden: "" }, "Open the restored book");
  const versions = el("ul", { id: "cloud-versions", class: "proof-list", "aria-label": "Versions kept by cloud updates" });
  const versionsTitle = el("h3", {}, "Versions kept by cloud updates");
  const said = (text, kind) => {
    say(text, kind);
    document.body.dataset.cloudSaid = text;
  };

  const fingerprint = () => invoke("cloud_local_fingerprint", { projectPath }).catch(() => "");
  const save = () => remember(projectPath, state);
  const signIn = () => {
    signedInToken = token.value;
    state.accountId = account.value.trim();
    state.backendUrl = address.value.trim();
    save();
    if (!signedInToken || !state.accountId) {
      said("Sign in first: your account and the sign-in code from your account page.", "bad");
      return false;
    }
    return true;
  };

  async function draw() {
    const now = await cloudState(invoke, projectPath).catch(() => (state.revision ? "changed" : "never"));
    const words = {
      pending: "A backup was started and is waiting to be finished. Back up again to finish it, or discard it.",
      confirmed: "The cloud has this book’s latest backup; back up again to finish, or discard the waiting copy.",
      newer: `The cloud holds a newer version (revision ${state.newerRevision}) than this computer.`,
      never: "This book has never been backed up to the cloud.",
      synced: `Up to date with the cloud (revision ${state.revision}).`,
      changed: `Changed on this computer since the cloud’s revision ${state.revision}.`,
    }[now];
    where.textContent = words;
    container.dataset.cloudState = now;
    document.body.dataset.cloud = now;
    discard.hidden = !state.operationId;
    update.hidden = !state.newerRevision;
    const place = await bookSeries(invoke, projectPath);
    inSeries.textContent = seriesWords(place);
    inSeries.hidden = !place;
    document.body.dataset.cloudSeries = inSeries.textContent;
    await listVersions(place);
  }

  // The versions that cloud updates kept of this book, newest first, each can be put back. Each
  // was kept with the series link the book had, so for a book in a series it brings that back.
  async function listVersions(place = null) {
    const listed = await invoke("list_snapshots", { projectPath }).catch(() => []);
    const kept = listed.filter((s) => s.file.startsWith("cloud-recovery:"));
    const why = { "pre-cloud-restore": "before a kept version was put back",
      "pre-cloud-update": "before a cloud version came in", "pre-cloud-update-conflict": "before a cloud version came in" };
    const saved = versionSeriesWords(place);
    const lines = kept.map((version) => {
      return `${bookDateTime(version.createdAt, context.book?.metadata?.language)}, ${version.wordCount.toLocaleString()} words, ` +
        `kept ${why[version.reason] || "by the cloud"}.${saved ? ` ${saved}` : ""} `;
    });
    versions.replaceChildren(...kept.map((version, i) => el("li", {}, lines[i],
      el("button", { type: "button", id: `cloud-version-${i}`, onclick: () => putBack(version) }, "Put this version back"))));
    versions.hidden = versionsTitle.hidden = kept.length === 0;
    document.body.dataset.cloudVersions = lines.map((line) => line.trim()).join("|");
  }

  // `write` replaces the book on disk and answers what was done; the room then shows the book as it
  // now is (which closes this panel) and says so. From the write on, nothing the room still shows
  // is saved over it.
  async function replaced(write) {
    if (!context.readAnew) return write();
    context.status?.(await context.readAnew(write));
  }

  async function putBack(version) {
    if (!(await context.save())) return said("The book could not be saved, so nothing was put back.", "bad");
    const expectedFingerprint = await fingerprint();
    try {
      said("Putting the kept version back; the book as it is now is kept in turn…");
      await replaced(async () => {
        await invoke("cloud_restore_recovery", { projectPath, file: version.file, expectedFingerprint });
        const done = "The kept version is back. The book as it was is kept among these versions.";
        said(done, "good");
        return done;
      });
      await draw();
    } catch (error) {
      refused(error);
    }
  }

  function refused(error) {
    const r = reason(error);
    if (r.code === "revision_conflict" && r.book) {
      state.newerRevision = r.book.revision;
      state.cloudBookId = r.book.id;
      save();
    }
    said(r.detail, "bad");
    draw();
  }

  reviewSize.addEventListener("click", async () => {
    try {
      say("Measuring the book…");
      const report = await invoke("cloud_size_report", { projectPath });
      sizes.replaceChildren(...report.categories.filter((c) => c.files > 0).map((c) =>
        el("li", {}, `${kKindWords[c.kind] || c.kind}: ${megabytes(c.bytes)} in ${c.files} file${c.files === 1 ? "" : "s"}`)));
      const over = report.sourceBytes > report.maxExpandedBytes;
      say(`${megabytes(report.sourceBytes)} in ${report.fileCount} files; the cloud takes books up to ` +
        `${megabytes(report.maxExpandedBytes)} (${megabytes(report.maxArchiveBytes)} once packed).` +
        (over ? " This book is too large for the cloud." : ""), over ? "bad" : "info");
    } catch (error) {
      refused(error);
    }
  });

  upload.addEventListener("click", async () => {
    if (!signIn()) return;
    if (!(await context.save())) return said("The book could not be saved, so it was not backed up.", "bad");
    state.cloudBookId = state.cloudBookId || newId();
    state.operationId = state.operationId || newId();
    state.operationBase = state.operationBase ?? (state.revision || 0);
    save();
    try {
      said("Packing the book and sending it to the cloud…");
      const result = await invoke("cloud_upload_snapshot", { input: { projectPath, backendUrl: state.backendUrl,
        token: signedInToken, cloudBookId: state.cloudBookId, baseRevision: state.operationBase,
        operationId: state.operationId, accountId: state.accountId } });
      await invoke("cloud_discard_pending_snapshot", { input: { accountId: state.accountId,
        operationId: state.operationId } }).catch(() => {});
      Object.assign(state, { revision: result.revision, fingerprint: result.local_fingerprint,
        operationId: null, operationBase: null, newerRevision: null });
      save();
      restoreId.value = state.cloudBookId;
      said(`Backed up as revision ${result.revision}.`, "good");
      await draw();
    } catch (error) {
      const r = reason(error);
      // Only an upload that may have reached the cloud is kept for a retry; a refusal, or a
      // failure before any of the book was sent (a sign-in that fails), leaves nothing waiting.
      if (r.retry !== true) {
        await invoke("cloud_discard_pending_snapshot", { input: { accountId: state.accountId,
          operationId: state.operationId } }).catch(() => {});
        state.operationId = null;
        state.operationBase = null;
        save();
      }
      refused(error);
    }
  });

  discard.addEventListener("click", async () => {
    const done = await step("Discarding the waiting backup…", () => invoke("cloud_discard_pending_snapshot",
      { input: { accountId: account.value.trim(), operationId: state.operationId } }));
    if (done === undefined) return;
    state.operationId = null;
    state.operationBase = null;
    save();
    say("The waiting backup was discarded. The book on this computer is unchanged.", "good");
    draw();
  });

  update.addEventListener("click", async () => {
    if (!signIn()) return;
    if (!(await context.save())) return say("The book could not be saved, so it was not updated.", "bad");
    const expectedFingerprint = await fingerprint();
    const projectId = context.room?.manifest?.projectId || "";
    try {
      say("Bringing in the cloud version; this book is kept as a recovery copy…");
      await replaced(async () => {
        const result = await invoke("cloud_update_snapshot", { input: { projectPath, expectedFingerprint, projectId,
          protectLocalEdits: true, backendUrl: state.backendUrl, token: signedInToken, cloudBookId: state.cloudBookId,
          revision: state.newerRevision, accountId: state.accountId } });
        Object.assign(state, { revision: result.cloud.revision, fingerprint: result.local_fingerprint, newerRevision: null });
        save();
        const done = `This book now holds the cloud’s revision ${result.cloud.revision}. The version it replaced is ` +
          "kept among the book’s snapshots.";
        said(done, "good");
        return done;
      });
      await draw();  // its state, its series and the version just kept
    } catch (error) {
      refused(error);
    }
  });

  restore.addEventListener("click", async () => {
    if (!signIn()) return;
    const revision = restoreId.value.trim() === state.cloudBookId ? state.revision : 0;
    try {
      said("Downloading and checking the cloud book…");
      const { result, words } = await restoreCloudBook(invoke, { backendUrl: state.backendUrl, token: signedInToken,
        cloudBookId: restoreId.value.trim(), revision, accountId: state.accountId });
      said(`${words} It is on the shelf.`, "good");
      openRestored.hidden = false;
      openRestored.onclick = () => context.openProject?.(result.path);
      openRestored.focus();
    } catch (error) {
      refused(error);
    }
  });

  container.append(
    el("p", {}, "Keep a copy of this book on your Sorvel Cloud account and bring it to other computers."),
    el("label", {}, "Account ", account), el("label", {}, "Sign-in code ", token),
    service,
    where, inSeries, el("div", { class: "row" }, reviewSize, upload, discard, update), sizes,
    el("h3", {}, "Restore a cloud book on this computer"),
    el("div", { class: "row" }, restoreId, restore, openRestored),
    versionsTitle, versions, line);
  await draw();
}
