@ECHO OFF
REM NODE.BAT - the call loop of one BBS node, with TALMO. NODE 2 answers
REM the calls of node 2: the mailer and TALMO run in the node folder
REM C:\NODE2, and the BBS, from the launch batch DOWC2.BAT, in its own
REM folder C:\WC, where its program is. Keep NODE.BAT and TALMO.COM in a
REM folder on the PATH. For your BBS, edit the MAILER line: the command
REM that starts your mailer, which exits when a caller connects and leaves
REM DOBBS.BAT in the node folder; and the TALMO line: your mailer (IM,
REM FDNC, FDSW or FDML) and the rate mode (3 adjusts the rate). If the BBS
REM is not in C:\WC, edit C:\WC in the TALMO line and the CD line after it.
REM To take the node down, create the file STOP.NOW in the node folder.
IF "%1"=="" GOTO USAGE
C:
CD \NODE%1
:LOOP
IF EXIST STOP.NOW GOTO END
MAILER
REM No drop file: the mailer ended without a caller. Wait for the next.
IF NOT EXIST DOBBS.BAT GOTO LOOP
TALMO C:\WC FDSW 3 %1
IF ERRORLEVEL 1 GOTO STOPPED
DEL DOBBS.BAT
CD \WC
CALL DOWC%1.BAT
C:
CD \NODE%1
GOTO LOOP
:STOPPED
REM What TALMO's status means: each line below that it reaches sets S.
IF ERRORLEVEL 1 SET S=the mailer word is not IM, FDNC, FDSW or FDML (1)
IF ERRORLEVEL 5 SET S=the drop file holds a word TALMO refuses (5)
IF ERRORLEVEL 7 SET S=out of memory for the drop-file line (7)
IF ERRORLEVEL 15 SET S=the drop-file line is longer than 32,750 bytes (15)
IF ERRORLEVEL 27 SET S=the printer is out of paper (27)
IF ERRORLEVEL 51 SET S=the system failed with no nearer number (51)
IF ERRORLEVEL 52 SET S=internal error: a file that is not open (52)
IF ERRORLEVEL 53 SET S=no drop file DOBBS.BAT (53)
IF ERRORLEVEL 54 SET S=the folder names an input device such as KYBD: (54)
IF ERRORLEVEL 55 SET S=internal error: a file that is already open (55)
IF ERRORLEVEL 57 SET S=a device failed (57)
IF ERRORLEVEL 61 SET S=the disk is full; the launch batch is empty (61)
IF ERRORLEVEL 62 SET S=the drop file is empty (62)
IF ERRORLEVEL 64 SET S=the launch batch name is not a valid name (64)
IF ERRORLEVEL 67 SET S=too many open files (67)
IF ERRORLEVEL 68 SET S=the drive or device is not available (68)
IF ERRORLEVEL 70 SET S=the disk is write-protected, or the file locked (70)
IF ERRORLEVEL 71 SET S=the disk is not ready (71)
IF ERRORLEVEL 72 SET S=the disk has a media error (72)
IF ERRORLEVEL 74 SET S=the file is not on the same disk (74)
IF ERRORLEVEL 75 SET S=the launch batch or its folder is read-only (75)
IF ERRORLEVEL 76 SET S=the launch batch folder does not exist (76)
IF ERRORLEVEL 129 SET S=the terminal or console window went away (129)
IF ERRORLEVEL 130 SET S=Ctrl+C or Ctrl+Break was pressed (130)
IF ERRORLEVEL 143 SET S=the system asked TALMO to end (143)
IF ERRORLEVEL 241 SET S=internal error: memory bookkeeping damaged (241)
IF ERRORLEVEL 244 SET S=the folder names a printer or serial port (244)
REM A numbered stop leaves the cursor after its message: end that line.
IF ERRORLEVEL 5 IF NOT ERRORLEVEL 130 ECHO.
IF ERRORLEVEL 131 ECHO.
ECHO TALMO: %S%
SET S=
REM A fault of one call's drop file: go on with the next call.
IF ERRORLEVEL 5 IF NOT ERRORLEVEL 6 GOTO NEXT
IF ERRORLEVEL 7 IF NOT ERRORLEVEL 8 GOTO NEXT
IF ERRORLEVEL 15 IF NOT ERRORLEVEL 16 GOTO NEXT
IF ERRORLEVEL 53 IF NOT ERRORLEVEL 54 GOTO NEXT
IF ERRORLEVEL 61 IF NOT ERRORLEVEL 63 GOTO NEXT
REM Any other status is a setup mistake: put it right, then start again.
DEL DOBBS.BAT
GOTO DONE
:NEXT
DEL DOBBS.BAT
GOTO LOOP
:USAGE
ECHO Usage: NODE number (NODE 2 answers the calls of node 2)
GOTO DONE
:END
DEL STOP.NOW
:DONE
