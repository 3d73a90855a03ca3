// Whether the user's locale is UTF-8, decided once for the screen and for the
// command line's text output alike.
#pragma once

// True when the first of LC_ALL, LC_CTYPE and LANG that is set names UTF-8
// or utf8 (so a locale that is named but not installed counts too); false
// for none, C or POSIX; for any other name, when nl_langinfo(CODESET) says
// UTF-8 after setlocale. The process's own locale is left as it was.
bool LocaleIsUtf8();
