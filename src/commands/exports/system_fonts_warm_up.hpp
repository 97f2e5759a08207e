// fontconfig reads its configuration and its list of the installed fonts on its first lookup in
// a process: several milliseconds that an EPUB export would wait for when its design names a
// face the program does not carry (Georgia, the face of every new book).
#pragma once

#include <future>

namespace sorvel::commands {

// Starts that reading on a thread beside the caller; the result only joins it (at the latest
// when it goes). Nothing is started when no thread is to be had: the first lookup then reads.
std::future<void> warm_up_system_fonts_beside();

}  // namespace sorvel::commands
