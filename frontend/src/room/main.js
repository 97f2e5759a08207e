// The writing room's entry: the shelf opens a book into it.
import { Room } from "./room.js";

export function openRoom(host, path, opened, options) {
  return new Room(host, path, opened, options);
}
