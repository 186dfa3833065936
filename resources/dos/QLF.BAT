@echo off
echo.
echo Quillfen: a demo of its launcher.
echo.
echo The game itself is not installed here, so the emulator shows
echo this note and its DOS prompt in its place.
echo To leave, type EXIT and press Enter, or close this window.
echo.
