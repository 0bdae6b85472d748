@ECHO OFF
SETLOCAL
REM NODE.CMD - the call loop of one BBS node, with TALMO. NODE 2 answers
REM the calls of node 2. Copy NODE.CMD and TALMO.EXE to a folder on the
REM PATH, then edit the settings below for your BBS, and no other line.
REM To take the node down, create the file STOP.NOW in the node folder.
IF "%1"=="" GOTO USAGE
REM ---- The settings --------------------------------------------------
REM The node folder, where the mailer runs and leaves its drop file.
SET NODEDIR=C:\BBS\NODE%1
REM The BBS folder, which receives the launch batch (DOWC2.BAT for node
REM 2), and the BBS program in it, which runs there.
SET BBSDIR=C:\BBS\WC
SET BBSPGM=WILDCAT.EXE
REM The command that starts your mailer, which exits when a caller
REM connects and leaves the drop file in the node folder (for a batch
REM file, CALL and its name).
SET MAILER=MAILER
REM Your mailer for TALMO (IM, FDNC, FDSW or FDML: FDML leaves DOBBS2.BAT
REM on node 2, the others DOBBS.BAT) and the rate mode (3 adjusts it).
SET MAILWORD=FDSW
SET RATE=3
REM ---- The end of the settings ---------------------------------------
SET DROP=DOBBS.BAT
IF /I "%MAILWORD%"=="FDML" SET DROP=DOBBS%1.BAT
REM The setup, checked before the first call: each mistake ends the loop
REM with its sentence. A mailer that cannot be found is found out at its
REM first start, before any call.
SET S=there is no node folder %NODEDIR%
IF NOT EXIST "%NODEDIR%\NUL" GOTO SETUP
SET S=there is no BBS folder %BBSDIR%
IF NOT EXIST "%BBSDIR%\NUL" GOTO SETUP
SET S=there is no BBS program %BBSPGM% in %BBSDIR%
IF NOT EXIST "%BBSDIR%\%BBSPGM%" GOTO SETUP
:EVENT
SET NONE=0
:LOOP
CD /D "%NODEDIR%"
IF EXIST STOP.NOW GOTO END
%MAILER%
SET M=%ERRORLEVEL%
REM A mailer that cannot start: cmd gives 9009, which no mailer gives of
REM its own.
SET S=the mailer could not start (9009): check the MAILER line
IF %M%==9009 GOTO SETUP
IF EXIST %DROP% GOTO CALLER
REM No drop file: the mailer ended with no caller. Your mailer's event
REM exits go here, one line each, as: IF %M%==50 GOTO EVENT (with the
REM event's own commands before GOTO EVENT at a label of your own).
REM Any other exit with no caller counts. Ten in a row, with no caller or
REM event between, is a mailer that ends at once: it would spin.
SET /A NONE+=1
IF NOT %NONE%==10 GOTO LOOP
ECHO NODE: the mailer ended 10 times in a row with no caller: check
ECHO NODE.CMD's MAILER line, and add its event exits to NODE.CMD
GOTO DONE
:CALLER
SET NONE=0
TALMO %BBSDIR% %MAILWORD% %RATE% %1
IF ERRORLEVEL 1 GOTO STOPPED
DEL %DROP%
CD /D "%BBSDIR%"
CALL DOWC%1.BAT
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
IF %N%==53 SET S=the launch batch could not be found or made (53)
IF %N%==54 SET S=the folder names an input device such as KYBD: (54)
IF %N%==55 SET S=internal error: a file that is already open (55)
IF %N%==57 SET S=a device failed (57)
IF %N%==61 SET S=the disk is full; the launch batch is empty (61)
IF %N%==62 SET S=the drop file is empty (62)
IF %N%==64 SET S=the launch batch name is not a valid name (64)
IF %N%==67 SET S=too many open files (67)
IF %N%==68 SET S=the drive or device is not available (68)
IF %N%==70 SET S=write-protected, or another node has the batch (70)
IF %N%==71 SET S=the disk is not ready (71)
IF %N%==72 SET S=the disk has a media error (72)
IF %N%==74 SET S=the file is not on the same disk (74)
IF %N%==75 SET S=cannot read the drop file or write the batch (75)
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
IF %N%==61 GOTO NEXT
IF %N%==62 GOTO NEXT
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
