// The toolkit takes the user's locale for the whole process when the window starts. Numbers the
// program writes and reads (style sheets, PDF operators, JSON, measures in messages) must keep a
// decimal point whatever that locale is, so the numeric part goes back to the C locale.
#pragma once

namespace sorvel::appconfig {

// Call after the toolkit has set the locale: numbers are formatted and parsed as in "C", the
// rest of the user's locale (messages, dates, collation) stays.
void keep_numbers_in_c_locale();

}  // namespace sorvel::appconfig
