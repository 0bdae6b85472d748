@ECHO OFF
SETLOCAL
REM NODE.CMD - the call loop of one BBS node, with TALMO. NODE 2 answers
REM the calls of node 2: the mailer and TALMO run in the node folder
REM C:\BBS\NODE2, and the BBS, from the launch batch DOWC2.BAT, in its own
REM folder C:\BBS\WC, where its program is. Keep NODE.CMD and TALMO.EXE in
REM a folder on the PATH. For your BBS, edit the MAILER line: the command
REM that starts your mailer, which exits when a caller connects and leaves
REM DOBBS.BAT in the node folder; and the TALMO line: your mailer (IM,
REM FDNC, FDSW or FDML) and the rate mode (3 adjusts the rate). If the BBS
REM is not in C:\BBS\WC, edit C:\BBS\WC in the TALMO line and the CD line
REM after it. To take the node down, create the file STOP.NOW in the node
REM folder.
IF "%1"=="" GOTO USAGE
CD /D C:\BBS\NODE%1
:LOOP
IF EXIST STOP.NOW GOTO END
MAILER
REM No drop file: the mailer ended without a caller. Wait for the next.
IF NOT EXIST DOBBS.BAT GOTO LOOP
TALMO C:\BBS\WC FDSW 3 %1
IF ERRORLEVEL 1 GOTO STOPPED
DEL DOBBS.BAT
CD /D C:\BBS\WC
CALL DOWC%1.BAT
CD /D C:\BBS\NODE%1
GOTO LOOP
:STOPPED
REM N is TALMO's status, and S what it means.
SET N=%ERRORLEVEL%
SET S=a status that TALMO does not give (%N%)
IF %N%==1 SET S=the mailer word is not IM, FDNC, FDSW or FDML (1)
IF %N%==5 SET S=the drop file holds a word TALMO refuses (5)
IF %N%==7 SET S=out of memory for the drop-file line (7)
IF %N%==15 SET S=the drop-file line is longer than 32,750 bytes (15)
IF %N%==27 SET S=the printer is out of paper (27)
IF %N%==51 SET S=the system failed with no nearer number (51)
IF %N%==52 SET S=internal error: a file that is not open (52)
IF %N%==53 SET S=no drop file DOBBS.BAT (53)
IF %N%==54 SET S=the folder names an input device such as KYBD: (54)
IF %N%==55 SET S=internal error: a file that is already open (55)
IF %N%==57 SET S=a device failed (57)
IF %N%==61 SET S=the disk is full; the launch batch is empty (61)
IF %N%==62 SET S=the drop file is empty (62)
IF %N%==64 SET S=the launch batch name is not a valid name (64)
IF %N%==67 SET S=too many open files (67)
IF %N%==68 SET S=the drive or device is not available (68)
IF %N%==70 SET S=the disk is write-protected, or the file locked (70)
IF %N%==71 SET S=the disk is not ready (71)
IF %N%==72 SET S=the disk has a media error (72)
IF %N%==74 SET S=the file is not on the same disk (74)
IF %N%==75 SET S=the launch batch or its folder is read-only (75)
IF %N%==76 SET S=the launch batch folder does not exist (76)
IF %N%==129 SET S=the terminal or console window went away (129)
IF %N%==130 SET S=Ctrl+C or Ctrl+Break was pressed (130)
IF %N%==143 SET S=the system asked TALMO to end (143)
IF %N%==241 SET S=internal error: memory bookkeeping damaged (241)
IF %N%==244 SET S=the folder names a printer or serial port (244)
ECHO TALMO: %S%
REM A fault of one call's drop file: go on with the next call.
IF %N%==5 GOTO NEXT
IF %N%==7 GOTO NEXT
IF %N%==15 GOTO NEXT
IF %N%==53 GOTO NEXT
IF %N%==61 GOTO NEXT
IF %N%==62 GOTO NEXT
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
