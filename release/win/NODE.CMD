@ECHO OFF
REM NODE.CMD - the call loop of one BBS node, with TALMO.
REM Edit it for your node, and copy TALMO.EXE to a folder on the PATH:
REM  MAILER  the command that starts your mailer; it exits when a human
REM          caller connects and leaves DOBBS.BAT in C:\BBS\NODE2
REM  TALMO   the folder for the launch batch, your mailer (IM, FDNC, FDSW
REM          or FDML), the rate mode (3 adjusts the rate) and the node
REM  CALL    the launch batch that TALMO writes: DOWC<node>.BAT
REM To end the loop, create the file C:\BBS\NODE2\STOP.NOW; the loop ends
REM before it starts the mailer again.
CD /D C:\BBS\NODE2
:LOOP
IF EXIST STOP.NOW GOTO END
MAILER
TALMO C:\BBS\WC FDSW 3 2
IF ERRORLEVEL 1 GOTO NOBBS
CALL C:\BBS\WC\DOWC2.BAT
GOTO LOOP
:NOBBS
ECHO No BBS started for this call.
GOTO LOOP
:END
DEL STOP.NOW
