// Arbitrary bytes as each of the four colour-rule files. The readers must
// neither crash nor overrun, whatever the content; the lists they change
// must stay whole.

#include "categories/categories.h"
#include "categories/colour_rules.h"
#include "settings/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

static void AddCategory(const wchar_t *name)
{
    CategoryEntry *e = AppendCategoryEntry(&CategoryList);
    if (e != nullptr && name != nullptr)
        e->name = wcsdup(name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ResetSettingsToDefaults();
        AddCategory(L"個人");
        AddCategory(L"季節");
        AddCategory(nullptr);  // a record without a usable name
        AddCategory(L"a");
        ready = true;
    }
    static std::vector<PimCalendar> calendars(2);
    calendars[0].id = 1, calendars[0].name = "ローカル";
    calendars[1].id = 5, calendars[1].name = "a/b, c", calendars[1].color = "#102030";
    if (LoadColourRules() != 0 || LoadCalendarRules(calendars) != 0)
        return 0;
    void (*readers[])(FILE *) = {ApplyCategoryRulesFrom, ApplyBusyRulesFrom, ApplySensitivityRulesFrom,
                                   ApplyCalendarRulesFrom};
    for (auto reader : readers) {
        FILE *in = fmemopen((void *)data, size, "rb");
        if (in == nullptr)
            return 0;
        reader(in);
        fclose(in);
    }
    // The lookups over whatever the rules now hold.
    (void)CategoryColour(L"個人, 季節, a");
    (void)CategoryDateColour(L"季節,a");
    (void)BusyStatusColour(2);
    (void)SensitivityColour(3);
    (void)CalendarColour(5);
    return 0;
}
