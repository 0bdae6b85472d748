// launch_batch.cc - writing the launch batch and ending the run.
#include "batch/launch_batch.h"

#include "text/textfile.h"

namespace {

constexpr int kChannel = 1;

// The banner after the command line: comment text that a running batch
// never reaches, since the BBS takes over at line 2.
constexpr Text kRule = Lit("REM  ===================================== ");
constexpr Text kCreatedBy = Lit("REM   This file was created by TALMO v1.1  ");
constexpr Text kNotice = Lit("REM    Rewritten for each call; do not edit");
static_assert(kRule.len == 43 && kCreatedBy.len == 43 && kNotice.len == 43,
              "banner lines are 43 characters");

Text LaunchBatchName(Text directory, Text node) {
  TextBuilder name(kAtBatchName);
  name.Append(directory);
  name.Append(Lit("\\DOWC"));
  name.Append(node);
  name.Append(Lit(".BAT"));
  return name.Finish();
}

}  // namespace

void WriteLaunchBatch(Text directory, Text node, Text bbs_command) {
  const Text lines[] = {Lit("@ECHO OFF"), bbs_command, kRule,
                        kCreatedBy,       kNotice,     kRule};
  OpenTextFile(kAtBatchOpen, kChannel, LaunchBatchName(directory, node),
               Direction::kWrite);
  unsigned site = kAtBatchLine1;
  for (const Text& line : lines) {
    WriteLine(static_cast<Site>(site++), kChannel, line);
  }
  CloseTextFile(kAtBatchClose, kChannel);
  EndRun(kExitDone);
}
