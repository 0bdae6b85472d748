// console.h - console lines and the beep.
#ifndef TALMO_TEXT_CONSOLE_H
#define TALMO_TEXT_CONSOLE_H

#include "text/text.h"

// Writes text and ends the line. When the break key has been pressed, drops
// the keys typed ahead and ends the run with kExitBreak instead, writing
// nothing. A text that does not fit the rest of the current row, but fits a
// whole row, starts on the next row. Never fails.
void ConsoleLine(const Text& text);

// The two halves of ConsoleLine without the break check, as the "SCRN:"
// device writes a line: the text (with the same fit rule), then the line end.
void ConsoleText(const Text& text);
void ConsoleNewLine();

// Writes the bytes from the cursor on, wrapping at the last column, with no
// fit rule and no line end.
void ConsoleWrite(const Text& text);

// Around a message written with ConsoleWrite, such as a stop's. On a screen
// the message starts a new line and the cursor stays right after it. On a
// log it is a line of its own: no empty line before it, and its line ended,
// so that whatever the log gets next starts a line.
void ConsoleStartMessage();
void ConsoleEndMessage();

// One beep of about 0.44 s. Never fails.
void Beep();

#endif  // TALMO_TEXT_CONSOLE_H
