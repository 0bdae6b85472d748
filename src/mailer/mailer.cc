// mailer.cc - the mailer profiles, and the handler that makes a mailer's
// drop file into the launch batch.
#include "mailer/mailer.h"

#include "batch/launch_batch.h"
#include "mailer/bbs_command.h"
#include "text/textfile.h"
#include "text/words.h"

namespace {

constexpr int kChannel = 1;
constexpr int kMostWords = 6;
constexpr int kRateWord = 2;
constexpr int kFourthWord = 4;

// Tried in this order; the first equal identifier wins.
const MailerProfile kProfiles[] = {
    {Lit("IM"), false, 6, 5, {Lit("/"), Lit("/None")}, 2},
    // FDNC writes no fifth word for a connection without error correction:
    // the marker is then empty, and the empty text is the one listed here.
    {Lit("FDNC"), false, 5, 5, {kEmpty, kEmpty}, 1},
    {Lit("FDSW"), false, 6, 6, {Lit("/NONE"), kEmpty}, 1},
    {Lit("FDML"), true, 6, 6, {Lit("/NONE"), kEmpty}, 1},
};

Text DropFileName(const MailerProfile& profile, const Text& node) {
  if (!profile.node_in_name) return Lit("dobbs.bat");
  TextBuilder name(kAtDropFileName);
  name.Append(Lit("dobbs"));
  name.Append(node);
  name.Append(Lit(".bat"));
  return name.Finish();
}

bool ErrorCorrected(const MailerProfile& profile, const Text& marker) {
  for (int i = 0; i < profile.no_correction_count; ++i) {
    if (Equal(marker, profile.no_correction[i])) return false;
  }
  return true;
}

}  // namespace

const MailerProfile* FindMailerProfile(const Text& id) {
  for (const MailerProfile& p : kProfiles) {
    if (Equal(id, p.id)) return &p;
  }
  return nullptr;
}

void ReadDropFile(const MailerProfile& profile, const CommandWords& command) {
  OpenTextFile(kAtDropFileOpen, kChannel,
               DropFileName(profile, command.node), Direction::kRead);
  Text line = ReadLine(kAtDropFileRead, kChannel);
  CloseTextFile(kAtDropFileClose, kChannel);

  Text field[kMostWords];
  int count = 0;
  SplitWords(line, field, profile.words, &count, Lit(" "));
  Text rate = AdjustConnectRate(field[kRateWord - 1], command.rate_mode);
  bool corrected = ErrorCorrected(profile, field[profile.marker - 1]);
  Text bbs = ComposeBbsCommand(rate, field[kFourthWord - 1], corrected);
  WriteLaunchBatch(command.directory, command.node, bbs);
}
