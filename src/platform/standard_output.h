#pragma once

#include <QString>

#include <cstdio>

namespace quirefold {

// Readies standard output to take a whole file. It then carries bytes as
// they are: Windows would turn each line feed of a PDF into CR LF. A reader
// that goes away (`| head`) makes the write fail instead of ending the
// process by SIGPIPE, so that the run still removes its temporary file and
// reports it.
void prepare_standard_output();

// Writes `text` to `stream` at once: to a Windows console as its own
// UTF-16 characters, which show right whatever its code page (Chinese in
// cmd); to a file, a pipe or a terminal elsewhere as UTF-8.
void write_text(FILE* stream, const QString& text);

// Whether standard output is a terminal, where a PDF would only garble
// the screen.
bool standard_output_is_terminal();

// Whether standard error is a terminal, where a line may be written over.
bool standard_error_is_terminal();

// The columns of the terminal standard error shows in, now (a window may be
// resized); 80, a terminal's usual width, where it does not say.
int standard_error_columns();

}  // namespace quirefold
