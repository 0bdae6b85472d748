// bbs_command.h - the connect-rate adjustment and the BBS command line.
#ifndef TALMO_MAILER_BBS_COMMAND_H
#define TALMO_MAILER_BBS_COMMAND_H

#include "text/text.h"

// With rate mode "3", raises 7200, 12000 and 16800 to the next rate up and
// any rate above 19200 to 38400; with any other mode returns rate as it is.
Text AdjustConnectRate(const Text& rate, const Text& rate_mode);

// "WILDCAT /B " + rate + " " + fourth + " /T", or with "MNP " in place of
// the " " when the connection is error-corrected. Stops with 5 when the
// rate or the fourth word holds a byte that would change what the batch
// line does (a control byte, or one of < > | & ^ % "), and with 15 or 7
// when the line does not fit.
Text ComposeBbsCommand(const Text& rate, const Text& fourth,
                       bool error_corrected);

#endif  // TALMO_MAILER_BBS_COMMAND_H
