// The files the program keeps beside its executable: where the executable
// lies, and replacing a whole file so that a failure never leaves a
// partial one behind.
#pragma once

#include "platform/base/wintypes.h"

// Copies the full path of the running executable ('/' separated) into
// buffer, terminated. Returns its length, 0 on failure or when the path
// does not fit into size units with its terminator (it is never cut).
DWORD GetExecutablePath(WCHAR *buffer, DWORD size);

// Tests only: makes GetExecutablePath report path (copied) in place of the
// real executable, so that files beside it land in a directory of the
// test's choosing. NULL restores the real path. This function can't fail.
void SetExecutablePathForTesting(const WCHAR *path);

// Fills buffer with $XDG_CONFIG_HOME/mebirako/fileName ($HOME/.config when
// XDG_CONFIG_HOME is unset or empty), terminated. Returns its length, 0
// when no home is known or it does not fit into size units.
DWORD GetUserConfigPath(const WCHAR *fileName, WCHAR *buffer, DWORD size);

// TRUE when something (a file, a folder) exists at path.
BOOL PathIsPresent(const WCHAR *path);

// TRUE when a replacement of path could be made and committed: its folder
// lets the process create and rename files, and the file, where there is
// one, may be written.
BOOL CanReplaceFile(const WCHAR *path);

// Makes the folders above path that are missing (private to the user).
// Returns FALSE when one cannot be made.
BOOL MakeFoldersAbove(const WCHAR *path);

// Renames path to path.broken, over an older path.broken. Returns FALSE
// when the rename fails.
BOOL KeepAsBroken(const WCHAR *path);

// Removes the temporary files that replacements of path left when the
// process was killed before they were committed or abandoned. A file
// younger than a few seconds is left alone: another copy of the program
// (a test driver) may be writing it. This function can't fail.
void RemoveStrayReplacements(const WCHAR *path);

// A file being written under a temporary name beside the file it replaces.
typedef struct FileReplacement *HREPLACEMENT;

// Creates an empty temporary file in the directory of path, to replace
// path once it is committed. Returns NULL when it cannot be created
// (missing directory, read-only medium, no memory).
HREPLACEMENT BeginFileReplacement(const WCHAR *path);

// Appends count bytes to the temporary file. Returns FALSE when not all of
// them were written (full medium, I/O error); the replacement must then be
// abandoned.
BOOL WriteFileReplacement(HREPLACEMENT file, const void *bytes, DWORD count);

// Flushes the temporary file to the medium, closes it and renames it over
// the path it replaces, so that the path holds either its old or its new
// content whole. Returns FALSE when any step fails; the temporary file is
// then removed and the old file left as it was. Ends the replacement
// either way (file is freed).
BOOL CommitFileReplacement(HREPLACEMENT file);

// Closes and removes the temporary file and frees file; the replaced path
// is not touched. NULL is ignored. This function can't fail.
void AbandonFileReplacement(HREPLACEMENT file);

// Tests only: after bytes more bytes have been written by
// WriteFileReplacement, every further write fails as on a full medium
// (the bytes up to the limit are written first). A negative value switches
// the failure off. This function can't fail.
void SetWriteFailureForTesting(long long bytes);

// Fuzzing only: FALSE makes CommitFileReplacement skip its flushes to the
// disk (what is written still reaches the file; only its survival of a
// crash is given up), TRUE restores them. This function can't fail.
void SetFileSyncForTesting(BOOL sync);
