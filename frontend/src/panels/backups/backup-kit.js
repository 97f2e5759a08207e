// The author's backup settings, kept by the window (the back end keeps none): the backup folder
// and how often the open book is backed up. Also the one way a backup is run, with the clock.
const kKey = "sorvel.backups";
export const kSchedules = { off: "Only when I ask", hourly: "Every hour while I write", daily: "Once a day" };
const kEvery = { hourly: 3600e3, daily: 86400e3 };

export function backupSettings() {
  try {
    const stored = JSON.parse(localStorage.getItem(kKey) ?? "{}");
    return { folder: stored.folder ?? "", schedule: kSchedules[stored.schedule] ? stored.schedule : "off", last: stored.last ?? {} };
  } catch {
    return { folder: "", schedule: "off", last: {} };
  }
}

export function saveBackupSettings(settings) {
  localStorage.setItem(kKey, JSON.stringify(settings));
}

// Backs the project up under its own title now; resolves to { bookName, entries }.
export async function backUpNow(invoke, projectPath) {
  const settings = backupSettings();
  if (!settings.folder) throw new Error("Choose a backup folder first.");
  const result = await invoke("backup_run_project", { projectPath, target: settings.folder, now: new Date().toISOString() });
  settings.last[projectPath] = Date.now();
  saveBackupSettings(settings);
  return result;
}

// Whether the schedule asks for a backup of this book now.
export function backupDue(projectPath) {
  const settings = backupSettings();
  const every = kEvery[settings.schedule];
  return Boolean(settings.folder && every && Date.now() - (settings.last[projectPath] ?? 0) >= every);
}

// "2 hours ago" for a past moment.
export function ago(text) {
  const ms = Date.now() - new Date(text).getTime();
  if (Number.isNaN(ms)) return "at an unknown time";
  const minutes = Math.round(ms / 60e3);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes} minute${minutes === 1 ? "" : "s"} ago`;
  const hours = Math.round(minutes / 60);
  if (hours < 48) return `${hours} hour${hours === 1 ? "" : "s"} ago`;
  return `${Math.round(hours / 24)} days ago`;
}
