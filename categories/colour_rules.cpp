#include "categories/colour_rules.h"
#include "resources/messages.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <sys/types.h>

#include "categories/list_links.h"
#include "platform/base/kernel.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/files.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_place.h"

ColourRule *BusyRules;
ColourRule *SensitivityRules;
ColourRule *CalendarRules;
// The colour each calendar rule takes from its server (or the default),
// in the order of CalendarRules: what calcol.config need not keep.
static std::vector<COLORREF> CalendarBaseColours;

const WCHAR *const BusyRuleNames[4] = {L"空き時間", L"仮の予定", L"予定あり", L"外出中"};
const WCHAR *const SensitivityRuleNames[4] = {L"標準", L"個人", L"プライベート", L"社外秘"};
const COLORREF BuiltInRuleColours[4] = {RGB(255, 140, 0), RGB(107, 142, 35), RGB(30, 144, 255),
                                        RGB(178, 34, 34)};

static const WCHAR CategoryRuleFile[] = L"catcol.config";
static const WCHAR BusyRuleFile[] = L"busycol.config";
static const WCHAR SensitivityRuleFile[] = L"sensicol.config";
static const WCHAR CalendarRuleFile[] = L"calcol.config";

// What a record field keeps of its text. The limits belong to the file
// format: stored files have always been read this way, so "1000" reads as
// 100 and a longer name never matches (entries hold at most 99 characters).
#define RULE_NAME_KEPT 255
#define RULE_NUMBER_KEPT 3

// Most fields a record defines (catcol.config's five); characters of later
// fields are ignored.
#define RULE_FIELDS_MAX 5

// A record's line, formatted as wide text and then converted to the code
// page, fits these buffers; a record that does not is a failed write.
#define RULE_LINE_UNITS 512

// The record being collected. field is the number of the current field,
// which grows past the defined ones while extra fields are passed over.
struct RuleRecord {
    int fieldCount;   // fields this file defines: 5 or 4
    bool nameFirst;   // field 0 is a name (catcol.config)
    int field;
    size_t length[RULE_FIELDS_MAX];
    WCHAR text[RULE_FIELDS_MAX][RULE_NAME_KEPT + 1];
    void (*complete)(const RuleRecord *record);
};

// --- Lists -------------------------------------------------------------------

static void ReleaseColourRule(ColourRule *rule)
{
    free(rule->name);
    free(rule);
}

ColourRule *AppendColourRule(ColourRule **list, LONG value, const WCHAR *name, COLORREF colour)
{
    ColourRule *rule = (ColourRule *)calloc(1, sizeof *rule);
    if (rule == nullptr)
        return nullptr;
    rule->name = wcsdup(name != nullptr ? name : L"");
    if (rule->name == nullptr) {
        free(rule);
        return nullptr;
    }
    rule->value = value;
    rule->colour = colour;
    ListAppend(list, rule);
    return rule;
}

void FreeColourRules(ColourRule **list)
{
    ListFree(list, ReleaseColourRule);
}

void FreeBusyRules(void)
{
    FreeColourRules(&BusyRules);
}

void FreeSensitivityRules(void)
{
    FreeColourRules(&SensitivityRules);
}

void FreeCalendarRules(void)
{
    FreeColourRules(&CalendarRules);
    CalendarBaseColours.clear();
}

// A server's "#RRGGBB" (a longer "#RRGGBBAA" read the same); fallback for
// anything else.
static COLORREF ServerColour(const std::string &text, COLORREF fallback)
{
    unsigned r, g, b;
    if (text.size() < 7 || text[0] != '#' || sscanf(text.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3)
        return fallback;
    return RGB(r, g, b);
}

// Builds the four rules of *list from the names and the built-in colours.
// Returns false when memory runs out.
static bool BuildRules(ColourRule **list, const WCHAR *const names[4])
{
    for (LONG value = 0; value < 4; value++) {
        if (AppendColourRule(list, value, names[value], BuiltInRuleColours[value]) == nullptr)
            return false;
    }
    return true;
}

int LoadColourRules(void)
{
    FreeBusyRules();
    FreeSensitivityRules();
    if (!BuildRules(&BusyRules, BusyRuleNames))
        return IDS_NO_MEMORY;
    ApplyBusyRules();
    if (!BuildRules(&SensitivityRules, SensitivityRuleNames))
        return IDS_NO_MEMORY;
    ApplySensitivityRules();
    return 0;
}

static void ApplyCalendarRules(void);

int LoadCalendarRules(const std::vector<PimCalendar> &calendars)
{
    FreeCalendarRules();
    for (const PimCalendar &c : calendars) {
        WCHAR *name = WideFromUtf8(c.name.c_str());
        const COLORREF colour = ServerColour(c.color, AppSettings.YoteiDefFg);
        ColourRule *rule = name ? AppendColourRule(&CalendarRules, (LONG)c.id, name, colour) : nullptr;
        free(name);
        if (rule == nullptr)
            return 3;
        CalendarBaseColours.push_back(colour);
    }
    ApplyCalendarRules();
    return 0;
}

// --- Lookups -----------------------------------------------------------------

// The first entry of CategoryList named exactly name; null if none. An
// empty name matches nothing.
static CategoryEntry *FindCategory(const WCHAR *name)
{
    if (name[0] == 0)
        return nullptr;
    for (CategoryEntry *e = CategoryList; e != nullptr; e = e->next) {
        if (e->name != nullptr && wcscmp(e->name, name) == 0)
            return e;
    }
    return nullptr;
}

// The entry of the first name of the category text, in text order, whose
// entry has this forDate; null if none. Names end at each comma, and the
// one character after a comma (the platform's space) is dropped.
static const CategoryEntry *FirstCategoryOfKind(const WCHAR *categories, BYTE forDate)
{
    const WCHAR *p = categories != nullptr ? categories : L"";
    WCHAR name[RULE_NAME_KEPT + 1];
    for (;;) {
        const WCHAR *comma = wcschr(p, L',');
        size_t length = comma != nullptr ? (size_t)(comma - p) : wcslen(p);
        if (length > RULE_NAME_KEPT)
            length = RULE_NAME_KEPT;
        wmemcpy(name, p, length);
        name[length] = 0;
        const CategoryEntry *entry = FindCategory(name);
        if (entry != nullptr && entry->forDate == forDate)
            return entry;
        if (comma == nullptr)
            return nullptr;
        p = comma + 1;
        if (*p != 0)
            p++;
    }
}

COLORREF CategoryColour(const WCHAR *categories)
{
    const CategoryEntry *entry = FirstCategoryOfKind(categories, 0);
    return entry != nullptr ? entry->colour : AppSettings.YoteiDefFg;
}

BYTE CategoryHasDateColour(const WCHAR *categories)
{
    return FirstCategoryOfKind(categories, 1) != nullptr ? 1 : 0;
}

COLORREF CategoryDateColour(const WCHAR *categories)
{
    const CategoryEntry *entry = FirstCategoryOfKind(categories, 1);
    return entry != nullptr ? entry->colour : 0;
}

// The first rule of list with value; null if none.
static ColourRule *FindRule(ColourRule *list, LONG value)
{
    for (ColourRule *r = list; r != nullptr; r = r->next) {
        if (r->value == value)
            return r;
    }
    return nullptr;
}

COLORREF BusyStatusColour(LONG value)
{
    const ColourRule *rule = FindRule(BusyRules, value);
    return rule != nullptr ? rule->colour : AppSettings.YoteiDefFg;
}

COLORREF SensitivityColour(LONG value)
{
    const ColourRule *rule = FindRule(SensitivityRules, value);
    return rule != nullptr ? rule->colour : AppSettings.YoteiDefFg;
}

COLORREF CalendarColour(LONG calendar)
{
    const ColourRule *rule = FindRule(CalendarRules, calendar);
    return rule != nullptr ? rule->colour : AppSettings.YoteiDefFg;
}

// --- Reading -----------------------------------------------------------------

// Field number of the record as a decimal integer: leading blanks and a
// sign accepted, stopping at the first other character, empty as 0.
static long RecordNumber(const RuleRecord *record, int field)
{
    return wcstol(record->text[field], nullptr, 10);
}

// The colour of fields first..first+2.
static COLORREF RecordColour(const RuleRecord *record, int first)
{
    return RGB(RecordNumber(record, first), RecordNumber(record, first + 1), RecordNumber(record, first + 2));
}

static void CompleteCategoryRule(const RuleRecord *record)
{
    CategoryEntry *entry = FindCategory(record->text[0]);
    if (entry == nullptr)
        return;
    entry->colour = RecordColour(record, 1);
    entry->forDate = (BYTE)RecordNumber(record, 4);
}

// Sets the colour of the first rule of list whose value is the record's.
static void CompleteValueRule(ColourRule *list, const RuleRecord *record)
{
    ColourRule *rule = FindRule(list, (LONG)RecordNumber(record, 0));
    if (rule != nullptr)
        rule->colour = RecordColour(record, 1);
}

static void CompleteBusyRule(const RuleRecord *record)
{
    CompleteValueRule(BusyRules, record);
}

static void CompleteSensitivityRule(const RuleRecord *record)
{
    CompleteValueRule(SensitivityRules, record);
}

// A calendar's name as calcol.config keeps it: a comma or semicolon (which
// the server's names may hold) would end its field, and is kept as "_";
// a character the file's code page lacks is written as "?", and the name
// read back is compared in that form.
static std::wstring CalendarRuleName(const WCHAR *name)
{
    std::wstring kept = name;
    for (WCHAR &c : kept)
        if (c == L',' || c == L';')
            c = L'_';
    const int bytes = WideCharToMultiByte(CP_ACP, 0, kept.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return kept;
    std::string coded((size_t)bytes, '\0');
    WideCharToMultiByte(CP_ACP, 0, kept.c_str(), -1, &coded[0], bytes, nullptr, nullptr);
    const int units = MultiByteToWideChar(CP_ACP, 0, coded.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return kept;
    std::wstring back((size_t)units, L'\0');
    MultiByteToWideChar(CP_ACP, 0, coded.c_str(), -1, &back[0], units);
    back.resize(wcslen(back.c_str()));
    return back;
}

static void CompleteCalendarRule(const RuleRecord *record)
{
    for (ColourRule *r = CalendarRules; r != nullptr; r = r->next)
        if (record->text[0][0] != 0 && CalendarRuleName(r->name) == record->text[0])
            r->colour = RecordColour(record, 1);
}

static void ClearRecord(RuleRecord *record)
{
    record->field = 0;
    for (int i = 0; i < RULE_FIELDS_MAX; i++) {
        record->length[i] = 0;
        record->text[i][0] = 0;
    }
}

// Feeds count characters of a line (its line end already dropped) to the
// record: "," starts the next field, ";" completes the record.
static void ScanRuleText(RuleRecord *record, const WCHAR *text, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const WCHAR c = text[i];
        if (c == L',') {
            if (record->field < RULE_FIELDS_MAX)
                record->field++;
            continue;
        }
        if (c == L';') {
            record->complete(record);
            ClearRecord(record);
            continue;
        }
        const int f = record->field;
        if (f >= record->fieldCount)
            continue;
        const size_t kept = f == 0 && record->nameFirst ? RULE_NAME_KEPT : RULE_NUMBER_KEPT;
        if (record->length[f] < kept) {
            record->text[f][record->length[f]++] = c;
            record->text[f][record->length[f]] = 0;
        }
    }
}

// Reads in to its end, line by line whatever a line's length. A line's
// end, LF or CR LF, is dropped; a last line without one is read whole.
// Lines are split on LF bytes before they are decoded: no byte of a
// double-byte character of code page 932 is a control character, so a
// split never falls inside one.
static void ReadRuleStream(FILE *in, RuleRecord *record)
{
    ClearRecord(record);
    char *line = nullptr;
    size_t lineCapacity = 0;
    WCHAR *wide = nullptr;
    size_t wideCapacity = 0;
    ssize_t got;
    while ((got = getline(&line, &lineCapacity, in)) > 0) {
        size_t length = (size_t)got;
        if (line[length - 1] == '\n') {
            length--;
            if (length > 0 && line[length - 1] == '\r')
                length--;
        }
        if (length == 0)
            continue;
        if (length > (size_t)INT32_MAX)
            break;
        if (length > wideCapacity) {
            WCHAR *grown = (WCHAR *)realloc(wide, length * sizeof *wide);
            if (grown == nullptr)
                break;
            wide = grown;
            wideCapacity = length;
        }
        const int count = MultiByteToWideChar(CP_ACP, 0, line, (int)length, wide, (int)wideCapacity);
        ScanRuleText(record, wide, (size_t)(count > 0 ? count : 0));
    }
    free(wide);
    free(line);
}

// Opens the rule file fileName for reading, its path in path; null when it
// is missing or cannot be opened (then it is noted as broken).
static FILE *OpenRuleFile(const WCHAR *fileName, WCHAR path[SETTINGS_PATH_CAPACITY])
{
    if (!SettingsReadPath(path, SETTINGS_PATH_CAPACITY, fileName))
        return nullptr;
    char *utf8 = Utf8FromWide(path);
    if (utf8 == nullptr)
        return nullptr;
    FILE *in = fopen(utf8, "rb");
    free(utf8);
    if (in == nullptr && PathIsPresent(path))
        NoteBrokenSettingsFile(path);
    return in;
}

// Reads in with a fresh record of the given shape.
static void ApplyRuleStream(FILE *in, int fieldCount, bool nameFirst, void (*complete)(const RuleRecord *))
{
    // The record is large (five fields of 256 characters): off the stack.
    RuleRecord *record = (RuleRecord *)calloc(1, sizeof *record);
    if (record == nullptr)
        return;
    record->fieldCount = fieldCount;
    record->nameFirst = nameFirst;
    record->complete = complete;
    ReadRuleStream(in, record);
    free(record);
}

// Reads the rule file fileName, if there is one, as ApplyRuleStream.
static void ApplyRuleFile(const WCHAR *fileName, int fieldCount, bool nameFirst,
                          void (*complete)(const RuleRecord *))
{
    WCHAR path[SETTINGS_PATH_CAPACITY];
    FILE *in = OpenRuleFile(fileName, path);
    if (in == nullptr)
        return;
    ApplyRuleStream(in, fieldCount, nameFirst, complete);
    if (ferror(in))  // a folder, a failing medium
        NoteBrokenSettingsFile(path);
    fclose(in);
}

void ApplyCategoryRulesFrom(FILE *in)
{
    ApplyRuleStream(in, 5, true, CompleteCategoryRule);
}

void ApplyBusyRulesFrom(FILE *in)
{
    ApplyRuleStream(in, 4, false, CompleteBusyRule);
}

void ApplySensitivityRulesFrom(FILE *in)
{
    ApplyRuleStream(in, 4, false, CompleteSensitivityRule);
}

void ApplyCalendarRulesFrom(FILE *in)
{
    ApplyRuleStream(in, 4, true, CompleteCalendarRule);
}

static void ApplyCalendarRules(void)
{
    ApplyRuleFile(CalendarRuleFile, 4, true, CompleteCalendarRule);
}

void ApplyCategoryRules(void)
{
    ApplyRuleFile(CategoryRuleFile, 5, true, CompleteCategoryRule);
}

void ApplyBusyRules(void)
{
    ApplyRuleFile(BusyRuleFile, 4, false, CompleteBusyRule);
}

void ApplySensitivityRules(void)
{
    ApplyRuleFile(SensitivityRuleFile, 4, false, CompleteSensitivityRule);
}

// --- Writing -----------------------------------------------------------------

// Converts the wide record line to the code page and appends it to file.
// Returns false when it does not fit the line buffer or is not written.
static bool WriteRuleLine(HREPLACEMENT file, const WCHAR *line)
{
    char bytes[RULE_LINE_UNITS];
    const int length = (int)wcslen(line);
    const int count = WideCharToMultiByte(CP_ACP, 0, line, length, bytes, RULE_LINE_UNITS, nullptr, nullptr);
    if (count <= 0)
        return false;
    return WriteFileReplacement(file, bytes, (DWORD)count) != FALSE;
}

// Formats "prefix,red,green,blue[,forDate];\r\n" into line. Returns false
// when it does not fit.
static bool FormatRuleLine(WCHAR line[RULE_LINE_UNITS], const WCHAR *prefix, COLORREF colour, int forDate)
{
    const size_t prefixLength = wcslen(prefix);
    if (prefixLength >= RULE_LINE_UNITS)
        return false;
    wmemcpy(line, prefix, prefixLength);
    const size_t room = RULE_LINE_UNITS - prefixLength;
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int n = forDate >= 0 ? swprintf(line + prefixLength, room, L",%d,%d,%d,%d;\r\n", r, g, b, forDate)
                               : swprintf(line + prefixLength, room, L",%d,%d,%d;\r\n", r, g, b);
    return n > 0;
}

// Begins the replacement of the rule file fileName; null when its path or
// the temporary file cannot be made.
static HREPLACEMENT BeginRuleFile(const WCHAR *fileName)
{
    WCHAR path[SETTINGS_PATH_CAPACITY];
    if (!SettingsWritePath(path, SETTINGS_PATH_CAPACITY, fileName))
        return nullptr;
    return BeginFileReplacement(path);
}

// Commits file when every line went out (ok), abandons it otherwise.
// Returns 1 when the file was replaced.
static int EndRuleFile(HREPLACEMENT file, bool ok)
{
    if (!ok) {
        AbandonFileReplacement(file);
        return 0;
    }
    return CommitFileReplacement(file) ? 1 : 0;
}

int SaveCategoryRules(void)
{
    HREPLACEMENT file = BeginRuleFile(CategoryRuleFile);
    if (file == nullptr)
        return 0;
    bool ok = true;
    WCHAR line[RULE_LINE_UNITS];
    for (const CategoryEntry *e = CategoryList; ok && e != nullptr; e = e->next) {
        ok = FormatRuleLine(line, e->name != nullptr ? e->name : L"", e->colour, e->forDate) &&
             WriteRuleLine(file, line);
    }
    return EndRuleFile(file, ok);
}

// Writes the rules of list to fileName as SaveCategoryRules does.
static int SaveValueRules(const WCHAR *fileName, const ColourRule *list)
{
    HREPLACEMENT file = BeginRuleFile(fileName);
    if (file == nullptr)
        return 0;
    bool ok = true;
    WCHAR line[RULE_LINE_UNITS];
    WCHAR value[16];
    for (const ColourRule *r = list; ok && r != nullptr; r = r->next) {
        swprintf(value, sizeof value / sizeof value[0], L"%d", (int)r->value);
        ok = FormatRuleLine(line, value, r->colour, -1) && WriteRuleLine(file, line);
    }
    return EndRuleFile(file, ok);
}

int SaveBusyRules(void)
{
    return SaveValueRules(BusyRuleFile, BusyRules);
}

int SaveSensitivityRules(void)
{
    return SaveValueRules(SensitivityRuleFile, SensitivityRules);
}

int SaveCalendarRules(void)
{
    HREPLACEMENT file = BeginRuleFile(CalendarRuleFile);
    if (file == nullptr)
        return 0;
    bool ok = true;
    WCHAR line[RULE_LINE_UNITS];
    size_t i = 0;
    for (const ColourRule *r = CalendarRules; ok && r != nullptr; r = r->next, i++)
        if (i >= CalendarBaseColours.size() || r->colour != CalendarBaseColours[i])
            ok = FormatRuleLine(line, CalendarRuleName(r->name).c_str(), r->colour, -1) && WriteRuleLine(file, line);
    return EndRuleFile(file, ok);
}
