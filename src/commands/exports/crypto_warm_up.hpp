// OpenSSL sets itself up on its first use in a process (its configuration read, its providers
// and random generator made ready), a few milliseconds that an export would otherwise wait for
// when it names its temporary file and when it adds its event to the book's ledger.
#pragma once

#include <future>

namespace sorvel::commands {

// Starts that set-up on a thread beside the caller; the result only joins it (at the latest when
// it goes). Nothing is started when no thread is to be had: the first use then sets it up.
std::future<void> warm_up_crypto_beside();

}  // namespace sorvel::commands
