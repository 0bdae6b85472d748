@ECHO OFF
REM NODE.BAT - the call loop of one BBS node, with TALMO. NODE 2 answers
REM the calls of node 2. Copy NODE.BAT and TALMO.COM to a folder on the
REM PATH, then edit the settings below for your BBS, and no other line.
REM To take the node down, create the file STOP.NOW in the node folder.
IF "%1"=="" GOTO USAGE
REM ---- The settings --------------------------------------------------
REM The node folder, its drive and its path, where the mailer runs and
REM leaves its drop file.
SET NODEDRV=C:
SET NODEDIR=\NODE%1
REM The BBS folder, which receives the launch batch (DOWC2.BAT for node
REM 2), and the BBS program in it, which runs there.
SET BBSDRV=C:
SET BBSDIR=\WC
SET BBSPGM=WILDCAT.EXE
REM The mailer program (a .COM or .EXE), with its folder, and the words
REM it takes. It exits when a caller connects and leaves the drop file in
REM the node folder.
SET MAILER=C:\MAILER\MAILER.EXE
SET MAILOPT=
REM Your mailer for TALMO (IM, FDNC, FDSW or FDML: FDML leaves DOBBS2.BAT
REM on node 2, the others DOBBS.BAT) and the rate mode (3 adjusts it).
SET MAILWORD=FDSW
SET RATE=3
REM ---- The end of the settings ---------------------------------------
SET DROP=DOBBS.BAT
IF "%MAILWORD%"=="FDML" SET DROP=DOBBS%1.BAT
IF "%MAILWORD%"=="fdml" SET DROP=DOBBS%1.BAT
REM The setup, checked before the first call: each mistake ends the loop
REM with its sentence.
SET S=there is no node folder %NODEDRV%%NODEDIR%
IF NOT EXIST %NODEDRV%%NODEDIR%\NUL GOTO SETUP
SET S=there is no BBS folder %BBSDRV%%BBSDIR%
IF NOT EXIST %BBSDRV%%BBSDIR%\NUL GOTO SETUP
SET S=there is no BBS program %BBSPGM% in %BBSDRV%%BBSDIR%
IF NOT EXIST %BBSDRV%%BBSDIR%\%BBSPGM% GOTO SETUP
SET S=there is no mailer program %MAILER%
IF NOT EXIST %MAILER% GOTO SETUP
SET S=
:EVENT
SET NONE=
:LOOP
%NODEDRV%
CD %NODEDIR%
IF EXIST STOP.NOW GOTO END
%MAILER% %MAILOPT%
IF EXIST %DROP% GOTO CALLER
REM No drop file: the mailer ended with no caller. Your mailer's event
REM exits go here, one line each, as: IF ERRORLEVEL 50 GOTO EVENT (with
REM the event's own commands before GOTO EVENT at a label of your own).
REM Any other exit with no caller counts. Ten in a row, with no caller or
REM event between, is a mailer that ends at once: it would spin.
SET NONE=%NONE%x
IF NOT "%NONE%"=="xxxxxxxxxx" GOTO LOOP
ECHO NODE: the mailer ended 10 times in a row with no caller: check
ECHO NODE.BAT's MAILER and MAILOPT, and add its event exits to NODE.BAT
GOTO DONE
:CALLER
SET NONE=
TALMO %BBSDRV%%BBSDIR% %MAILWORD% %RATE% %1
IF ERRORLEVEL 1 GOTO STOPPED
DEL %DROP%
%BBSDRV%
CD %BBSDIR%
CALL DOWC%1.BAT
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
IF ERRORLEVEL 53 SET S=the launch batch could not be found or made (53)
IF ERRORLEVEL 54 SET S=the folder names an input device such as KYBD: (54)
IF ERRORLEVEL 55 SET S=internal error: a file that is already open (55)
IF ERRORLEVEL 57 SET S=a device failed (57)
IF ERRORLEVEL 61 SET S=the disk is full; the launch batch is empty (61)
IF ERRORLEVEL 62 SET S=the drop file is empty (62)
IF ERRORLEVEL 64 SET S=the launch batch name is not a valid name (64)
IF ERRORLEVEL 67 SET S=too many open files (67)
IF ERRORLEVEL 68 SET S=the drive or device is not available (68)
IF ERRORLEVEL 70 SET S=write-protected, or another node has the batch (70)
IF ERRORLEVEL 71 SET S=the disk is not ready (71)
IF ERRORLEVEL 72 SET S=the disk has a media error (72)
IF ERRORLEVEL 74 SET S=the file is not on the same disk (74)
IF ERRORLEVEL 75 SET S=cannot read the drop file or write the batch (75)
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
IF ERRORLEVEL 61 IF NOT ERRORLEVEL 63 GOTO NEXT
REM Any other status is a setup mistake: put it right, then start again.
DEL %DROP%
GOTO DONE
:NEXT
DEL %DROP%
GOTO LOOP
:SETUP
ECHO NODE: %S%
GOTO DONE
:USAGE
ECHO Usage: NODE number (NODE 2 answers the calls of node 2)
GOTO DONE
:END
DEL STOP.NOW
:DONE
REM The loop's own names, out of the environment again.
SET S=
SET NONE=
SET DROP=
SET NODEDRV=
SET NODEDIR=
SET BBSDRV=
SET BBSDIR=
SET BBSPGM=
SET MAILER=
SET MAILOPT=
SET MAILWORD=
SET RATE=
