@echo off
echo.
echo Quillfen launcher: DOSBox started and ran QLF.BAT.
echo.
echo This is the demo game folder. To play the real game, put its DOS
echo files, with its own QLF.BAT, into share/quillfen/dos/ in place
echo of this file. Type EXIT to close this window.
echo.
