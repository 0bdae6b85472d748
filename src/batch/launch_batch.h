// launch_batch.h - the six-line batch file that starts the BBS.
#ifndef TALMO_BATCH_LAUNCH_BATCH_H
#define TALMO_BATCH_LAUNCH_BATCH_H

#include "text/text.h"

// Writes directory + "\DOWC.BAT" (or "\DOWC" + node + ".BAT"), whose second
// line is bbs_command, and ends the run with status 0. Stops with the file
// layer's number when the file cannot be written, and with 61, the batch
// emptied, when it does not read back as written where the platform's
// writes need reading back.
[[noreturn]] void WriteLaunchBatch(const Text& directory, const Text& node,
                                   const Text& bbs_command);

#endif  // TALMO_BATCH_LAUNCH_BATCH_H
