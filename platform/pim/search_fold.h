// The text form searches compare: appointment texts and queries are folded
// alike, so that the forms a user cannot tell apart while typing find each
// other. Folding maps
//   - full-width ASCII (Ａ, １, ＃) and the ideographic space to ASCII,
//   - half-width katakana to full-width (ｶﾞ, two characters, to ガ),
//   - katakana to hiragana (テスト and てすと are one word),
//   - Latin capitals (ASCII, Latin-1, Latin Extended-A) to small letters.
// Kanji are left alone: かいぎ does not find 会議.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The folded form of UTF-8 text. Bytes that are not valid UTF-8 are kept
// as they are. This function can't fail.
std::string PimFoldText(const std::string &text);

// The same, with *sources (may be null) receiving for each byte of the
// result the offset in text of the character it came from, and one more
// entry, text.size(), at the end. This function can't fail.
std::string PimFoldTextMapped(const std::string &text, std::vector<uint32_t> *sources);

// The number of characters (code points) of UTF-8 text. This function
// can't fail.
size_t PimUtf8Length(const std::string &text);

// Where the folded query first occurs in text, as a byte range of text:
// true with *begin and *end set, or false when it does not occur (or the
// query folds to nothing). This function can't fail.
bool PimFindFolded(const std::string &text, const std::string &query, size_t *begin, size_t *end);
