// iCalendar import into the store and export of the whole store.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pim/ical.h"

namespace {

// Reads a whole file. Returns false with the reason in *error.
bool ReadWholeFile(const char *path, std::string *data, std::string *error)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        *error = std::string("cannot open ") + path + ": " + strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    size_t n;
    bool ok = true;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (data->size() + n > ICAL_MAX_FILE_BYTES) {
            *error = std::string(path) + ": file too large";
            ok = false;
            break;
        }
        data->append(buffer, n);
    }
    if (ok && ferror(f)) {
        *error = std::string("cannot read ") + path + ": " + strerror(errno);
        ok = false;
    }
    fclose(f);
    return ok;
}

// A store failure as a report line: the store's message with the event's
// line when one is to blame.
bool StoreFailure(PimStore *store, IcalReport *report, int line, const std::string &what)
{
    report->line = line;
    report->error = what + ": " + PimStoreError(store);
    report->added = report->updated = report->removed = 0;
    return false;
}

// Writes a parsed calendar into the store inside the caller's
// transaction: its zones, its events by UID, its cancellations. Returns
// false with the report filled on a store failure.
bool StoreCalendar(PimStore *store, IcalCalendar &cal, IcalReport *report)
{
    for (const auto &zone : cal.zones)
        if (PimStoreDefineZone(store, zone.first, zone.second) != PIM_OK)
            return StoreFailure(store, report, 0, "cannot keep the time zone \"" + zone.first + "\"");
    for (size_t i = 0; i < cal.appointments.size(); i++) {
        PimAppointment &a = cal.appointments[i];
        bool inserted = false;
        if (PimStoreUpsertByUid(store, &a, &inserted) != PIM_OK)
            return StoreFailure(store, report, cal.lines[i], "cannot store the event of UID \"" + a.uid + "\"");
        if (inserted)
            report->added++;
        else
            report->updated++;
    }
    for (const std::string &uid : cal.cancelledUids) {
        PimAppointment old;
        PimStatus st = PimStoreGetByUid(store, uid, &old);
        if (st == PIM_NOT_FOUND)
            continue;
        if (st != PIM_OK || PimStoreDelete(store, old.id) != PIM_OK)
            return StoreFailure(store, report, 0, "cannot remove the cancelled event of UID \"" + uid + "\"");
        report->removed++;
    }
    return true;
}

}  // namespace

bool IcalImport(PimStore *store, const char *data, size_t size, IcalReport *report)
{
    IcalCalendar cal;
    if (!IcalParse(data, size, &cal, report))
        return false;
    report->added = report->updated = report->removed = 0;
    PimTransaction tx(store);
    if (tx.status() != PIM_OK)
        return StoreFailure(store, report, 0, "cannot begin the import");
    if (!StoreCalendar(store, cal, report))
        return false;
    if (tx.Commit() != PIM_OK)
        return StoreFailure(store, report, 0, "cannot commit the import");
    return true;
}

bool IcalImportFile(PimStore *store, const char *path, IcalReport *report)
{
    std::string data;
    std::string error;
    if (!ReadWholeFile(path, &data, &error)) {
        report->line = 0;
        report->error = error;
        return false;
    }
    return IcalImport(store, data.data(), data.size(), report);
}

bool IcalParseFile(const char *path, IcalCalendar *out, IcalReport *report)
{
    std::string data;
    std::string error;
    if (!ReadWholeFile(path, &data, &error)) {
        report->line = 0;
        report->error = error;
        return false;
    }
    return IcalParse(data.data(), data.size(), out, report);
}

bool IcalExport(PimStore *store, std::string *out, std::string *error)
{
    std::vector<PimAppointment> all;
    if (PimStoreListAll(store, &all) != PIM_OK) {
        *error = std::string("cannot read the store: ") + PimStoreError(store);
        return false;
    }
    *out = IcalWrite(all);
    return true;
}
