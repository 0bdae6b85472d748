// textfile.h - numbered text-file channels: lines of bytes read up to CR,
// 0x1A or the end of the file, and written with CR LF.
// No operation returns a failure: each stops the run with its number.
#ifndef TALMO_TEXT_TEXTFILE_H
#define TALMO_TEXT_TEXTFILE_H

#include "text/text.h"

enum class Direction { kRead, kWrite };

// Opens name on channel for reading or writing. Names are matched without
// regard to the case of a-z. A name that begins with a reserved device
// ("NULL:", "SCRN:", "CONS:", "KYBD:", "LPT1:"-"LPT3:", "COM1:"-"COM4:")
// opens that device, whatever follows its colon. Writing empties an existing
// file, or creates it; the platform keeps other writers out of it until it
// is closed. Stops with 64 (a name that is empty, holds "*" or "?", or is
// not a device's and longer than 255 bytes), 55 (channel open), 54 or 244
// (device), or the number of the platform's failure: 70 when another run
// has the file open for writing.
void OpenTextFile(Site site, int channel, const Text& name,
                  Direction direction);

// The next line, without its end. Stops with 52, 54, 62 (no byte before
// the end or a 0x1A), 15 (longer than 32,750 bytes) or a platform failure.
Text ReadLine(Site site, int channel);

// Writes text, then CR LF, each handed to the platform at once. Stops with
// 52, 54, 61 (disk full), 57 (device full), 244 (printer) or a platform
// failure, and with 129 or 143 when the platform has a request from outside
// to end the run for a disk file. A disk file whose write fails, or is cut
// short so, is emptied before the stop, so a file that was meant to be
// whole is never left holding only part.
void WriteLine(Site site, int channel, const Text& text);

// Writes each of the count lines as WriteLine does, line i stopping at
// sites[i]; the channel is looked up once for them all.
void WriteLines(const Site* sites, int channel, const Text* lines,
                unsigned count);

// Writes text to the process's standard output as it stands, outside the
// channels: a help text, say. Stops with 61 on a short write to a disk file,
// 57 on one to a device, or the number of the platform's failure; what was
// written stays, as standard output may be a log that is added to.
void WriteStandardOutput(Site site, const Text& text);

// Reads the file name, which channel has written and closed, back on
// channel and compares it with the lines given to WriteLine, each with its
// CR LF; only where the platform's writes need reading back, and never on a
// device. A difference is a failed write: the file is emptied and the run
// stops with 61 (disk full). Stops with the number of the open's or the
// platform's failure when the file cannot be read.
void ReadBackTextFile(Site site, int channel, const Text& name,
                      const Text* lines, unsigned count);

// Closes channel; a channel that is not open is no failure. Stops with the
// platform's failure; the channel is closed all the same. A request from
// outside to end the run that came before a disk file written on channel
// is closed is taken as WriteLine takes it.
void CloseTextFile(Site site, int channel);

// Closes every open channel, the most recent first, until one fails.
// Reports nothing.
void CloseAllTextFiles();

#endif  // TALMO_TEXT_TEXTFILE_H
