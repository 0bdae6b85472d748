@ECHO OFF
REM NODE.BAT - the call loop of one BBS node, with TALMO.
REM Edit it for your node, and copy TALMO.COM to a folder on the PATH:
REM  MAILER  the command that starts your mailer; it exits when a human
REM          caller connects and leaves DOBBS.BAT in \NODE2
REM  TALMO   the folder for the launch batch, your mailer (IM, FDNC, FDSW
REM          or FDML), the rate mode (3 adjusts the rate) and the node
REM  CALL    the launch batch that TALMO writes: DOWC<node>.BAT
REM To end the loop, create the file \NODE2\STOP.NOW; the loop ends
REM before it starts the mailer again.
CD \NODE2
:LOOP
IF EXIST STOP.NOW GOTO END
MAILER
TALMO C:\WC FDSW 3 2
IF ERRORLEVEL 1 GOTO NOBBS
CALL C:\WC\DOWC2.BAT
GOTO LOOP
:NOBBS
REM TALMO left the cursor after its message: end that line first.
ECHO.
ECHO No BBS started for this call.
GOTO LOOP
:END
DEL STOP.NOW
