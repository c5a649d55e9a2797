// The category database over the calendar store.
#include "platform/edb/edb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/pim/store.h"

namespace {

struct Volume {
    CEGUID id;
    PimStore *store;
};

enum HandleKind { SESSION_HANDLE, DATABASE_HANDLE };

struct EdbHandle {
    HandleKind kind;
    DWORD volume;  // Data1 of the volume's CEGUID
    // A database's records, read when it was opened, and its position
    // (-1 before the first record).
    std::vector<PimCategory> records;
    long position = -1;
};

std::vector<Volume> Volumes;
std::set<EdbHandle *> Handles;  // every live handle, so that a stale one is refused
DWORD NextVolume = 1;

Volume *FindVolume(const CEGUID *id)
{
    if (!id)
        return nullptr;
    for (Volume &v : Volumes)
        if (memcmp(&v.id, id, sizeof *id) == 0)
            return &v;
    return nullptr;
}

Volume *FindVolumeNumber(DWORD number)
{
    for (Volume &v : Volumes)
        if (v.id.Data1 == number)
            return &v;
    return nullptr;
}

EdbHandle *Live(HANDLE handle, HandleKind kind)
{
    EdbHandle *h = (EdbHandle *)handle;
    return Handles.count(h) && h->kind == kind ? h : nullptr;
}

HANDLE NewHandle(HandleKind kind, DWORD volume)
{
    EdbHandle *h = new EdbHandle{kind, volume, {}, -1};
    Handles.insert(h);
    return (HANDLE)h;
}

}  // namespace

BOOL CeMountDBVolEx(CEGUID *volume, const WCHAR *name, void *, DWORD)
{
    if (!volume || !name || wcscasecmp(name, L"\\pim.vol") != 0)
        return FALSE;
    PimStatus status;
    std::string error;
    PimStore *store = PimStoreOpenShared(&status, &error);
    if (!store) {
        fprintf(stderr, "mebirako: %s\n", error.c_str());
        SetLastError(PimStatusErrorCode(status));
        return FALSE;
    }
    *volume = CEGUID{NextVolume++, 0x4D42504D, 0x70696D2E, 0x766F6C00};  // "MBPM" "pim." "vol"
    Volumes.push_back({*volume, store});
    return TRUE;
}

BOOL CeUnmountDBVol(CEGUID *volume)
{
    Volume *v = FindVolume(volume);
    if (!v)
        return FALSE;
    PimStoreCloseShared(v->store);
    Volumes.erase(Volumes.begin() + (v - Volumes.data()));
    return TRUE;
}

void EdbRest(void)
{
    for (Volume &v : Volumes)
        PimStoreReleaseMapping(v.store);
}

HANDLE CeCreateSession(CEGUID *volume)
{
    Volume *v = FindVolume(volume);
    return v ? NewHandle(SESSION_HANDLE, v->id.Data1) : INVALID_HANDLE_VALUE;
}

HANDLE CeOpenDatabaseInSession(HANDLE session, CEGUID *volume, CEOID *, const WCHAR *name, void *, DWORD, void *)
{
    EdbHandle *s = Live(session, SESSION_HANDLE);
    Volume *v = s ? FindVolumeNumber(s->volume) : nullptr;
    if (!v || !name || wcscmp(name, L"CategoryMainDB") != 0 || (volume && FindVolume(volume) != v))
        return INVALID_HANDLE_VALUE;
    std::vector<PimCategory> records;
    if (PimStoreListCategories(v->store, &records) != PIM_OK)
        return INVALID_HANDLE_VALUE;
    EdbHandle *h = (EdbHandle *)NewHandle(DATABASE_HANDLE, v->id.Data1);
    h->records = std::move(records);
    return (HANDLE)h;
}

CEOID CeSeekDatabaseEx(HANDLE database, DWORD seekType, DWORD value, WORD, DWORD *index)
{
    EdbHandle *h = Live(database, DATABASE_HANDLE);
    if (!h || !FindVolumeNumber(h->volume))
        return 0;
    long target;
    if (seekType == CEDB_SEEK_BEGINNING)
        target = (long)value;
    else if (seekType == CEDB_SEEK_CURRENT)
        target = h->position + (long)(int32_t)value;
    else
        return 0;
    if (target < 0 || target >= (long)h->records.size())
        return 0;
    h->position = target;
    if (index)
        *index = (DWORD)target;
    return (CEOID)h->records[(size_t)target].number;
}

CEOID CeReadRecordPropsEx(HANDLE database, DWORD flags, WORD *count, CEPROPID *ids, BYTE **buffer, DWORD *size,
                          HANDLE heap)
{
    EdbHandle *h = Live(database, DATABASE_HANDLE);
    if (!h || !FindVolumeNumber(h->volume) || !count || (*count > 0 && !ids) || !buffer || !size)
        return 0;
    if (h->position < 0 || h->position >= (long)h->records.size())
        return 0;
    const PimCategory &record = h->records[(size_t)h->position];
    WCHAR *name = WideFromUtf8(record.name.c_str());
    if (!name)
        return 0;
    // One block: the values, then the name once for each request of it.
    const size_t nameBytes = (wcslen(name) + 1) * sizeof(WCHAR);
    size_t need = *count * sizeof(CEPROPVAL);
    for (WORD i = 0; i < *count; i++)
        if (ids[i] == PROPID_CATEGORY_NAME)
            need += nameBytes;
    if (need > *size || *buffer == nullptr) {
        if (!(flags & CEDB_ALLOWREALLOC) || !heap) {
            free(name);
            return 0;
        }
        void *grown = *buffer ? HeapReAlloc(heap, 0, *buffer, need) : HeapAlloc(heap, 0, need);
        if (!grown) {
            free(name);
            return 0;
        }
        *buffer = (BYTE *)grown;
        *size = (DWORD)need;
    }
    CEPROPVAL *values = (CEPROPVAL *)*buffer;
    BYTE *text = *buffer + *count * sizeof(CEPROPVAL);
    for (WORD i = 0; i < *count; i++) {
        CEPROPVAL &v = values[i];
        memset(&v, 0, sizeof v);
        v.propid = ids[i];
        if (ids[i] == PROPID_CATEGORY_NUMBER) {
            v.val.lVal = (LONG)record.number;
        } else if (ids[i] == PROPID_CATEGORY_NAME) {
            memcpy(text, name, nameBytes);
            v.val.lpwstr = (LPWSTR)text;
            v.wLenData = (WORD)std::min<size_t>(nameBytes, 0xFFFF);
            text += nameBytes;
        } else {
            v.wFlags = CEDB_PROPNOTFOUND;
        }
    }
    free(name);
    return (CEOID)record.number;
}

BOOL CloseHandle(HANDLE handle)
{
    EdbHandle *h = (EdbHandle *)handle;
    if (!Handles.erase(h))
        return FALSE;
    delete h;
    return TRUE;
}
