#include "platform/pim/search_fold.h"

namespace {

// Reads the code point at text[*i] and moves *i past it. A byte that does
// not begin a valid sequence reads as itself with the flag raw set.
uint32_t NextCodePoint(const std::string &text, size_t *i, bool *raw)
{
    const unsigned char *p = (const unsigned char *)text.data() + *i;
    const size_t left = text.size() - *i;
    *raw = false;
    int length = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t c = length == 1 ? p[0] : length == 2 ? p[0] & 0x1F : length == 3 ? p[0] & 0x0F : p[0] & 0x07;
    bool valid = length > 0 && (size_t)length <= left;
    for (int k = 1; valid && k < length; k++) {
        valid = (p[k] & 0xC0) == 0x80;
        c = (c << 6) | (p[k] & 0x3F);
    }
    if (!valid) {
        *raw = true;
        (*i)++;
        return p[0];
    }
    *i += (size_t)length;
    return c;
}

void AppendUtf8(uint32_t c, std::string *out)
{
    if (c < 0x80) {
        out->push_back((char)c);
    } else if (c < 0x800) {
        out->push_back((char)(0xC0 | (c >> 6)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back((char)(0xE0 | (c >> 12)));
        out->push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    } else {
        out->push_back((char)(0xF0 | (c >> 18)));
        out->push_back((char)(0x80 | ((c >> 12) & 0x3F)));
        out->push_back((char)(0x80 | ((c >> 6) & 0x3F)));
        out->push_back((char)(0x80 | (c & 0x3F)));
    }
}

// Full-width katakana (and the punctuation) of U+FF61 .. U+FF9F.
const uint16_t HalfWidthKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};

bool IsVoicedMark(uint32_t c)
{
    return c == 0xFF9E || c == 0x3099;
}

bool IsSemiVoicedMark(uint32_t c)
{
    return c == 0xFF9F || c == 0x309A;
}

// The katakana kana with a voiced mark, or 0 when it takes none.
uint32_t Voiced(uint32_t kana)
{
    if ((kana >= 0x30AB && kana <= 0x30C2 && kana % 2 == 1) || kana == 0x30C4 || kana == 0x30C6 || kana == 0x30C8)
        return kana + 1;
    if (kana >= 0x30CF && kana <= 0x30DD && (kana - 0x30CF) % 3 == 0)
        return kana + 1;
    if (kana == 0x30A6)
        return 0x30F4;  // ヴ
    if (kana == 0x30EF)
        return 0x30F7;  // ヷ
    if (kana == 0x30F2)
        return 0x30FA;  // ヺ
    return 0;
}

// The katakana kana with a semi-voiced mark (the ハ row), or 0.
uint32_t SemiVoiced(uint32_t kana)
{
    return kana >= 0x30CF && kana <= 0x30DD && (kana - 0x30CF) % 3 == 0 ? kana + 2 : 0;
}

// A Latin capital's small letter; anything else unchanged.
uint32_t SmallLetter(uint32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178)
        return 0xFF;
    return c;
}

// Folds one code point whose marks have been combined already.
uint32_t FoldCodePoint(uint32_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFF01 - 0x21;
    else if (c == 0x3000)
        c = ' ';
    if (c < 0x250)
        return SmallLetter(c);
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE)
        return c - 0x60;
    return c;
}

}  // namespace

std::string PimFoldTextMapped(const std::string &text, std::vector<uint32_t> *sources)
{
    std::string out;
    out.reserve(text.size());
    if (sources)
        sources->clear();
    size_t i = 0;
    while (i < text.size()) {
        const size_t from = i;
        bool raw;
        uint32_t c = NextCodePoint(text, &i, &raw);
        if (raw) {
            out.push_back((char)c);
        } else {
            if (c >= 0xFF61 && c <= 0xFF9F)
                c = HalfWidthKana[c - 0xFF61];
            // A following voiced or semi-voiced mark joins its kana.
            if (i < text.size()) {
                size_t j = i;
                bool markRaw;
                const uint32_t mark = NextCodePoint(text, &j, &markRaw);
                const uint32_t joined = markRaw ? 0 : IsVoicedMark(mark) ? Voiced(c) : IsSemiVoicedMark(mark) ? SemiVoiced(c) : 0;
                if (joined) {
                    c = joined;
                    i = j;
                }
            }
            AppendUtf8(FoldCodePoint(c), &out);
        }
        if (sources)
            sources->resize(out.size(), (uint32_t)from);
    }
    if (sources)
        sources->push_back((uint32_t)text.size());
    return out;
}

std::string PimFoldText(const std::string &text)
{
    return PimFoldTextMapped(text, nullptr);
}

size_t PimUtf8Length(const std::string &text)
{
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

bool PimFindFolded(const std::string &text, const std::string &query, size_t *begin, size_t *end)
{
    const std::string needle = PimFoldText(query);
    if (needle.empty())
        return false;
    std::vector<uint32_t> sources;
    const std::string folded = PimFoldTextMapped(text, &sources);
    const size_t at = folded.find(needle);
    if (at == std::string::npos)
        return false;
    *begin = sources[at];
    *end = sources[at + needle.size()];
    return true;
}
