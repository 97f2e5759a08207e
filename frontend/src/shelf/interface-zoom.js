// Interface size: Ctrl+= (or Ctrl++) enlarges the whole window one step, Ctrl+- makes it one
// step smaller and Ctrl+0 returns to the usual size. The steps are the sizes the window allows;
// the new size is said in words in a polite live region, and a refusal is said the same way.
export const INTERFACE_SIZES = [1, 1.25, 1.5, 1.75, 2];

export function nextInterfaceSize(current, key) {
  const at = Math.max(0, INTERFACE_SIZES.indexOf(current));
  if (key === "=" || key === "+") return INTERFACE_SIZES[Math.min(at + 1, INTERFACE_SIZES.length - 1)];
  if (key === "-") return INTERFACE_SIZES[Math.max(at - 1, 0)];
  if (key === "0") return 1;
  return null;
}

export function installInterfaceZoom(sorvel, doc = document) {
  let size = 1;
  const status = doc.createElement("div");
  status.className = "interface-size-status";
  status.setAttribute("role", "status");
  status.setAttribute("aria-live", "polite");
  doc.body.append(status);
  doc.addEventListener("keydown", async (event) => {
    if (!event.ctrlKey || event.altKey || event.metaKey) return;
    const next = nextInterfaceSize(size, event.key);
    if (next === null) return;
    event.preventDefault();
    if (next === size) {
      status.textContent = `The interface is already at ${Math.round(size * 100)}%.`;
      return;
    }
    try {
      await sorvel.invoke("set_interface_zoom", { scale: next });
      size = next;
      status.textContent = `Interface size ${Math.round(size * 100)}%.`;
    } catch {
      status.textContent = "The interface size could not be changed in this window.";
    }
  });
  return { size: () => size, status };
}
