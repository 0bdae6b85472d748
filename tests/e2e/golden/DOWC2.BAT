@ECHO OFF
WILDCAT /B 19200MNP 2 /T
REM  ===================================== 
REM   This file was created by TALMO v1.1  
REM    Rewritten for each call; do not edit
REM  ===================================== 
