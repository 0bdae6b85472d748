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

Text LaunchBatchName(const Text& directory, const Text& node) {
  TextBuilder name(kAtBatchName);
  name.Append(directory);
  name.Append(Lit("\\DOWC"));
  name.Append(node);
  name.Append(Lit(".BAT"));
  return name.Finish();
}

// The places that writing each line of the launch batch stops at.
constexpr Site kLineSites[] = {kAtBatchLine1, kAtBatchLine2, kAtBatchLine3,
                               kAtBatchLine4, kAtBatchLine5, kAtBatchLine6};
constexpr unsigned kLines = sizeof kLineSites / sizeof kLineSites[0];

}  // namespace

void WriteLaunchBatch(const Text& directory, const Text& node,
                      const Text& bbs_command) {
  const Text lines[kLines] = {Lit("@ECHO OFF"), bbs_command, kRule,
                              kCreatedBy,       kNotice,     kRule};
  Text name = LaunchBatchName(directory, node);
  OpenTextFile(kAtBatchOpen, kChannel, name, Direction::kWrite);
  WriteLines(kLineSites, kChannel, lines, kLines);
  CloseTextFile(kAtBatchClose, kChannel);
  // Where the platform's writes need it, the batch is read back: the BBS
  // starts from what the disk holds, not from what was handed over.
  ReadBackTextFile(kAtBatchReadBack, kChannel, name, lines, kLines);
  EndRun(kExitDone);
}
