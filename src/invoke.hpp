// `sorvel invoke NAME [JSON]`: one command without a window.
#pragma once

namespace sorvel::app {

// args: NAME and optionally the arguments object as JSON text. Prints the answer as
// compact JSON on stdout (exit 0) or the error text on stderr (exit 1); emitted events
// go to stderr as JSON lines {"event":NAME,"payload":PAYLOAD}. Exit 2 for a bad command line.
int run_invoke(int argc, char** argv);

}  // namespace sorvel::app
