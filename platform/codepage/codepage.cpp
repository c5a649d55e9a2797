#include "platform/codepage/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

// iconv's name for the code page. glibc's "SHIFT_JIS" is the JIS standard
// form, which differs from 932 in the backslash, the tilde, the wave dash
// and the NEC and IBM extension rows; "CP932" is the one the files use.
static const char CodePageName[] = "CP932";

// One converter each way, opened on first use and kept for the process.
// (iconv_t)-1 while not open.
static iconv_t ToAnsi = (iconv_t)-1;
static iconv_t FromAnsi = (iconv_t)-1;

UINT GetACP(void)
{
    return CP_SHIFTJIS;
}

// Opens *conv from -> to unless it is open. Returns false when iconv
// cannot convert between the two.
static bool OpenConverter(iconv_t *conv, const char *to, const char *from)
{
    if (*conv == (iconv_t)-1)
        *conv = iconv_open(to, from);
    return *conv != (iconv_t)-1;
}

static bool IsAnsiCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_SHIFTJIS;
}

// Converts one wide character into at most sizeof(UINT) bytes at out.
// Returns the byte count, 0 when the code page lacks the character.
static int EncodeOne(WCHAR c, char out[4])
{
    const unsigned cp = (unsigned)c;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        return 0;
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    WCHAR in = c;
    char *inp = (char *)&in;
    size_t inLeft = sizeof in;
    char *outp = out;
    size_t outLeft = 4;
    iconv(ToAnsi, nullptr, nullptr, nullptr, nullptr);
    if (iconv(ToAnsi, &inp, &inLeft, &outp, &outLeft) == (size_t)-1)
        return 0;
    return (int)(outp - out);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR *text, int count,
                        char *out, int outSize, const char *defaultChar, BOOL *usedDefault)
{
    if (usedDefault != nullptr)
        *usedDefault = FALSE;
    if (!IsAnsiCodePage(codePage) || flags != 0 || text == nullptr || count == 0 || count < -1 ||
        outSize < 0 || (outSize > 0 && out == nullptr))
        return 0;
    if (!OpenConverter(&ToAnsi, CodePageName, "WCHAR_T"))
        return 0;
    const size_t length = count == -1 ? wcslen(text) + 1 : (size_t)count;
    const char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
    size_t written = 0;
    for (size_t i = 0; i < length; i++) {
        char bytes[4];
        int n = EncodeOne(text[i], bytes);
        if (n == 0) {
            bytes[0] = fallback;
            n = 1;
            if (usedDefault != nullptr)
                *usedDefault = TRUE;
        }
        if (outSize > 0) {
            if (written + (size_t)n > (size_t)outSize)
                return 0;
            memcpy(out + written, bytes, (size_t)n);
        }
        written += (size_t)n;
        if (written > 0x7FFFFFFF)
            return 0;
    }
    return (int)written;
}

// Lead bytes of a two-byte character of 932, and the bytes that may follow.
static bool IsLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

static bool IsTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Decodes the character at bytes[0..left). Sets *used to the bytes it
// takes (1 or 2) and returns the character, '?' for a bad sequence.
static WCHAR DecodeOne(const unsigned char *bytes, size_t left, size_t *used)
{
    *used = 1;
    if (bytes[0] < 0x80)
        return (WCHAR)bytes[0];
    size_t n = 1;
    if (IsLeadByte(bytes[0])) {
        if (left < 2 || !IsTrailByte(bytes[1]))
            return L'?';
        n = 2;
    }
    *used = n;
    WCHAR c = 0;
    char *inp = (char *)bytes;
    size_t inLeft = n;
    char *outp = (char *)&c;
    size_t outLeft = sizeof c;
    iconv(FromAnsi, nullptr, nullptr, nullptr, nullptr);
    if (iconv(FromAnsi, &inp, &inLeft, &outp, &outLeft) == (size_t)-1 || outLeft != 0)
        return L'?';
    return c;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char *bytes, int count,
                        WCHAR *out, int outCount)
{
    if (!IsAnsiCodePage(codePage) || flags != 0 || bytes == nullptr || count == 0 || count < -1 ||
        outCount < 0 || (outCount > 0 && out == nullptr))
        return 0;
    if (!OpenConverter(&FromAnsi, "WCHAR_T", CodePageName))
        return 0;
    const size_t length = count == -1 ? strlen(bytes) + 1 : (size_t)count;
    const unsigned char *in = (const unsigned char *)bytes;
    size_t written = 0;
    for (size_t i = 0; i < length;) {
        size_t used;
        const WCHAR c = DecodeOne(in + i, length - i, &used);
        i += used;
        if (outCount > 0) {
            if (written >= (size_t)outCount)
                return 0;
            out[written] = c;
        }
        written++;
    }
    return (int)written;
}
