// The Japanese almanac of a day: 和暦, 旧暦, 六曜, 二十四節気 and 雑節,
// computed from the sun's and the moon's positions (calendar/astronomy.h)
// in Japan Standard Time. Every year from 1601 to 9999 works; outside
// 1900-2100 the instants grow uncertain, and days that an instant close to
// midnight could move are marked estimated.
//
// 旧暦 follows the rules of the last lunisolar calendar: a month begins on
// the JST day of a new moon; the month holding the day of 冬至 is the 11th;
// when 13 months lie between two such months, the first of them without a
// 中気 day (a 節気 at a multiple of 30 degrees) is the leap month, named
// after the month before it. Where the rules contradict each other
// (2033-2034 is the first case) that choice gives 閏11月 in 2033, the
// resolution the calendar makers adopted, and the days concerned are marked
// disputed.
#pragma once

#include "platform/base/wintypes.h"

// 六曜, in the order (旧暦 month + day) mod 6 gives them.
enum Rokuyo { Taian, Shakko, Sensho, Tomobiki, Senbu, Butsumetsu, RokuyoCount };

// 二十四節気 by longitude / 15 degrees: 0 春分 ... 18 冬至 ... 23 啓蟄.
enum { SolarTermCount = 24, NoSolarTerm = -1 };

// 雑節, as bits of KoyomiDay.zassetsu.
enum Zassetsu {
    Setsubun, HiganStart, Higan, HiganEnd, Shanichi, DoyoStart, Hachijuhachiya,
    Nihyakutoka, Nihyakuhatsuka, Nyubai, Hangesho, DoyoUshi, ZassetsuCount
};

// 和暦 eras; NoEra before 1873-01-01, the first day of the solar calendar.
enum Era { NoEra, Meiji, Taisho, Showa, Heisei, Reiwa, EraCount };

// The almanac of one day.
struct KoyomiDay {
    BYTE era;              // Era
    WORD eraYear;          // 1 = 元年; 0 with NoEra
    BYTE lunarMonth;       // 1..12
    BYTE lunarDay;         // 1..30
    BYTE leapMonth;        // 1 in a leap month (閏)
    BYTE rokuyo;           // Rokuyo
    signed char solarTerm; // 0..23, or NoSolarTerm
    WORD zassetsu;         // bit (1 << Zassetsu) for each of the day's 雑節
    BYTE estimated;        // 1 when a new moon or 節気 near midnight may move the day's values
    BYTE disputed;         // 1 in months the leap-month rules cannot name unambiguously
};

// First and last years the almanac computes (the platform's dates begin in
// 1601; four-digit years end in 9999).
enum { KoyomiFirstYear = 1601, KoyomiLastYear = 9999 };

// Fills out with the almanac of year / month / day. Returns FALSE, leaving
// out zeroed, for a date that does not exist or lies outside
// KoyomiFirstYear..KoyomiLastYear. Years are computed once and kept in a
// small cache, so a month of a year already used costs a few table reads.
BOOL KoyomiOfDay(int year, int month, int day, KoyomiDay *out);

// Fills out[0 .. days-1] with every day of year / month and returns the
// number of days (28..31); 0 (out untouched) for a month outside the range.
int KoyomiOfMonth(int year, int month, KoyomiDay out[31]);

// Names, or an empty string for an index out of range. These functions
// can't fail.
const WCHAR *RokuyoName(int rokuyo);
const WCHAR *SolarTermName(int term);
const WCHAR *ZassetsuName(int zassetsu);
const WCHAR *EraName(int era);

// Writes the 雑節 names of a day joined by '・' into out (room for size
// characters with the terminator; cut to fit). Returns the characters
// written. This function can't fail.
int FormatZassetsu(const KoyomiDay *day, WCHAR *out, int size);

// Writes "令和8年" (元年 for year 1; empty with NoEra) into out.
// Returns the characters written. This function can't fail.
int FormatEraYear(const KoyomiDay *day, WCHAR *out, int size);

// Writes "11月4日", or "閏6月1日" in a leap month, into out.
// Returns the characters written. This function can't fail.
int FormatLunarDate(const KoyomiDay *day, WCHAR *out, int size);

// Parts of the day's almanac text, in their order: the date (和暦, "旧"
// and the 旧暦 date), the notes (六曜, then the 節気 and 雑節 when there are
// any) and the marks (「推定」, 「異説」 in a disputed month); KoyomiNarrow
// separates them by plain spaces for narrow places.
enum { KoyomiDate = 1, KoyomiNotes = 2, KoyomiMarks = 4, KoyomiAll = 7, KoyomiNarrow = 8 };

// Writes the chosen parts of the day's almanac separated by ideographic
// spaces, e.g. "令和8年　旧11月14日　赤口　冬至" for KoyomiAll on
// 2026-12-22. Returns the characters written. This function can't fail.
int FormatKoyomi(const KoyomiDay *day, int parts, WCHAR *out, int size);
