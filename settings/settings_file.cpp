#include "settings/settings_file.h"

#include "platform/codepage/codepage.h"
#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings/settings_place.h"

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cwchar>

static const WCHAR SettingsFileName[] = L"Mebirako.config";
static const WCHAR RootName[] = L"mebirako";
static const WCHAR ColourElement[] = L"color";
static const WCHAR ModeElement[] = L"mode";
static const WCHAR OptionsElement[] = L"options";

// Room for the executable's path before it is cut to its directory: the
// longest path the system resolves, with its terminator.
#define EXECUTABLE_PATH_CAPACITY (PATH_MAX + 1)

struct ColourKey {
    const WCHAR *name;
    COLORREF *field;
};

struct ByteKey {
    const WCHAR *name;
    BYTE *field;
};

// The colours in record order, which is also the order of the file. The
// first FirstWeekdayColour entries come before the five weekday colours,
// which fall back to WeekDayFg.
static const ColourKey ColourKeys[] = {
    {L"BaseBg", &AppSettings.BaseBg},         {L"DayBgTop", &AppSettings.DayBgTop},
    {L"DayBgBtm", &AppSettings.DayBgBtm},     {L"WeekBgTop", &AppSettings.WeekBgTop},
    {L"WeekBgBtm", &AppSettings.WeekBgBtm},   {L"TodayBgTop", &AppSettings.TodayBgTop},
    {L"TodayBgBtm", &AppSettings.TodayBgBtm}, {L"WeekDayFg", &AppSettings.WeekDayFg},
    {L"MondayFg", &AppSettings.MondayFg},     {L"TuedayFg", &AppSettings.TuedayFg},
    {L"WeddayFg", &AppSettings.WeddayFg},     {L"ThudayFg", &AppSettings.ThudayFg},
    {L"FridayFg", &AppSettings.FridayFg},     {L"SundayFg", &AppSettings.SundayFg},
    {L"SatdayFg", &AppSettings.SatdayFg},     {L"HolidayFg", &AppSettings.HolidayFg},
    {L"DayInfFg", &AppSettings.DayInfFg},     {L"TimeBarBg", &AppSettings.TimeBarBg},
    {L"Cursor", &AppSettings.Cursor},         {L"YMHeadFg", &AppSettings.YMHeadFg},
    {L"YoteiDefFg", &AppSettings.YoteiDefFg},
};
#define COLOUR_KEY_COUNT (sizeof ColourKeys / sizeof ColourKeys[0])
#define FIRST_WEEKDAY_COLOUR 8

// The numbers of the mode element in file order. FSTimeBar is not in the
// file: it always keeps its default.
static const ByteKey ByteKeys[] = {
    {L"FirstDayWeek", &AppSettings.FirstDayWeek},
    {L"BarStartTime", &AppSettings.BarStartTime},
    {L"BarEndTime", &AppSettings.BarEndTime},
    {L"MDayCellWidth", &AppSettings.MDayCellWidth},
    {L"MDayCellHeight", &AppSettings.MDayCellHeight},
    {L"MHeadCellHeight", &AppSettings.MHeadCellHeight},
    {L"TimeBarHeight", &AppSettings.TimeBarHeight},
    {L"FSHead", &AppSettings.FSHead},
    {L"FSMonDay", &AppSettings.FSMonDay},
    {L"FSDayInfL", &AppSettings.FSDayInfL},
    {L"FSDayInfS", &AppSettings.FSDayInfS},
    {L"FSYotei", &AppSettings.FSYotei},
    {L"YColKbn", &AppSettings.YColKbn},
    {L"BaseColKbn", &AppSettings.BaseColKbn},
};
#define BYTE_KEY_COUNT (sizeof ByteKeys / sizeof ByteKeys[0])

static const WCHAR FontNameKey[] = L"BaseFontName";

// The keys added after the first files, one a line in the options element
// that follows the mode element: the older lines stay as they were (older
// readers pass over an element they do not know) and a file without the
// element reads with these keys' defaults. New keys are appended here.
struct OptionKey {
    const WCHAR *name;
    COLORREF *colour;  // a colour key, or
    BYTE *number;      // a number key
};
static const OptionKey OptionKeys[] = {
    {L"RokuyoInCells", nullptr, &AppSettings.RokuyoInCells},
    {L"TaianFg", &AppSettings.TaianFg, nullptr},
    {L"ButsumetsuFg", &AppSettings.ButsumetsuFg, nullptr},
    {L"AlarmDefault", nullptr, &AppSettings.AlarmDefault},
    {L"AlarmAllDay", nullptr, &AppSettings.AlarmAllDay},
    {L"WeekNumbers", nullptr, &AppSettings.WeekNumbers},
    {L"SyncInterval", nullptr, &AppSettings.SyncInterval},
};
#define OPTION_KEY_COUNT (sizeof OptionKeys / sizeof OptionKeys[0])

BOOL PathBesideExecutable(WCHAR *buffer, size_t capacity, const WCHAR *fileName)
{
    if (buffer == nullptr || capacity == 0 || fileName == nullptr)
        return FALSE;
    buffer[0] = 0;
    static WCHAR exe[EXECUTABLE_PATH_CAPACITY];
    if (GetExecutablePath(exe, EXECUTABLE_PATH_CAPACITY) == 0)
        return FALSE;
    // The last component starts after the last separator that is followed
    // by something other than the end or another separator.
    size_t start = 0;
    for (size_t i = 0; exe[i] != 0; i++)
        if (exe[i] == L'/' && exe[i + 1] != 0 && exe[i + 1] != L'/')
            start = i + 1;
    if (start == 0)
        return FALSE;
    const size_t nameLength = wcslen(fileName);
    if (nameLength >= capacity || start > capacity - 1 - nameLength)
        return FALSE;
    wmemcpy(buffer, exe, start);
    wmemcpy(buffer + start, fileName, nameLength + 1);
    return TRUE;
}

// The text of attribute name of attrs (free with XmlFreeString), or NULL
// when it is missing or cannot be looked up.
static WCHAR *AttributeText(HXMLATTRS attrs, const WCHAR *name)
{
    WCHAR *text = nullptr;
    if (XmlNamedAttributeText(attrs, name, &text) != S_OK) {
        XmlFreeString(text);
        return nullptr;
    }
    return text;
}

// A colour value is gathered into three components of at most four
// characters each. A longer component keeps its first four characters;
// whatever follows a third comma is dropped.
#define COLOUR_COMPONENTS 3
#define COMPONENT_CHARACTERS 4

// One colour component: its number as wcstol reads it, the low 8 bits of a
// number below 256 (so -1 is 255), 0 for 256 and above.
static BYTE ColourComponent(const WCHAR *text)
{
    const long value = wcstol(text, nullptr, 10);
    return value < 256 ? (BYTE)value : 0;
}

// The colour that text spells. This function can't fail.
static COLORREF ParseColour(const WCHAR *text)
{
    WCHAR parts[COLOUR_COMPONENTS][COMPONENT_CHARACTERS + 1] = {};
    size_t part = 0, length = 0;
    for (; *text != 0 && part < COLOUR_COMPONENTS; text++) {
        if (*text == L' ')
            continue;
        if (*text == L',') {
            part++;
            length = 0;
        } else if (length < COMPONENT_CHARACTERS) {
            parts[part][length++] = *text;
        }
    }
    return RGB(ColourComponent(parts[0]), ColourComponent(parts[1]), ColourComponent(parts[2]));
}

COLORREF ReadColourAttribute(HXMLATTRS attrs, const WCHAR *name, COLORREF fallback)
{
    WCHAR *text = AttributeText(attrs, name);
    if (text == nullptr)
        return fallback;
    const COLORREF colour = ParseColour(text);
    XmlFreeString(text);
    return colour;
}

BYTE ReadByteAttribute(HXMLATTRS attrs, const WCHAR *name, BYTE fallback)
{
    WCHAR *text = AttributeText(attrs, name);
    if (text == nullptr)
        return fallback;
    const long value = wcstol(text, nullptr, 10);
    XmlFreeString(text);
    // The low 8 bits of a negative number can make 255 (as -1 does), which
    // is written as 255 and so would read back as the fallback: such a
    // number reads as 255 itself does.
    return value < 255 && (BYTE)value != 255 ? (BYTE)value : fallback;
}

const WCHAR *ReadStringAttribute(HXMLATTRS attrs, const WCHAR *name, const WCHAR *fallback)
{
    WCHAR *text = AttributeText(attrs, name);
    if (text == nullptr)
        return fallback;
    WCHAR *copy = wcsdup(text);
    XmlFreeString(text);
    return copy != nullptr ? copy : fallback;
}

// True when name is ASCII-wise the same word as word, case aside.
static bool SameWordAnyCase(const WCHAR *name, const WCHAR *word)
{
    for (; *name != 0 && *word != 0; name++, word++) {
        const WCHAR a = (*name >= L'A' && *name <= L'Z') ? *name + (L'a' - L'A') : *name;
        if (a != *word)
            return false;
    }
    return *name == 0 && *word == 0;
}

// Reads the colours of a color element. Monday to Friday restart from the
// WeekDayFg just read, so an element that names only WeekDayFg sets all
// five. Returns false when the element's attributes cannot be had.
static bool ReadColourElement(HXMLNODE element)
{
    HXMLATTRS attrs = nullptr;
    if (XmlAttributeMap(element, &attrs) != S_OK)
        return false;
    for (size_t i = 0; i < FIRST_WEEKDAY_COLOUR; i++)
        *ColourKeys[i].field = ReadColourAttribute(attrs, ColourKeys[i].name, *ColourKeys[i].field);
    AppSettings.MondayFg = AppSettings.WeekDayFg;
    AppSettings.TuedayFg = AppSettings.WeekDayFg;
    AppSettings.WeddayFg = AppSettings.WeekDayFg;
    AppSettings.ThudayFg = AppSettings.WeekDayFg;
    AppSettings.FridayFg = AppSettings.WeekDayFg;
    for (size_t i = FIRST_WEEKDAY_COLOUR; i < COLOUR_KEY_COUNT; i++)
        *ColourKeys[i].field = ReadColourAttribute(attrs, ColourKeys[i].name, *ColourKeys[i].field);
    XmlReleaseAttributes(attrs);
    return true;
}

// Reads the numbers and the face name of a mode element. Returns false
// when the element's attributes cannot be had.
static bool ReadModeElement(HXMLNODE element)
{
    HXMLATTRS attrs = nullptr;
    if (XmlAttributeMap(element, &attrs) != S_OK)
        return false;
    for (size_t i = 0; i < BYTE_KEY_COUNT; i++)
        *ByteKeys[i].field = ReadByteAttribute(attrs, ByteKeys[i].name, *ByteKeys[i].field);
    const WCHAR *name = ReadStringAttribute(attrs, FontNameKey, AppSettings.BaseFontName);
    SetBaseFontName(const_cast<WCHAR *>(name));
    XmlReleaseAttributes(attrs);
    return true;
}

// Reads the keys of an options element. Returns false when the element's
// attributes cannot be had.
static bool ReadOptionsElement(HXMLNODE element)
{
    HXMLATTRS attrs = nullptr;
    if (XmlAttributeMap(element, &attrs) != S_OK)
        return false;
    for (const OptionKey &k : OptionKeys) {
        if (k.colour != nullptr)
            *k.colour = ReadColourAttribute(attrs, k.name, *k.colour);
        else
            *k.number = ReadByteAttribute(attrs, k.name, *k.number);
    }
    XmlReleaseAttributes(attrs);
    return true;
}

// Reads one child of the root if it is a color, mode or options element.
// Returns false when reading must stop.
static bool ReadRootChild(HXMLNODE child)
{
    WCHAR *name = nullptr;
    if (XmlNodeName(child, &name) != S_OK)
        return false;
    bool ok = true;
    if (SameWordAnyCase(name, ColourElement))
        ok = ReadColourElement(child);
    else if (SameWordAnyCase(name, ModeElement))
        ok = ReadModeElement(child);
    else if (SameWordAnyCase(name, OptionsElement))
        ok = ReadOptionsElement(child);
    XmlFreeString(name);
    return ok;
}

// Overlays AppSettings with the children of the root of the loaded doc.
// Returns false when the document has no root of the settings.
static bool ReadSettingsDocument(HXMLDOC doc)
{
    HXMLNODE root = nullptr;
    if (XmlSelectRoot(doc, RootName, &root) != S_OK)
        return false;
    HXMLNODE child = nullptr;
    if (XmlFirstChild(root, &child) != S_OK)
        child = nullptr;
    while (child != nullptr && ReadRootChild(child)) {
        HXMLNODE next = nullptr;
        if (XmlNextSibling(child, &next) != S_OK)
            next = nullptr;
        XmlReleaseNode(child);
        child = next;
    }
    XmlReleaseNode(child);
    XmlReleaseNode(root);
    return true;
}

void ReadSettingsFile(void)
{
    ResetSettingsToDefaults();
    // Without a file the XML parser is not even opened.
    WCHAR path[SETTINGS_PATH_CAPACITY];
    if (!SettingsReadPath(path, SETTINGS_PATH_CAPACITY, SettingsFileName) || !PathIsPresent(path))
        return;
    HXMLDOC doc = nullptr;
    if (XmlCreateDocument(&doc) != S_OK)
        return;
    // A file that is there but cannot be read, or is not the settings, is
    // kept aside at the next save.
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (XmlLoadFile(doc, path, &loaded) != S_OK || loaded != VARIANT_TRUE || !ReadSettingsDocument(doc))
        NoteBrokenSettingsFile(path);
    XmlReleaseDocument(doc);
}

// Every line of the file is composed in at most LINE_UNITS UTF-16 units,
// which the code page turns into at most LINE_BYTES bytes. The file always
// has SETTINGS_LINES lines: the 41 of the first files, then the options
// element's opening line and one line per key.
#define LINE_UNITS 255
#define LINE_BYTES (2 * LINE_UNITS)
#define SETTINGS_LINES (41 + 1 + OPTION_KEY_COUNT)

// The composed file: bytes and their count.
struct SettingsText {
    char bytes[SETTINGS_LINES * LINE_BYTES];
    size_t count;
};

// UTF-16 units of c: 2 above the basic plane, 1 otherwise.
static size_t Utf16Units(WCHAR c)
{
    return (unsigned)c > 0xFFFF && (unsigned)c <= 0x10FFFF ? 2 : 1;
}

// How the face name spells c inside its quoted value: a character
// reference for &, <, the double quote and the white space that the reader
// would otherwise fold into spaces; NULL for c itself.
static const WCHAR *FaceNameReference(WCHAR c)
{
    switch (c) {
    case L'&':
        return L"&amp;";
    case L'<':
        return L"&lt;";
    case L'"':
        return L"&quot;";
    case L'\t':
        return L"&#9;";
    case L'\n':
        return L"&#10;";
    case L'\r':
        return L"&#13;";
    default:
        return nullptr;
    }
}

// Copies name into out (room for budget UTF-16 units and a terminator,
// budget wide characters at most) with its references, stopping before the
// first character that would not fit whole. This function can't fail.
static void EscapeFaceName(const WCHAR *name, WCHAR *out, size_t budget)
{
    size_t used = 0, n = 0;
    for (; *name != 0; name++) {
        const WCHAR *reference = FaceNameReference(*name);
        const size_t units = reference != nullptr ? wcslen(reference) : Utf16Units(*name);
        if (used + units > budget)
            break;
        if (reference != nullptr) {
            wmemcpy(out + n, reference, units);
            n += units;
        } else {
            out[n++] = *name;
        }
        used += units;
    }
    out[n] = 0;
}

// Appends one composed line, converted to the code page. Returns false
// when it does not convert.
static bool AppendLine(SettingsText *text, const WCHAR *line)
{
    const int bytes = WideCharToMultiByte(CP_ACP, 0, line, (int)wcslen(line),
                                          text->bytes + text->count, LINE_BYTES, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    text->count += (size_t)bytes;
    return true;
}

// Composes a line from a format and appends it. Returns false when the line
// does not fit or does not convert.
static bool AppendFormatted(SettingsText *text, const WCHAR *format, ...)
{
    WCHAR line[LINE_UNITS + 1];
    va_list args;
    va_start(args, format);
    const int length = vswprintf(line, LINE_UNITS + 1, format, args);
    va_end(args);
    return length >= 0 && AppendLine(text, line);
}

// The face-name line: its text around the quoted value, and the UTF-16
// units that leaves for the value itself (255 - 19 - 6).
static const WCHAR FaceLineStart[] = L"    BaseFontName =\"";
static const WCHAR FaceLineEnd[] = L"\" />\r\n";
#define FACE_NAME_UNITS \
    (LINE_UNITS - (sizeof FaceLineStart / sizeof(WCHAR) - 1) - (sizeof FaceLineEnd / sizeof(WCHAR) - 1))

// Composes the whole file from AppSettings into text. Returns false when a
// line does not convert.
static bool ComposeSettingsText(SettingsText *text)
{
    text->count = 0;
    bool ok = AppendFormatted(text, L"%ls\r\n", L"<?xml version=\"1.0\" encoding=\"shift_jis\"?>") &&
              AppendFormatted(text, L"<%ls>\r\n", RootName) &&
              AppendFormatted(text, L"  <%ls \r\n", ColourElement);
    for (size_t i = 0; ok && i < COLOUR_KEY_COUNT; i++) {
        const COLORREF c = *ColourKeys[i].field;
        const WCHAR *format = i + 1 < COLOUR_KEY_COUNT ? L"    %ls =\"%d,%d,%d\"\r\n"
                                                       : L"    %ls =\"%d,%d,%d\" />\r\n";
        ok = AppendFormatted(text, format, ColourKeys[i].name, GetRValue(c), GetGValue(c),
                             GetBValue(c));
    }
    ok = ok && AppendFormatted(text, L"  <%ls \r\n", ModeElement);
    for (size_t i = 0; ok && i < BYTE_KEY_COUNT; i++)
        ok = AppendFormatted(text, L"    %ls =\"%d\"\r\n", ByteKeys[i].name, *ByteKeys[i].field);
    if (ok) {
        WCHAR name[FACE_NAME_UNITS + 1];
        const WCHAR *face = AppSettings.BaseFontName != nullptr ? AppSettings.BaseFontName : L"";
        EscapeFaceName(face, name, FACE_NAME_UNITS);
        WCHAR line[LINE_UNITS + 1];
        wcscpy(line, FaceLineStart);
        wcscat(line, name);
        wcscat(line, FaceLineEnd);
        ok = AppendLine(text, line);
    }
    ok = ok && AppendFormatted(text, L"  <%ls \r\n", OptionsElement);
    for (size_t i = 0; ok && i < OPTION_KEY_COUNT; i++) {
        const OptionKey &k = OptionKeys[i];
        const WCHAR *end = i + 1 < OPTION_KEY_COUNT ? L"\r\n" : L" />\r\n";
        if (k.colour != nullptr)
            ok = AppendFormatted(text, L"    %ls =\"%d,%d,%d\"%ls", k.name, GetRValue(*k.colour),
                                 GetGValue(*k.colour), GetBValue(*k.colour), end);
        else
            ok = AppendFormatted(text, L"    %ls =\"%d\"%ls", k.name, *k.number, end);
    }
    return ok && AppendFormatted(text, L"</%ls>\r\n", RootName);
}

int WriteSettingsFile(void)
{
    WCHAR path[SETTINGS_PATH_CAPACITY];
    if (!SettingsWritePath(path, SETTINGS_PATH_CAPACITY, SettingsFileName))
        return 0;
    static SettingsText text;
    if (!ComposeSettingsText(&text))
        return 0;
    HREPLACEMENT file = BeginFileReplacement(path);
    if (file == nullptr)
        return 0;
    if (!WriteFileReplacement(file, text.bytes, (DWORD)text.count)) {
        AbandonFileReplacement(file);
        return 0;
    }
    return CommitFileReplacement(file) ? 1 : 0;
}
