// Text for people. Section texts and the operator's own words are bytes of
// the ANSI code page they were written in; they are decoded from it and
// shown as characters (text_escape.h says what is escaped): to a console
// as wide characters, to a pipe or a file as UTF-8.
#pragma once

#include <string>

namespace ctl {

// The text in double quotes, decoded from the ANSI code page and escaped,
// as UTF-8.
std::string TextQuoted(const std::string& ansi);

// Writes UTF-8 text to standard output or standard error, as the stream
// wants it (wide characters on a console).
void Out(const std::string& utf8);
void Err(const std::string& utf8);

// Flushes standard output; when its reader is gone (a closed pipe), ends
// the tool at once and quietly, with exit code 0, as a follower whose
// reader has left has nothing more to do.
void FlushOrEnd();

}  // namespace ctl
