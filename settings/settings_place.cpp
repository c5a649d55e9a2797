#include "settings/settings_place.h"

#include "platform/codepage/files.h"
#include "resources/resources.h"
#include "settings/settings_file.h"

#include <cwchar>

// The four settings files, each noted at most once a run.
#define BROKEN_NOTES 4

struct BrokenNote {
    WCHAR path[SETTINGS_PATH_CAPACITY];
    bool told;
};

static BrokenNote BrokenNotes[BROKEN_NOTES];

// The two places of fileName; an empty string where it cannot be had.
struct SettingsPlaces {
    WCHAR user[SETTINGS_PATH_CAPACITY];
    WCHAR beside[SETTINGS_PATH_CAPACITY];
};

static void FindPlaces(const WCHAR *fileName, SettingsPlaces *places)
{
    if (GetUserConfigPath(fileName, places->user, SETTINGS_PATH_CAPACITY) == 0)
        places->user[0] = 0;
    if (!PathBesideExecutable(places->beside, SETTINGS_PATH_CAPACITY, fileName))
        places->beside[0] = 0;
}

static BOOL CopyPath(WCHAR *buffer, size_t capacity, const WCHAR *path)
{
    if (buffer == nullptr || capacity == 0)
        return FALSE;
    buffer[0] = 0;
    if (path == nullptr || path[0] == 0 || wcslen(path) >= capacity)
        return FALSE;
    wcscpy(buffer, path);
    return TRUE;
}

BOOL SettingsReadPath(WCHAR *buffer, size_t capacity, const WCHAR *fileName)
{
    if (fileName == nullptr)
        return CopyPath(buffer, capacity, nullptr);
    SettingsPlaces places;
    FindPlaces(fileName, &places);
    if (places.user[0] != 0)
        RemoveStrayReplacements(places.user);
    if (places.beside[0] != 0)
        RemoveStrayReplacements(places.beside);
    const bool inUserFolder = places.user[0] != 0 && PathIsPresent(places.user);
    return CopyPath(buffer, capacity, inUserFolder || places.beside[0] == 0 ? places.user : places.beside);
}

// The note of path, or null.
static BrokenNote *NoteOf(const WCHAR *path)
{
    for (BrokenNote &note : BrokenNotes)
        if (note.path[0] != 0 && wcscmp(note.path, path) == 0)
            return &note;
    return nullptr;
}

// True when the file's folder is a "bin" folder: the program was installed
// (in /usr/bin, /usr/local/bin, ~/.local/bin) and keeps nothing there.
static bool InInstalledBin(const WCHAR *path)
{
    const WCHAR *end = wcsrchr(path, L'/');
    if (end == nullptr || end - path < 4)
        return false;
    return wcsncmp(end - 4, L"/bin", 4) == 0;
}

BOOL SettingsWritePath(WCHAR *buffer, size_t capacity, const WCHAR *fileName)
{
    if (fileName == nullptr)
        return CopyPath(buffer, capacity, nullptr);
    SettingsPlaces places;
    FindPlaces(fileName, &places);
    const WCHAR *chosen = nullptr;
    if (places.user[0] != 0 && PathIsPresent(places.user))
        chosen = places.user;
    else if (places.beside[0] != 0 && !InInstalledBin(places.beside) && CanReplaceFile(places.beside))
        chosen = places.beside;
    else if (places.user[0] != 0 && MakeFoldersAbove(places.user))
        chosen = places.user;
    if (chosen == nullptr)
        return CopyPath(buffer, capacity, nullptr);
    if (BrokenNote *note = NoteOf(chosen)) {
        // Kept once; what is saved after that is the program's own.
        KeepAsBroken(chosen);
        note->path[0] = 0;
    }
    return CopyPath(buffer, capacity, chosen);
}

void NoteBrokenSettingsFile(const WCHAR *path)
{
    if (path == nullptr || path[0] == 0 || wcslen(path) >= SETTINGS_PATH_CAPACITY || NoteOf(path) != nullptr)
        return;
    for (BrokenNote &note : BrokenNotes) {
        if (note.path[0] == 0) {
            wcscpy(note.path, path);
            note.told = false;
            return;
        }
    }
}

BOOL TakeBrokenSettingsReport(WCHAR *text, size_t capacity)
{
    if (text == nullptr || capacity == 0)
        return FALSE;
    text[0] = 0;
    size_t used = 0;
    bool any = false;
    for (BrokenNote &note : BrokenNotes) {
        if (note.path[0] == 0 || note.told)
            continue;
        const int n = swprintf(text + used, capacity - used, L"%ls%ls", any ? L"\n" : L"", note.path);
        if (n < 0)
            break;
        used += (size_t)n;
        note.told = true;
        any = true;
    }
    if (!any)
        return FALSE;
    const int n = swprintf(text + used, capacity - used, L"\n\n%ls", ProgramString(IDS_SETTINGS_FILE_BROKEN));
    if (n < 0)
        text[used] = 0;
    return TRUE;
}

void ForgetBrokenSettingsFiles(void)
{
    for (BrokenNote &note : BrokenNotes)
        note.path[0] = 0;
}
