// Starting the program on the device: on the user's desktop, or headless
// under the driver, which plays a script of taps, keys and commands.
#pragma once

#include "platform/base/resource.h"
#include "platform/base/wintypes.h"

#include <functional>
#include <string>

typedef int (*WinMainProc)(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

// Runs the program in a window on the user's display; returns its exit
// code.
int PlatformMain(int argc, char **argv, const ResourceTable *resources, WinMainProc winMain);

// Runs the program headless (Qt's offscreen platform unless another is
// chosen) and plays script, one command a line:
//   tap X Y | hold X Y | dblclick X Y | hover X Y (pointer moved, no button) |
//   wheel DELTA X Y (120 a notch, positive away from the user) |
//   key NAME (Enter, F1, Ctrl+N, PageUp, a letter or digit ...) | command N | answer N | wait MS |
//   text STRING (committed input-method text) | preedit STRING |
//   screen WxH (turn or resize the device) |
//   clock YYYY-MM-DDTHH:MM[:SS] (set the device clock; alone: print it) |
//   shot FILE.png | dump | # comment
// plus the commands registered with DriveRegisterCommand. Screen pixels.
// What dump and the registered commands print goes to output; errors (an
// unknown command, with its line number) to errors. Returns the program's
// exit code, or 2 when the script had an error.
// commandLine is what the program's WinMain gets (a file to open).
int DriveProgram(WinMainProc winMain, const ResourceTable *resources, const std::string &script,
                 std::string *output, std::string *errors, const std::wstring &commandLine = std::wstring());

// The program's command line made of its arguments (those after its name):
// a file given to the program becomes its absolute path, so that a running
// instance it is handed to finds it whatever its own working folder; an
// option and its value ("--alarm TEXT") become the one line "--alarm TEXT".
// Empty without arguments.
std::wstring CommandLineOfArguments(int count, char **arguments);

// A command of the driver's script: the words after the name are given as
// one string; what it returns is appended to the output.
void DriveRegisterCommand(const std::string &name, std::function<std::string(const std::string &)> run);

// mebirako-drive SCRIPT [FILE | --alarm TEXT]: DriveProgram on a script
// file, output to stdout, the arguments after SCRIPT as the program's.
int PlatformDriveMain(int argc, char **argv, const ResourceTable *resources, WinMainProc winMain);

// mebirako-icons OUTDIR: writes icon iconId of resources as
// OUTDIR/hicolor/NxN/apps/NAME.png for the icon theme's sizes from 16 to
// 256, and OUTDIR/hicolor/scalable/apps/NAME.svg. Returns 0, 1 when a file
// cannot be written, 2 on bad arguments.
int PlatformIconsMain(int argc, char **argv, const ResourceTable *resources, UINT iconId, const char *name);

// The screen as it is shown now.
class QImage;
QImage GrabDeviceScreen();

void ShowDeviceScreen();
void DestroyDeviceScreen();
