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

// One line of the launch batch, and the place its writing stops at.
struct BatchLine {
  Site site;
  Text text;
};

}  // namespace

void WriteLaunchBatch(Text directory, Text node, Text bbs_command) {
  const BatchLine lines[] = {
      {kAtBatchLine1, Lit("@ECHO OFF")}, {kAtBatchLine2, bbs_command},
      {kAtBatchLine3, kRule},            {kAtBatchLine4, kCreatedBy},
      {kAtBatchLine5, kNotice},          {kAtBatchLine6, kRule}};
  OpenTextFile(kAtBatchOpen, kChannel, LaunchBatchName(directory, node),
               Direction::kWrite);
  for (const BatchLine& line : lines) WriteLine(line.site, kChannel, line.text);
  CloseTextFile(kAtBatchClose, kChannel);
  EndRun(kExitDone);
}
