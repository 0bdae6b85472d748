// stop.h - how a TALMO run ends: the run-time error numbers, the fixed
// statement positions of every place that can fail, and the exit statuses.
// None of these numbers is ever renumbered: sysops' batch files and notes
// refer to them.
#ifndef TALMO_TEXT_STOP_H
#define TALMO_TEXT_STOP_H

#include "platform/platform.h"

// Run-time error numbers, printed as "Error N" and given as exit status N.
enum ErrorNumber : int {
  kErrBadArgument = 5,      // argument out of range; refused drop-file word
  kErrOutOfMemory = 7,      // text space used up; no memory for a call
  kErrTextTooLong = 15,     // a text would pass 32,750 bytes
  kErrOutOfPaper = 27,      // printer out of paper
  kErrInternal = 51,        // platform condition with no nearer number
  kErrNotOpen = 52,         // channel number not open
  kErrFileNotFound = 53,    // file not found
  kErrWrongMode = 54,       // channel or device used in the wrong direction
  kErrAlreadyOpen = 55,     // channel number already open
  kErrDeviceIo = 57,        // device input/output error
  kErrDiskFull = 61,        // disk full
  kErrPastEnd = 62,         // input past the end of the file
  kErrBadFileName = 64,     // name empty, over 255 bytes, or with "*" or "?"
  kErrTooManyFiles = 67,    // too many open files
  kErrNoDevice = 68,        // device not available
  kErrPermission = 70,      // write-protected disk, sharing or lock violation
  kErrNotReady = 71,        // disk not ready
  kErrMedia = 72,           // disk media error
  kErrCrossDisk = 74,       // rename across disks
  kErrAccess = 75,          // path or file access error
  kErrPathNotFound = 76,    // path not found
  kErrBookkeeping = 241,    // memory bookkeeping damaged
  kErrNoSuchDevice = 244,   // printer or serial device, not provided
};

// The error number of each DOS extended error code that a failed platform
// call reports (platform.h's Status); a code not listed gives kErrAccess.
// A hardware failure c reads as the code kWriteProtected + c for c = 0 to
// 12 (kWriteProtected to kGeneralFailure), and gives kErrInternal for 13 to
// 15. One pair a line, in the order of the codes.
struct CodeError {
  platform::DosError code;
  ErrorNumber error;
};
constexpr CodeError kErrorOfDosCode[] = {
    {platform::kNoCode, kErrInternal},
    {platform::kInvalidFunction, kErrAccess},
    {platform::kFileNotFound, kErrFileNotFound},
    {platform::kPathNotFound, kErrPathNotFound},
    {platform::kTooManyOpenFiles, kErrTooManyFiles},
    {platform::kAccessDenied, kErrAccess},
    {platform::kInvalidHandle, kErrInternal},
    {platform::kMemoryBlocksDestroyed, kErrBookkeeping},
    {platform::kInsufficientMemory, kErrOutOfMemory},
    {platform::kInvalidMemoryBlock, kErrBookkeeping},
    {platform::kInvalidEnvironment, kErrBookkeeping},
    {platform::kInvalidFormat, kErrInternal},
    {platform::kInvalidAccessCode, kErrInternal},
    {platform::kInvalidData, kErrInternal},
    {platform::kReservedCode, kErrNoDevice},
    {platform::kInvalidDrive, kErrNoDevice},
    {platform::kRemoveCurrentDirectory, kErrAccess},
    {platform::kNotSameDevice, kErrCrossDisk},
    {platform::kNoMoreFiles, kErrFileNotFound},
    {platform::kWriteProtected, kErrPermission},
    {platform::kUnitNotRecognised, kErrNoDevice},
    {platform::kDriveNotReady, kErrNotReady},
    {platform::kCommandNotRecognised, kErrInternal},
    {platform::kDataError, kErrMedia},
    {platform::kBadRequestLength, kErrInternal},
    {platform::kSeekError, kErrMedia},
    {platform::kMediaNotRecognised, kErrMedia},
    {platform::kSectorNotFound, kErrMedia},
    {platform::kOutOfPaper, kErrOutOfPaper},
    {platform::kWriteFault, kErrMedia},
    {platform::kReadFault, kErrMedia},
    {platform::kGeneralFailure, kErrDeviceIo},
    {platform::kSharingViolation, kErrPermission},
    {platform::kLockViolation, kErrPermission},
    {platform::kDiskFull, kErrDiskFull},
};

// Exit statuses besides the error numbers above.
enum ExitStatus : int {
  kExitDone = 0,            // launch batch written
  kExitNoMailer = 1,        // "No valid mailer specified"
  kExitHangUp = 129,        // the terminal or console window went away
                            // while the launch batch was written
  kExitBreak = 130,         // Ctrl+Break (Ctrl+C) at a console line
  kExitTerminated = 143,    // the system asked TALMO to end while the
                            // launch batch was written
};

// Statement positions: each place that can fail has its own number, printed
// as "at pgm-ctr: N". Position 0 means that no place is known.
enum Site : unsigned {
  kAtNowhere = 0,
  kAtCommandTail = 100,     // taking the command tail
  kAtMailerId = 110,        // upper-casing the mailer identifier
  kAtHelp = 130,            // writing the help or version text
  kAtDropFileName = 200,    // forming the drop-file name
  kAtDropFileOpen = 210,    // opening the drop file
  kAtDropFileRead = 220,    // reading its first line
  kAtDropFileClose = 230,   // closing it
  kAtRateWord = 300,        // refusing an unsafe rate word
  kAtFourthWord = 310,      // refusing an unsafe fourth word
  kAtBbsCommand = 320,      // composing the BBS command line
  kAtBatchName = 400,       // forming the launch batch name
  kAtBatchOpen = 410,       // opening the launch batch
  kAtBatchLine1 = 421,      // writing its lines, 1 to 6
  kAtBatchLine2 = 422,
  kAtBatchLine3 = 423,
  kAtBatchLine4 = 424,
  kAtBatchLine5 = 425,
  kAtBatchLine6 = 426,
  kAtBatchClose = 430,      // closing it
  kAtBatchReadBack = 440,   // reading it back, on DOS
};

// Writes "Error N" (and " at pgm-ctr: P" when the position is not 0) on a
// new console line, or as a line of its own on a log, and ends the run with
// status N.
[[noreturn]] void RunTimeStop(int error, Site site);

// Waits for a tone still sounding, closes every open text file and ends the
// process with this status. Writes nothing.
[[noreturn]] void EndRun(int status);

#endif  // TALMO_TEXT_STOP_H
