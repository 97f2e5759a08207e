// `sorvel invoke`: commands without a window.
#pragma once

namespace sorvel::app {

// `NAME [JSON | - | @FILE]`: one command. The arguments object is the JSON text given, standard
// input ("-") or a file's content ("@FILE"); one command-line argument holds at most 128 KiB on
// Linux, so a whole book travels the other two ways. Prints the answer as compact JSON on stdout
// (exit 0) or the error text on stderr (exit 1); emitted events go to stderr as JSON lines
// {"event":NAME,"payload":PAYLOAD}. Exit 2 for a bad command line or unreadable arguments.
//
// `--lines`: several commands in one process, so flows whose state lives in memory can be
// scripted. Reads one JSON object per line from stdin, {"command":NAME,"args":{...}}, runs each
// after the previous answered, and writes one line per command to stdout, {"ok":ANSWER} or
// {"error":TEXT}, preceded by a line {"event":NAME,"payload":PAYLOAD} for each event the command
// emits. Blank lines are passed over; it ends at the end of its input with exit 0.
int run_invoke(int argc, char** argv);

}  // namespace sorvel::app
