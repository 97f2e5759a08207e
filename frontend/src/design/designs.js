// The designs the program ships (resources/designs/designs.json, which the back end reads too):
// each a complete style profile under its key, with the name and summary the design screen shows.
import designs from "../../../resources/designs/designs.json";

export const builtInDesigns = () => designs;
