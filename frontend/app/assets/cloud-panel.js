// Cloud backup of the book on the author's Sorvel Cloud account: its state in words (never
// uploaded, up to date, changed on this computer, newer in the cloud, an upload waiting to be
// finished), the size review before an upload, upload and its retry or discard, update of this
// book from a newer cloud revision, and restore of a cloud book as a new book on this computer.
// The sign-in token lives only in this window's memory; this device remembers, per book, which
// cloud book it belongs to, the revision last seen and a waiting upload's operation.
import { el, statusLine } from "./panel-kit.js";

export const title = "Cloud backup";
export const menu = "Book";
export const key = "KeyU";  // Ctrl+Alt+U

const kDefaultAddress = "https://api.sorvel.app/";
let signedInToken = "";  // never written anywhere

function remembered(projectPath) {
  try {
    return JSON.parse(localStorage.getItem(`sorvel.cloud.${projectPath}`) || "{}");
  } catch {
    return {};
  }
}
function remember(projectPath, state) {
  localStorage.setItem(`sorvel.cloud.${projectPath}`, JSON.stringify(state));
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
  let state = remembered(projectPath);
  const account = el("input", { id: "cloud-account", autocomplete: "username", "aria-label": "Account",
    placeholder: "The e-mail address of your Sorvel account", value: state.accountId || "" });
  const token = el("input", { id: "cloud-token", type: "password", autocomplete: "off",
    "aria-label": "Sign-in code", placeholder: "Paste the sign-in code from your account page" });
  token.value = signedInToken;
  const address = el("input", { id: "cloud-address", "aria-label": "Cloud service address",
    value: state.backendUrl || kDefaultAddress });
  const where = el("p", { id: "cloud-state" });
  const sizes = el("ul", { id: "cloud-sizes", class: "proof-list", "aria-label": "Size of the book" });
  const reviewSize = el("button", { type: "button", id: "cloud-size" }, "Review the size");
  const upload = el("button", { type: "button", id: "cloud-upload" }, "Back up to the cloud");
  const discard = el("button", { type: "button", id: "cloud-discard" }, "Discard the waiting backup");
  const update = el("button", { type: "button", id: "cloud-update" }, "Bring in the cloud version");
  const restoreId = el("input", { id: "cloud-restore-book", "aria-label": "Cloud book to restore",
    placeholder: "The cloud book’s code from your account page" });
  const restoreRevision = el("input", { id: "cloud-restore-revision", type: "number", min: "1",
    "aria-label": "Revision to restore", placeholder: "Revision" });
  const restore = el("button", { type: "button", id: "cloud-restore" }, "Restore as a new book");

  const fingerprint = () => invoke("cloud_local_fingerprint", { projectPath }).catch(() => "");
  const save = () => remember(projectPath, state);
  const signIn = () => {
    signedInToken = token.value;
    state.accountId = account.value.trim();
    state.backendUrl = address.value.trim();
    save();
    if (!signedInToken || !state.accountId) {
      say("Sign in first: your account and the sign-in code from your account page.", "bad");
      return false;
    }
    return true;
  };

  async function draw() {
    let words;
    if (state.operationId) words = "A backup was started and is waiting to be finished. Back up again to finish it, or discard it.";
    else if (state.newerRevision) words = `The cloud holds a newer version (revision ${state.newerRevision}) than this computer.`;
    else if (!state.revision) words = "This book has never been backed up to the cloud.";
    else {
      const now = await fingerprint();
      words = now && now === state.fingerprint ? `Up to date with the cloud (revision ${state.revision}).`
        : `Changed on this computer since the cloud’s revision ${state.revision}.`;
    }
    where.textContent = words;
    container.dataset.cloudState = state.operationId ? "pending" : state.newerRevision ? "newer"
      : state.revision ? "synced" : "never";
    discard.hidden = !state.operationId;
    update.hidden = !state.newerRevision;
  }

  function refused(error) {
    const r = reason(error);
    if (r.code === "revision_conflict" && r.book) {
      state.newerRevision = r.book.revision;
      state.cloudBookId = r.book.id;
      save();
    }
    say(r.detail, "bad");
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
    if (!(await context.save())) return say("The book could not be saved, so it was not backed up.", "bad");
    state.cloudBookId = state.cloudBookId || crypto.randomUUID();
    state.operationId = state.operationId || crypto.randomUUID();
    state.operationBase = state.operationBase ?? (state.revision || 0);
    save();
    try {
      say("Packing the book and sending it to the cloud…");
      const result = await invoke("cloud_upload_snapshot", { input: { projectPath, backendUrl: state.backendUrl,
        token: signedInToken, cloudBookId: state.cloudBookId, baseRevision: state.operationBase,
        operationId: state.operationId, accountId: state.accountId } });
      await invoke("cloud_discard_pending_snapshot", { input: { accountId: state.accountId,
        operationId: state.operationId } }).catch(() => {});
      Object.assign(state, { revision: result.revision, fingerprint: result.local_fingerprint,
        operationId: null, operationBase: null, newerRevision: null });
      save();
      say(`Backed up as revision ${result.revision}.`, "good");
      draw();
    } catch (error) {
      const r = reason(error);
      // A refusal by the service ends the operation; a lost connection keeps it for a retry.
      if (r.code !== "network_error" && r.code !== "local_cloud_error") {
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
      const result = await invoke("cloud_update_snapshot", { input: { projectPath, expectedFingerprint, projectId,
        protectLocalEdits: true, backendUrl: state.backendUrl, token: signedInToken, cloudBookId: state.cloudBookId,
        revision: state.newerRevision, accountId: state.accountId } });
      Object.assign(state, { revision: result.cloud.revision, fingerprint: result.local_fingerprint, newerRevision: null });
      save();
      say(`This book now holds the cloud’s revision ${result.cloud.revision}. The version it replaced is kept ` +
        "among the book’s snapshots.", "good");
      if (context.reopen) await context.reopen();
    } catch (error) {
      refused(error);
    }
  });

  restore.addEventListener("click", async () => {
    if (!signIn()) return;
    const revision = Number(restoreRevision.value);
    try {
      say("Downloading and checking the cloud book…");
      const result = await invoke("cloud_restore_snapshot", { input: { backendUrl: state.backendUrl,
        token: signedInToken, cloudBookId: restoreId.value.trim(), revision, accountId: state.accountId, parentDir: null } });
      remember(result.path, { accountId: state.accountId, backendUrl: state.backendUrl, cloudBookId: result.cloud.id,
        revision: result.cloud.revision, fingerprint: result.local_fingerprint });
      say(`Restored “${result.manifest.name}” as a new book in ${result.path}. It is on the shelf.`, "good");
    } catch (error) {
      refused(error);
    }
  });

  container.append(
    el("p", {}, "Keep a copy of this book on your Sorvel Cloud account and bring it to other computers."),
    el("label", {}, "Account ", account), el("label", {}, "Sign-in code ", token),
    el("label", {}, "Cloud service ", address),
    where, el("div", { class: "row" }, reviewSize, upload, discard, update), sizes,
    el("h3", {}, "Restore a cloud book on this computer"),
    el("div", { class: "row" }, restoreId, restoreRevision, restore), line);
  await draw();
}
