// A list just opened under its control goes above it instead when the window has no room for it
// below (a control near the foot of the screen).
export function placeList(list) {
  list.classList.remove("above");
  const box = list.getBoundingClientRect();
  if (box.bottom <= window.innerHeight) return;
  const control = list.parentElement.getBoundingClientRect();
  if (control.top - box.height >= 0) list.classList.add("above");
}
