// Reading iCalendar text into the store's records.
//
// Two stages. Our own lexer first: it strips a UTF-8 BOM, unfolds lines,
// checks every content line's shape and the BEGIN/END nesting, and keeps
// each line's number, which libical does not report. Then each VEVENT and
// VTIMEZONE block goes through libical's parser on its own, and the values
// come out of libical's tree. Errors libical finds in a value (it replaces
// the property by X-LIC-ERROR) refuse the file when they hit a property the
// import uses, and are warnings otherwise.
#include <libical/ical.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/pim/ical.h"
#include "platform/base/time_units.h"
#include "platform/pim/ical_text.h"
#include "platform/pim/zones.h"

// Deepest BEGIN nesting accepted. Real calendars nest three deep
// (VCALENDAR, VEVENT, VALARM); the limit keeps hostile input bounded.
#define ICAL_MAX_DEPTH 16

namespace {

// One unfolded content line and the number of its first physical line.
struct Line {
    std::string text;
    int number;
    const char *fault;  // why the line cannot be read, or null
};

// A component block at depth 2 (directly inside VCALENDAR): its kind and
// the range [first, last] of its lines, BEGIN and END included.
struct Block {
    std::string kind;
    size_t first, last;
    int faultLine = 0;  // the first fault inside the block: its line and reason
    std::string fault;
};

// The parts of a content line our lexer needs.
struct LineParts {
    std::string name;   // upper case
    std::string value;  // after the first colon outside quotes
};

struct FileScan;

struct ParseContext {
    const std::vector<Line> *lines = nullptr;  // of the event being read
    const FileScan *scan = nullptr;            // of the whole file
    IcalReport *report = nullptr;
    // Zones by TZID as the file spells it; null for one we could not place.
    std::map<std::string, icaltimezone *> zones;
    std::map<std::string, std::string> zoneNames;  // TZID -> IANA name ("" for a file-only zone)
    std::map<std::string, size_t> fileZones;       // TZID -> index of its VTIMEZONE block in scan
    std::set<std::string> keptZones;               // file zones handed on with the events using them
    std::vector<icaltimezone *> owned;             // zones made from the file's VTIMEZONEs
    std::set<std::string> skippedUids;             // UIDs of events skipped as unreadable
    bool oneObject = false;                        // see IcalParse
    ~ParseContext()
    {
        for (icaltimezone *z : owned)
            icaltimezone_free(z, 1);
    }
};

void Fail(IcalReport *report, int line, const std::string &reason)
{
    report->line = line;
    report->error = reason;
}

void Warn(IcalReport *report, int line, const std::string &text)
{
    if (report->warnings.size() < ICAL_MAX_WARNINGS)
        report->warnings.push_back(line > 0 ? std::to_string(line) + ": " + text : text);
}

// Length of the UTF-8 sequence at p (at most n bytes), 0 when it is not
// valid UTF-8 (overlongs, surrogates and values above U+10FFFF included).
size_t Utf8SequenceLength(const unsigned char *p, size_t n)
{
    unsigned c = p[0];
    if (c < 0x80)
        return 1;
    size_t len;
    unsigned min;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (size_t i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// True when text is valid UTF-8 without control characters other than tab.
bool CleanUtf8(const std::string &text)
{
    const unsigned char *p = (const unsigned char *)text.data();
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x20 && p[i] != '\t')
            return false;
        if (p[i] == 0x7F)
            return false;
        size_t len = Utf8SequenceLength(p + i, n - i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Calls take(line, begin, end) for each unfolded content line of
// data[from, size), in order, skipping blank ones; begin and end are the
// bytes its physical lines take (the last one's line end included) and
// the physical lines are counted on from number. A line holding a NUL
// byte, invalid UTF-8 or a control character is passed with its fault
// (its component is skipped). Returns false (report filled) for a
// continuation line with nothing to continue, or as soon as take does.
template <typename Take>
bool ForEachLine(const char *data, size_t from, size_t size, int number, IcalReport *report, Take take)
{
    Line line{std::string(), 0, nullptr};
    bool pending = false, nul = false;
    size_t begin = 0, end = 0;
    auto pass = [&]() {
        if (!pending)
            return true;
        pending = false;
        if (nul)
            line.fault = "NUL byte in the text";
        else if (!CleanUtf8(line.text))
            line.fault = "not valid UTF-8 text (or a control character)";
        return take(line, begin, end);
    };
    for (size_t i = from; i < size;) {
        size_t stop = i;
        while (stop < size && data[stop] != '\r' && data[stop] != '\n')
            stop++;
        number++;
        const bool hasNul = memchr(data + i, '\0', stop - i) != nullptr;
        size_t next = stop;
        if (next < size && data[next] == '\r' && next + 1 < size && data[next + 1] == '\n')
            next++;
        next = std::min(next + 1, size);
        if (stop > i && (data[i] == ' ' || data[i] == '\t')) {
            if (!pending) {
                Fail(report, number, "not an iCalendar file: a continuation line with no line before it");
                return false;
            }
            line.text.append(data + i + 1, stop - i - 1);
            nul = nul || hasNul;
            end = next;
        } else if (stop > i) {
            if (!pass())
                return false;
            // The text's buffer is kept from line to line.
            line.text.assign(data + i, stop - i);
            line.number = number;
            line.fault = nullptr;
            pending = true;
            nul = hasNul;
            begin = i;
            end = next;
        }
        i = next;
    }
    return pass();
}

// The unfolded content lines of data[0, size) into *out, the physical
// lines counted on from number (see ForEachLine).
bool SplitLines(const char *data, size_t size, int number, std::vector<Line> *out, IcalReport *report)
{
    return ForEachLine(data, 0, size, number, report, [out](const Line &line, size_t, size_t) {
        out->push_back(line);
        return true;
    });
}

// Splits a content line into name and value. Returns false with a reason
// when the line is not NAME[;PARAM=...]:VALUE.
bool SplitContentLine(const std::string &text, LineParts *parts, std::string *reason)
{
    // Filled in place, so that parts used again for the next line keep
    // their buffers.
    parts->name.clear();
    parts->value.clear();
    size_t i = 0;
    while (i < text.size() && (isalnum((unsigned char)text[i]) || text[i] == '-'))
        i++;
    if (i == 0) {
        *reason = "a content line must begin with a property name";
        return false;
    }
    if (i >= text.size() || (text[i] != ';' && text[i] != ':')) {
        *reason = "a property name must be followed by ';' or ':'";
        return false;
    }
    parts->name.assign(text, 0, i);
    for (char &c : parts->name)
        c = (char)toupper((unsigned char)c);
    bool quoted = false;
    for (; i < text.size(); i++) {
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == ':' && !quoted)
            break;
    }
    if (quoted) {
        *reason = "unterminated quoted parameter value";
        return false;
    }
    if (i >= text.size()) {
        *reason = "no ':' between the property name and its value";
        return false;
    }
    parts->value.assign(text, i + 1, std::string::npos);
    return true;
}

std::string Trimmed(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string Upper(std::string s)
{
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Marks the block being read (if any) as faulty at line, unless an
// earlier fault marked it already.
void FaultBlock(std::vector<Block> *open, int line, const std::string &reason)
{
    if (!open->empty() && open->back().faultLine == 0) {
        open->back().faultLine = line;
        open->back().fault = reason;
    }
}

// A TEXT value with its backslash escapes undone ("Kuala Lumpur\, Singapore").
std::string Unescaped(const std::string &value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); i++) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            out += n == 'n' || n == 'N' ? '\n' : n;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Where a VEVENT lies in the text, found by the scan: enough to read it
// again on its own and to tell whether other events belong with it.
struct EventSpan {
    uint32_t begin = 0, end = 0;  // its bytes, its BEGIN line to its END line
    int line = 0;                 // number of its BEGIN line
    int faultLine = 0;            // its first fault (the reason in FileScan::faults)
    uint64_t key = 0;             // hash of its UID; of its text when it has none
    bool changesOccurrence = false;  // it has a RECURRENCE-ID of its own
};

// 64-bit FNV-1a, continued from h.
uint64_t Fnv(uint64_t h, const std::string &text)
{
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
const uint64_t FnvStart = 1469598103934665603ull;

// What the scan of a whole file keeps: the events' places (not their
// text) and the VTIMEZONE blocks whole (they are few and read first).
struct FileScan {
    std::deque<EventSpan> events;
    std::map<size_t, std::string> faults;  // event index -> why it cannot be read
    std::vector<Line> zoneLines;           // the lines of the VTIMEZONE blocks
    std::vector<Block> zoneBlocks;         // those blocks, over zoneLines
};

// Checks the nesting of the whole file line by line and finds the blocks
// directly inside each VCALENDAR. A fault inside a block marks the block
// (it is skipped later, the rest of the file is read); a fault outside the
// calendar's blocks is a warning. Take and Finish return false (report
// filled) only for a file that is not iCalendar at all or ends inside a
// component.
class BlockScanner {
public:
    BlockScanner(FileScan *scan, IcalReport *report) : scan_(scan), report_(report) {}
    bool Take(const Line &line, size_t begin, size_t end);
    bool Finish();

private:
    void Open(const std::string &kind, const Line &line, size_t begin);
    void Note(const Line &line, bool wellFormed, const LineParts &parts);
    void Close(size_t end);

    FileScan *scan_;
    IcalReport *report_;
    LineParts parts_;  // of the line being taken (its buffers kept for the next)
    std::vector<std::string> stack_;
    std::vector<Block> open_;  // the depth-2 block being read, at most one
    EventSpan span_;           // its place, for a VEVENT
    bool hasUid_ = false;
    uint64_t textHash_ = FnvStart;
    size_t zoneFirst_ = 0;
    bool sawCalendar_ = false;
    int lastNumber_ = 0;
};

void BlockScanner::Open(const std::string &kind, const Line &line, size_t begin)
{
    open_.push_back(Block{kind, 0, 0, 0, std::string()});
    span_ = EventSpan();
    span_.begin = (uint32_t)begin;
    span_.line = line.number;
    hasUid_ = false;
    textHash_ = FnvStart;
    zoneFirst_ = scan_->zoneLines.size();
}

// Takes a line of the open block into what is known of it.
void BlockScanner::Note(const Line &line, bool wellFormed, const LineParts &parts)
{
    const Block &block = open_.back();
    if (block.kind == "VTIMEZONE") {
        scan_->zoneLines.push_back(line);
        return;
    }
    if (block.kind != "VEVENT")
        return;
    textHash_ = Fnv(Fnv(textHash_, line.text), "\n");
    // The event's own properties, not those of its alarms.
    if (!wellFormed || stack_.size() != 2)
        return;
    if (parts.name == "UID" && !hasUid_) {
        hasUid_ = true;
        span_.key = Fnv(FnvStart, Unescaped(Trimmed(parts.value)));
    } else if (parts.name == "RECURRENCE-ID") {
        span_.changesOccurrence = true;
    }
}

void BlockScanner::Close(size_t end)
{
    const Block &block = open_.back();
    if (block.kind == "VTIMEZONE") {
        scan_->zoneBlocks.push_back(Block{block.kind, zoneFirst_, scan_->zoneLines.size() - 1, block.faultLine,
                                          block.fault});
    } else if (block.kind == "VEVENT") {
        span_.end = (uint32_t)end;
        span_.faultLine = block.faultLine;
        if (!hasUid_)
            span_.key = textHash_;
        if (block.faultLine)
            scan_->faults[scan_->events.size()] = block.fault;
        scan_->events.push_back(span_);
    }
    open_.clear();
}

bool BlockScanner::Take(const Line &line, size_t begin, size_t end)
{
    const int number = line.number;
    lastNumber_ = number;
    LineParts &parts = parts_;
    std::string reason;
    bool wellFormed = !line.fault && SplitContentLine(line.text, &parts, &reason);
    if (line.fault) {
        reason = line.fault;
        parts.name.clear();
        parts.value.clear();
    }
    if (stack_.empty()) {
        const bool begins = wellFormed && parts.name == "BEGIN" && Upper(Trimmed(parts.value)) == "VCALENDAR";
        if (!sawCalendar_ && !begins) {
            Fail(report_, number, "not an iCalendar file: it must begin with BEGIN:VCALENDAR");
            return false;
        }
        if (!begins) {
            Warn(report_, number, "content outside BEGIN:VCALENDAR ... END:VCALENDAR was ignored");
            return true;
        }
    }
    // Before an END can close the block.
    if (!open_.empty())
        Note(line, wellFormed, parts);
    if (!wellFormed) {
        if (stack_.size() >= 2)
            FaultBlock(&open_, number, reason);
        else
            Warn(report_, number, reason + ": the line was ignored");
        return true;
    }
    if (parts.name == "BEGIN") {
        std::string kind = Upper(Trimmed(parts.value));
        const char *why = nullptr;
        if (kind.empty())
            why = "BEGIN without a component name";
        else if (kind == "VCALENDAR" && !stack_.empty())
            why = "VCALENDAR inside another component";
        else if (stack_.size() >= ICAL_MAX_DEPTH)
            why = "components nested too deeply";
        if (why) {
            if (stack_.size() >= 2)
                FaultBlock(&open_, number, why);
            else
                Warn(report_, number, std::string(why) + ": the line was ignored");
            return true;
        }
        if (stack_.size() == 1) {
            Open(kind, line, begin);
            Note(line, wellFormed, parts);
        }
        sawCalendar_ = true;
        stack_.push_back(kind);
    } else if (parts.name == "END") {
        std::string kind = Upper(Trimmed(parts.value));
        auto at = std::find(stack_.rbegin(), stack_.rend(), kind);
        if (at == stack_.rend()) {
            if (stack_.size() >= 2)
                FaultBlock(&open_, number, "END:" + kind + " without its BEGIN");
            else
                Warn(report_, number, "END:" + kind + " without its BEGIN: the line was ignored");
            return true;
        }
        if (stack_.back() != kind)
            FaultBlock(&open_, number, "END:" + kind + " where END:" + stack_.back() + " was expected");
        // Components the END skips over end with it.
        while (stack_.size() > 1 && stack_.back() != kind) {
            stack_.pop_back();
            if (stack_.size() == 1 && !open_.empty())
                Close(end);
        }
        stack_.pop_back();
        if (stack_.size() == 1 && !open_.empty())
            Close(end);
    }
    return true;
}

bool BlockScanner::Finish()
{
    if (!stack_.empty()) {
        Fail(report_, lastNumber_, "missing END:" + stack_.back() + " (the file is cut off)");
        return false;
    }
    if (!sawCalendar_) {
        Fail(report_, 0, "not an iCalendar file: no BEGIN:VCALENDAR");
        return false;
    }
    return true;
}

// Whether libical knows a property name (upper case). libical looks a
// name up through its whole table of names; the answers for the first
// names a thread meets (a file uses a few names many times over) are kept.
bool KnownToLibical(const std::string &name)
{
    thread_local std::unordered_map<std::string, bool> known;
    const auto at = known.find(name);
    if (at != known.end())
        return at->second;
    const bool isKnown = icalproperty_string_to_kind(name.c_str()) != ICAL_NO_PROPERTY;
    if (known.size() < 256)
        known.emplace(name, isKnown);
    return isKnown;
}

// True for a line libical should not see: an empty value (valid, and
// read as empty) or a property name libical does not know (kept in the
// event's text all the same). parts is room for the line's parts.
bool HiddenFromLibical(const std::string &text, LineParts *parts)
{
    std::string reason;
    if (!SplitContentLine(text, parts, &reason))
        return false;
    if (parts->name == "BEGIN" || parts->name == "END")
        return false;
    if (parts->value.find_first_not_of(" \t") == std::string::npos)
        return true;
    return parts->name.compare(0, 2, "X-") != 0 && !KnownToLibical(parts->name);
}

// Runs one block's lines through libical. Returns the component (the
// caller frees it with icalcomponent_free) or null when libical made none.
icalcomponent *ParseBlock(const std::vector<Line> &lines, const Block &block)
{
    icalparser *parser = icalparser_new();
    icalcomponent *result = nullptr;
    std::string buffer;
    LineParts parts;
    for (size_t k = block.first; k <= block.last; k++) {
        if (HiddenFromLibical(lines[k].text, &parts))
            continue;
        buffer = lines[k].text;
        icalcomponent *c = icalparser_add_line(parser, &buffer[0]);
        if (c) {
            if (result)
                icalcomponent_free(c);
            else
                result = c;
        }
    }
    // No component by the block's END means libical read the nesting
    // otherwise than our lexer; the block counts as unreadable. (Not
    // icalparser_clean: icalparser_free would free what it returns again.)
    icalparser_free(parser);
    return result;
}

// The block's text as the store keeps it: its unfolded lines, each ending
// in CRLF.
std::string BlockText(const std::vector<Line> &lines, const Block &block)
{
    std::string text;
    for (size_t k = block.first; k <= block.last; k++)
        text += lines[k].text + "\r\n";
    return text;
}

// The line of the block's first direct property called name (upper
// case); the block's BEGIN line when there is none.
int LineOfProperty(const ParseContext &ctx, const Block &block, const std::string &name, const std::string &value)
{
    const std::vector<Line> &lines = *ctx.lines;
    int depth = 0;
    int firstByName = 0;
    for (size_t k = block.first + 1; k < block.last; k++) {
        LineParts parts;
        std::string reason;
        if (!SplitContentLine(lines[k].text, &parts, &reason))
            continue;
        if (parts.name == "BEGIN") {
            depth++;
        } else if (parts.name == "END") {
            depth--;
        } else if (depth == 0 && parts.name == name) {
            if (!firstByName)
                firstByName = lines[k].number;
            if (!value.empty() && parts.value.find(value) != std::string::npos)
                return lines[k].number;
        }
    }
    return firstByName ? firstByName : lines[block.first].number;
}

// The direct property lines of a block named name, raw (for the values
// libical loses, such as escaped commas in CATEGORIES).
std::vector<std::string> RawValues(const std::vector<Line> &lines, const Block &block, const char *name)
{
    std::vector<std::string> values;
    int depth = 0;
    for (size_t k = block.first + 1; k < block.last; k++) {
        LineParts parts;
        std::string reason;
        if (!SplitContentLine(lines[k].text, &parts, &reason))
            continue;
        if (parts.name == "BEGIN")
            depth++;
        else if (parts.name == "END")
            depth--;
        else if (depth == 0 && parts.name == name)
            values.push_back(parts.value);
    }
    return values;
}

std::vector<std::string> RawValues(const ParseContext &ctx, const Block &block, const char *name)
{
    return RawValues(*ctx.lines, block, name);
}

// The properties whose values the import uses: a value libical cannot read
// in one of these refuses the file.
bool ImportUses(const std::string &name)
{
    static const char *const used[] = {"DTSTART", "DTEND", "DURATION", "RRULE", "EXDATE", "RDATE",
                                       "RECURRENCE-ID", "UID", "SUMMARY", "LOCATION", "DESCRIPTION",
                                       "CATEGORIES", "CLASS", "TRANSP", "STATUS", "TZID", "TZOFFSETFROM",
                                       "TZOFFSETTO"};
    for (const char *u : used)
        if (name == u)
            return true;
    return false;
}

// Looks through a component's X-LIC-ERROR properties (libical's record of a
// value it could not read). Returns false (report filled) when one concerns
// a property the import uses; others become warnings.
bool CheckLibicalErrors(ParseContext &ctx, const Block &block, icalcomponent *comp)
{
    for (icalproperty *p = icalcomponent_get_first_property(comp, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_XLICERROR_PROPERTY)) {
        const char *text = icalproperty_get_xlicerror(p);
        std::string message = text ? text : "unreadable value";
        // What libical did about it does not apply: the file is refused.
        size_t removing = message.find(". Removing entire property");
        if (removing != std::string::npos)
            message.erase(removing, strlen(". Removing entire property"));
        // libical's messages name the property as "... in NAME property"
        // or "... for property NAME: ..." and end with the raw value.
        std::string name;
        size_t at = message.find(" in ");
        size_t end = message.find(" property", at == std::string::npos ? 0 : at);
        if (at != std::string::npos && end != std::string::npos && end > at + 4) {
            name = message.substr(at + 4, end - at - 4);
        } else if ((at = message.find("for property ")) != std::string::npos) {
            end = message.find(':', at);
            name = message.substr(at + 13, end == std::string::npos ? std::string::npos : end - at - 13);
        }
        name = Upper(Trimmed(name));
        std::string raw;
        size_t colon = message.rfind(": ");
        if (colon != std::string::npos)
            raw = message.substr(colon + 2);
        int line = LineOfProperty(ctx, block, name, raw);
        if (name.empty() || ImportUses(name)) {
            Fail(ctx.report, line, message);
            return false;
        }
        Warn(ctx.report, line, "ignored: " + message);
    }
    for (icalcomponent *c = icalcomponent_get_first_component(comp, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(comp, ICAL_ANY_COMPONENT)) {
        // Errors inside an alarm or the like do not touch the event.
        if (icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY))
            Warn(ctx.report, LineOfProperty(ctx, block, "", ""), "ignored an unreadable value in a sub-component");
    }
    return true;
}

// The name of a property (upper case), "" when libical gives none.
std::string PropertyName(icalproperty *prop)
{
    const char *name = icalproperty_get_property_name(prop);
    return name ? name : "";
}

// Finds the zone a TZID of the property prop names: the zone database (see
// PimBuiltinZone), or else the file's own VTIMEZONE. Returns null, with a
// warning, when none fits. *ianaName is the database name ("" for a zone
// known only from the file).
icaltimezone *ResolveZone(ParseContext &ctx, const std::string &tzid, const Block &block, icalproperty *prop,
                          std::string *ianaName)
{
    auto known = ctx.zones.find(tzid);
    if (known != ctx.zones.end()) {
        *ianaName = ctx.zoneNames[tzid];
        return known->second;
    }
    std::string name;
    icaltimezone *zone = PimBuiltinZone(tzid, &name);
    std::string why;
    int line = LineOfProperty(ctx, block, PropertyName(prop), "");
    if (!zone) {
        name.clear();
        auto file = ctx.fileZones.find(tzid);
        if (file != ctx.fileZones.end()) {
            const std::vector<Line> &zoneLines = ctx.scan->zoneLines;
            const Block &def = ctx.scan->zoneBlocks[file->second];
            zone = PimZoneFromText(BlockText(zoneLines, def), &why);
            if (zone) {
                ctx.owned.push_back(zone);
            } else {
                // The fault is the definition's: its rule, or its beginning.
                line = zoneLines[def.first].number;
                for (size_t k = def.first; k <= def.last; k++)
                    if (IcalLineName(zoneLines[k].text) == "RRULE") {
                        line = zoneLines[k].number;
                        break;
                    }
                why = " (" + why + ")";
            }
        }
    }
    if (!zone)
        Warn(ctx.report, line, "unknown time zone \"" + tzid + "\"" + why + ": its times are taken as local time");
    ctx.zones[tzid] = zone;
    ctx.zoneNames[tzid] = name;
    *ianaName = name;
    return zone;
}

// True for a date (and time) of years ICAL_MIN_YEAR..lastYear.
bool ValidTime(const icaltimetype &t, int lastYear = ICAL_MAX_YEAR)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (icaltime_is_null_time(t) || t.year < ICAL_MIN_YEAR || t.year > lastYear || t.month < 1 || t.month > 12 ||
        t.day < 1)
        return false;
    int leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.day > days[t.month - 1] + (t.month == 2 ? leap : 0))
        return false;
    if (!t.is_date && (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60))
        return false;
    return true;
}

// How the event's times are read: the series' zone for floating times of
// a zoned series, else local.
struct TimeFrame {
    icaltimezone *seriesZone = nullptr;
};

// Converts one time value of a property to local time. The TZID parameter
// names the zone; 'Z' is UTC; a floating time is in the series' zone when
// it has one, else local. Returns false (report filled) for a time out of
// range.
bool LocalTime(ParseContext &ctx, const Block &block, icalproperty *prop, icaltimetype t, const TimeFrame &frame,
               PimTime *out)
{
    if (!ValidTime(t)) {
        const char *name = icalproperty_get_property_name(prop);
        Fail(ctx.report, LineOfProperty(ctx, block, name ? name : "", ""),
             std::string("date out of range (years ") + std::to_string(ICAL_MIN_YEAR) + " to " +
                 std::to_string(ICAL_MAX_YEAR) + ") in " + (name ? name : "a property"));
        return false;
    }
    int second = t.second > 59 ? 59 : t.second;
    PimTime wall = PimTimeFromCivil(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                                    t.is_date ? 0 : second);
    if (t.is_date) {
        *out = wall;
        return true;
    }
    if (icaltime_is_utc(t)) {
        *out = PimUtcToLocal(wall);
        return true;
    }
    icaltimezone *zone = frame.seriesZone;
    icalparameter *param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (param) {
        const char *tzid = icalparameter_get_tzid(param);
        std::string iana;
        zone = tzid ? ResolveZone(ctx, tzid, block, prop, &iana) : nullptr;
    }
    if (!zone) {
        *out = wall;
        return true;
    }
    // The store's own reading of zone times, so that a file's times and the
    // store's expansion of its series agree past the years libical works out.
    *out = PimUtcToLocal(PimZoneUtcFromWall(wall, zone));
    return true;
}

// Category names in the order they were first met, each once; the set
// finds a repeated name at once however many there are.
struct CategoryNames {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
};

// Appends the categories of one raw CATEGORIES value (comma-separated
// TEXT) to names, unescaped, trimmed, without duplicates.
static void AddCategories(const std::string &raw, CategoryNames *names)
{
    std::string current;
    auto flush = [&]() {
        std::string name = Trimmed(current);
        current.clear();
        if (!name.empty() && names->seen.insert(name).second)
            names->names.push_back(std::move(name));
    };
    for (size_t i = 0; i < raw.size(); i++) {
        char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            char n = raw[++i];
            // A comma inside a name cannot survive the store's ", " list;
            // it becomes a space.
            current += (n == 'n' || n == 'N') ? ' ' : (n == ',' ? ' ' : n);
        } else if (c == ',') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
}

static std::string JoinCategories(const std::vector<std::string> &names)
{
    std::string joined;
    for (const std::string &n : names) {
        if (!joined.empty())
            joined += ", ";
        joined += n;
    }
    return joined;
}

std::string TextOf(icalcomponent *comp, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(comp, kind);
    if (!p)
        return std::string();
    // The typed getters return the value unescaped.
    const char *text = nullptr;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
        text = icalproperty_get_summary(p);
        break;
    case ICAL_LOCATION_PROPERTY:
        text = icalproperty_get_location(p);
        break;
    case ICAL_DESCRIPTION_PROPERTY:
        text = icalproperty_get_description(p);
        break;
    case ICAL_UID_PROPERTY:
        text = icalproperty_get_uid(p);
        break;
    default:
        break;
    }
    return text ? std::string(text) : std::string();
}

// Busy status from X-MICROSOFT-CDO-BUSYSTATUS, else TRANSP; busy when
// neither says.
int BusyStatusOf(icalcomponent *comp)
{
    for (icalproperty *p = icalcomponent_get_first_property(comp, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(p);
        if (!name || strcasecmp(name, "X-MICROSOFT-CDO-BUSYSTATUS") != 0)
            continue;
        std::string v = Upper(Trimmed(icalproperty_get_x(p) ? icalproperty_get_x(p) : ""));
        if (v == "FREE")
            return 0;
        if (v == "TENTATIVE")
            return 1;
        if (v == "OOF")
            return 3;
        if (v == "BUSY" || v == "WORKINGELSEWHERE")
            return 2;
    }
    icalproperty *t = icalcomponent_get_first_property(comp, ICAL_TRANSP_PROPERTY);
    if (t && icalproperty_get_transp(t) == ICAL_TRANSP_TRANSPARENT)
        return 0;
    return 2;
}

// Sensitivity from CLASS: PUBLIC normal, PRIVATE private, CONFIDENTIAL
// confidential, X-PERSONAL (what we write for personal) personal; other
// extension values count as private, as RFC 5545 asks.
int SensitivityOf(icalcomponent *comp, const ParseContext &ctx, const Block &block)
{
    icalproperty *p = icalcomponent_get_first_property(comp, ICAL_CLASS_PROPERTY);
    if (!p)
        return 0;
    switch (icalproperty_get_class(p)) {
    case ICAL_CLASS_PUBLIC:
        return 0;
    case ICAL_CLASS_PRIVATE:
        return 2;
    case ICAL_CLASS_CONFIDENTIAL:
        return 3;
    default:
        break;
    }
    std::vector<std::string> raw = RawValues(ctx, block, "CLASS");
    std::string v = raw.empty() ? std::string() : Upper(Trimmed(raw[0]));
    if (v == "X-PERSONAL" || v == "PERSONAL")
        return 1;
    return 2;
}

// An instant of CREATED or LAST-MODIFIED; 0 when absent or unreadable.
int64_t InstantOf(icalcomponent *comp, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(comp, kind);
    if (!p)
        return 0;
    icaltimetype t = kind == ICAL_CREATED_PROPERTY ? icalproperty_get_created(p) : icalproperty_get_lastmodified(p);
    if (!ValidTime(t))
        return 0;
    PimTime wall = PimTimeFromCivil(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                                    t.is_date ? 0 : (t.second > 59 ? 59 : t.second));
    return icaltime_is_utc(t) ? wall : PimLocalToUtc(wall);
}

// "YYYYMMDDTHHMMSS" of a time, for made-up UIDs.
std::string CompactTime(PimTime t)
{
    int y;
    unsigned mo, d, h, mi, s;
    PimTimeToCivil(t, &y, &mo, &d, &h, &mi, &s);
    char text[32];
    snprintf(text, sizeof text, "%04d%02u%02uT%02u%02u%02u", y, mo, d, h, mi, s);
    return text;
}

// A VEVENT as read, before overrides are matched with their series.
struct RawEvent {
    PimAppointment appt;   // for an override, the fields and the rule-less times; ical its text
    bool isOverride = false;
    bool cancelled = false;
    bool recurrenceIdIsDate = false;
    bool thisAndFuture = false;  // RECURRENCE-ID;RANGE=THISANDFUTURE
    PimTime recurrenceIdDay = 0;  // the date RECURRENCE-ID is written with
    std::string recurrenceIdText;  // its time as written, "YYYYMMDDTHHMMSS" ("...Z" in UTC)
    PimTime recurrenceIdWall = 0;  // the same time as a wall-clock time
    // Written without a zone or a Z: it names the occurrence on the
    // series' own clock.
    bool recurrenceIdFloating = false;
    PimTime recurrenceId = 0;
    // The clock DTSTART is written on: a zone, UTC, or else local time.
    icaltimezone *startZone = nullptr;
    bool startUtc = false;
    int sequence = 0;
    int line = 0;
    size_t order = 0;
};

// 64-bit FNV-1a of the block's lines: the made-up UID of an event without
// one stays the same when the file is read again.
std::string MadeUpUid(const ParseContext &ctx, const Block &block)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t k = block.first; k <= block.last; k++) {
        for (unsigned char c : (*ctx.lines)[k].text) {
            h ^= c;
            h *= 1099511628211ull;
        }
        h ^= '\n';
        h *= 1099511628211ull;
    }
    char text[40];
    snprintf(text, sizeof text, "mebirako-%016llx", (unsigned long long)h);
    return text;
}

// Reads a rule into *rrule as libical writes it. UNTIL stays as the file
// has it: in UTC (what RFC 5545 asks beside a TZID start) the store brings
// it to the series' clock, floating it is already on that clock. A rule
// libical reads but the store cannot expand is dropped with a warning
// (*rrule empty: the first occurrence stays). Returns false (report filled)
// only for an UNTIL out of range.
bool ReadRule(ParseContext &ctx, const Block &block, icalproperty *prop, std::string *rrule)
{
    icalrecurrencetype rule = icalproperty_get_rrule(prop);
    if (!icaltime_is_null_time(rule.until) && !ValidTime(rule.until, 9999)) {
        Fail(ctx.report, LineOfProperty(ctx, block, "RRULE", ""), "UNTIL out of range in RRULE");
        return false;
    }
    char *text = icalrecurrencetype_as_string_r(&rule);
    std::string value = text ? text : "";
    icalmemory_free_buffer(text);
    std::string why;
    if (!PimRuleValid(value, &why)) {
        Warn(ctx.report, LineOfProperty(ctx, block, "RRULE", ""),
             "recurrence rule not supported (" + why + "): only the first occurrence is imported");
        rrule->clear();
        return true;
    }
    *rrule = value;
    return true;
}

// Reads the event's start, end and all-day flag. Returns false (report
// filled) for a missing or unreadable DTSTART or a date out of range.
bool ReadTimes(ParseContext &ctx, const Block &block, icalcomponent *comp, const TimeFrame &frame,
               RawEvent *ev)
{
    icalproperty *ps = icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY);
    if (!ps) {
        Fail(ctx.report, ev->line, "VEVENT without DTSTART");
        return false;
    }
    icaltimetype ts = icalproperty_get_dtstart(ps);
    PimAppointment &a = ev->appt;
    a.allDay = ts.is_date != 0;
    if (!LocalTime(ctx, block, ps, ts, frame, &a.start))
        return false;
    ev->startUtc = icaltime_is_utc(ts) != 0;
    ev->startZone = ev->startUtc || a.allDay ? nullptr : frame.seriesZone;
    icalproperty *pe = icalcomponent_get_first_property(comp, ICAL_DTEND_PROPERTY);
    icalproperty *pd = icalcomponent_get_first_property(comp, ICAL_DURATION_PROPERTY);
    if (pe) {
        icaltimetype te = icalproperty_get_dtend(pe);
        if (!LocalTime(ctx, block, pe, te, frame, &a.end))
            return false;
    } else if (pd) {
        icaldurationtype d = icalproperty_get_duration(pd);
        int64_t seconds = icaldurationtype_as_int(d);
        if (a.allDay)
            seconds = (seconds + SecondsPerDay - 1) / SecondsPerDay * SecondsPerDay;
        a.end = a.allDay ? a.start + seconds : PimUtcToLocal(PimLocalToUtc(a.start) + seconds);
    } else {
        a.end = a.allDay ? a.start + SecondsPerDay : a.start;
    }
    if (a.allDay) {
        a.end = PimDayStart(a.end);
        if (a.end <= a.start)
            a.end = a.start + SecondsPerDay;
    } else if (a.end < a.start) {
        Warn(ctx.report, ev->line, "the event ends before it starts: read as an instant");
        a.end = a.start;
    }
    return true;
}

// Reads EXDATEs and RDATEs of a series. A DATE EXDATE removes the day's
// occurrences; a DATE RDATE of a timed series adds one at the series'
// time of day. Returns false (report filled) for a date out of range.
bool ReadExtraDates(ParseContext &ctx, const Block &block, icalcomponent *comp, const TimeFrame &frame,
                    PimAppointment *a)
{
    for (icalproperty *p = icalcomponent_get_first_property(comp, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_EXDATE_PROPERTY)) {
        icaltimetype t = icalproperty_get_exdate(p);
        PimTime local;
        if (!LocalTime(ctx, block, p, t, frame, &local))
            return false;
        if (t.is_date && !a->allDay)
            a->exdays.push_back(local);
        else
            a->exdates.push_back(local);
    }
    for (icalproperty *p = icalcomponent_get_first_property(comp, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(comp, ICAL_RDATE_PROPERTY)) {
        icaldatetimeperiodtype dp = icalproperty_get_rdate(p);
        icaltimetype t = icaltime_is_null_time(dp.time) ? dp.period.start : dp.time;
        PimTime local;
        if (!LocalTime(ctx, block, p, t, frame, &local))
            return false;
        if (t.is_date && !a->allDay)
            local += a->start - PimDayStart(a->start);
        a->rdates.push_back(local);
    }
    return true;
}

// True when every time of the record lies in the years every door takes,
// with a day to spare for a zone's offset either way.
bool TimesInRange(const PimAppointment &a)
{
    const PimTime lo = PimTimeFromCivil(ICAL_MIN_YEAR, 1, 1) - SecondsPerDay,
                  hi = PimTimeFromCivil(ICAL_MAX_YEAR + 1, 1, 1) + SecondsPerDay;
    auto in = [&](PimTime t) { return t >= lo && t <= hi; };
    if (!in(a.start) || !in(a.end))
        return false;
    for (const std::vector<PimTime> *list : {&a.exdates, &a.exdays, &a.rdates})
        for (PimTime t : *list)
            if (!in(t))
                return false;
    return true;
}

// Reads one VEVENT block. Returns false (report filled) when the file
// must be refused.
bool ReadEvent(ParseContext &ctx, const Block &block, icalcomponent *comp, RawEvent *ev)
{
    ev->line = (*ctx.lines)[block.first].number;
    if (!CheckLibicalErrors(ctx, block, comp))
        return false;
    PimAppointment &a = ev->appt;
    a.ical = BlockText(*ctx.lines, block);
    a.uid = Trimmed(TextOf(comp, ICAL_UID_PROPERTY));
    if (a.uid.empty()) {
        // The made-up UID goes into the kept text, so that the event is
        // the same one when read again, changed or not.
        a.uid = MadeUpUid(ctx, block);
        const size_t afterBegin = a.ical.find("\r\n") + 2;
        a.ical.insert(afterBegin, "UID:" + a.uid + "\r\n");
    }
    a.subject = TextOf(comp, ICAL_SUMMARY_PROPERTY);
    a.location = TextOf(comp, ICAL_LOCATION_PROPERTY);
    a.notes = TextOf(comp, ICAL_DESCRIPTION_PROPERTY);
    CategoryNames names;
    for (const std::string &raw : RawValues(ctx, block, "CATEGORIES"))
        AddCategories(raw, &names);
    a.categories = JoinCategories(names.names);
    a.busyStatus = BusyStatusOf(comp);
    a.sensitivity = SensitivityOf(comp, ctx, block);
    a.created = InstantOf(comp, ICAL_CREATED_PROPERTY);
    a.modified = InstantOf(comp, ICAL_LASTMODIFIED_PROPERTY);
    icalproperty *seq = icalcomponent_get_first_property(comp, ICAL_SEQUENCE_PROPERTY);
    ev->sequence = seq ? icalproperty_get_sequence(seq) : 0;
    icalproperty *status = icalcomponent_get_first_property(comp, ICAL_STATUS_PROPERTY);
    ev->cancelled = status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;

    icalproperty *rrule = icalcomponent_get_first_property(comp, ICAL_RRULE_PROPERTY);
    bool series = rrule || icalcomponent_get_first_property(comp, ICAL_RDATE_PROPERTY);
    icalproperty *rid = icalcomponent_get_first_property(comp, ICAL_RECURRENCEID_PROPERTY);
    // A series in a known zone keeps it: its floating dates are read in
    // that zone, and the store expands it there.
    TimeFrame frame;
    icalproperty *ps = icalcomponent_get_first_property(comp, ICAL_DTSTART_PROPERTY);
    icalparameter *tz = ps ? icalproperty_get_first_parameter(ps, ICAL_TZID_PARAMETER) : nullptr;
    if (tz && icalparameter_get_tzid(tz)) {
        std::string iana;
        icaltimezone *zone =
            ResolveZone(ctx, icalparameter_get_tzid(tz), block, ps, &iana);
        frame.seriesZone = zone;
        // The series runs on its zone's clock: the database's zone by its
        // name, a zone the file defines by the file's TZID. In the
        // machine's own zone that is local time.
        if (series && !rid && zone && iana != PimLocalZoneName())
            a.tzid = iana.empty() ? std::string(icalparameter_get_tzid(tz)) : iana;
    }
    if (!ReadTimes(ctx, block, comp, frame, ev))
        return false;
    if (!TimesInRange(a)) {
        Fail(ctx.report, ev->line, "date out of range (years " + std::to_string(ICAL_MIN_YEAR) + " to " +
                                       std::to_string(ICAL_MAX_YEAR) + ")");
        return false;
    }
    if (rid) {
        ev->isOverride = true;
        icaltimetype t = icalproperty_get_recurrenceid(rid);
        ev->recurrenceIdIsDate = t.is_date != 0;
        ev->recurrenceIdDay = PimTimeFromCivil(t.year, (unsigned)t.month, (unsigned)t.day);
        ev->recurrenceIdWall = PimTimeFromCivil(t.year, (unsigned)t.month, (unsigned)t.day, t.is_date ? 0 : t.hour,
                                                t.is_date ? 0 : t.minute, t.is_date ? 0 : std::min(t.second, 59));
        ev->recurrenceIdText = CompactTime(ev->recurrenceIdWall) + (icaltime_is_utc(t) ? "Z" : "");
        ev->recurrenceIdFloating = !t.is_date && !icaltime_is_utc(t) &&
                                   !icalproperty_get_first_parameter(rid, ICAL_TZID_PARAMETER);
        if (!LocalTime(ctx, block, rid, t, frame, &ev->recurrenceId))
            return false;
        PimAppointment probe;
        probe.start = probe.end = ev->recurrenceId;
        if (!TimesInRange(probe)) {
            Fail(ctx.report, ev->line, "RECURRENCE-ID out of range");
            return false;
        }
        icalparameter *range = icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER);
        ev->thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
        return true;
    }
    // Several RRULEs: the union of their occurrences (one rule a line).
    for (icalproperty *p = rrule ? icalcomponent_get_first_property(comp, ICAL_RRULE_PROPERTY) : nullptr; p;
         p = icalcomponent_get_next_property(comp, ICAL_RRULE_PROPERTY)) {
        std::string one;
        if (!ReadRule(ctx, block, p, &one))
            return false;
        if (!one.empty())
            a.rrule += (a.rrule.empty() ? "" : "\n") + one;
    }
    if (icalcomponent_get_first_property(comp, ICAL_EXRULE_PROPERTY))
        Warn(ctx.report, ev->line, "EXRULE is not supported and was ignored");
    if (!ReadExtraDates(ctx, block, comp, frame, &a))
        return false;
    if (!TimesInRange(a)) {
        Fail(ctx.report, ev->line, "EXDATE or RDATE out of range");
        return false;
    }
    if (!a.IsSeries()) {
        // EXDATEs mean nothing without a rule.
        a.exdates.clear();
        a.exdays.clear();
        a.tzid.clear();
    }
    return true;
}

// The occurrences of one series that its overrides may name, expanded
// once for all of them: for rules outside the store's own expander every
// expansion walks the rule from its start, which for an hourly rule over
// decades takes a good part of a second.
struct SeriesStarts {
    bool ready = false;
    bool complete = false;  // false: the span held too many; ask one by one
    std::vector<PimTime> starts;
};

// The series without its removals: an override may name a removed
// occurrence (it then stands in for it).
PimAppointment BareSeries(const PimAppointment &series)
{
    PimAppointment bare = series;
    bare.exdates.clear();
    bare.exdays.clear();
    bare.overrides.clear();
    return bare;
}

// Fills cache with the series' starts over [from, to).
void ExpandOnce(const PimAppointment &series, PimTime from, PimTime to, SeriesStarts *cache)
{
    cache->ready = true;
    cache->complete = PimExpandSeries(BareSeries(series), from, to, &cache->starts, nullptr) &&
                      cache->starts.size() < PIM_EXPAND_LIMIT;
}

// Local time of a wall-clock time on the clock the series' DTSTART is
// written on.
PimTime OnSeriesClock(const RawEvent &series, PimTime wall)
{
    if (series.startZone)
        return PimUtcToLocal(PimZoneUtcFromWall(wall, series.startZone));
    return series.startUtc ? PimUtcToLocal(wall) : wall;
}

// The original start of the series' occurrence an override names: itself
// when the series has an occurrence there, for a DATE recurrence id of a
// timed series the first occurrence of that day on the series' own clock
// (so that the date names the same occurrence in every zone). False when
// the series has no such occurrence.
bool MatchOccurrence(const RawEvent &master, const RawEvent &ov, const SeriesStarts &cache, PimTime *start)
{
    const PimAppointment &series = master.appt;
    if (!series.IsSeries())
        return ov.recurrenceId == series.start;
    PimTime from = ov.recurrenceId;
    PimTime to = from + 1;
    if (ov.recurrenceIdIsDate && !series.allDay)
        from = OnSeriesClock(master, ov.recurrenceIdDay),
        to = OnSeriesClock(master, ov.recurrenceIdDay + SecondsPerDay);
    // A time without a zone names the occurrence of a local or zoned series
    // on that series' clock, not on the clock of the change's own DTSTART
    // (a change moved into a zone of its own).
    if (ov.recurrenceIdFloating && !series.allDay && !master.startUtc)
        from = OnSeriesClock(master, ov.recurrenceIdWall), to = from + 1;
    // A series of dates names its occurrences by date, whatever form the
    // RECURRENCE-ID takes (a UTC time too).
    if (series.allDay && !ov.recurrenceIdIsDate)
        from = ov.recurrenceIdDay, to = from + SecondsPerDay;
    if (cache.complete) {
        auto it = std::lower_bound(cache.starts.begin(), cache.starts.end(), from);
        if (it == cache.starts.end() || *it >= to)
            return false;
        *start = *it;
        return true;
    }
    std::vector<PimTime> starts;
    if (!PimExpandSeries(BareSeries(series), from, to, &starts, nullptr) || starts.empty())
        return false;
    *start = starts.front();
    return true;
}

// Kept text without its own lines of property name.
std::string WithoutProperty(const std::string &text, const char *name)
{
    std::string out;
    int depth = 0;
    for (const std::string &line : IcalTextLines(text)) {
        const std::string n = IcalLineName(line);
        depth += n == "BEGIN" ? 1 : n == "END" ? -1 : 0;
        if (depth == 1 && n == name)
            continue;
        out += line + "\r\n";
    }
    return out;
}

// A change's kept text without what names its occurrence and without the
// rule and dates it may carry, which were never read (a change is not a
// series): the text of an event that the change stands for.
std::string WithoutRecurrence(std::string text)
{
    for (const char *name : {"RECURRENCE-ID", "RRULE", "EXRULE", "RDATE", "EXDATE"})
        text = WithoutProperty(text, name);
    return text;
}

// True when every time a series moved by a change names lies a day inside
// the years every door takes, so that it is written with four-digit years
// on any zone's clock.
bool WellInsideYears(const PimAppointment &a)
{
    const PimTime lo = PimTimeFromCivil(ICAL_MIN_YEAR, 1, 2), hi = PimTimeFromCivil(ICAL_MAX_YEAR, 12, 31);
    auto in = [&](PimTime t) { return t >= lo && t < hi; };
    bool ok = in(a.start) && in(a.end);
    for (const std::vector<PimTime> *list : {&a.exdates, &a.exdays, &a.rdates})
        for (PimTime t : *list)
            ok = ok && in(t);
    for (const PimOverride &o : a.overrides)
        ok = ok && in(o.recurrenceId) && (o.cancelled || (in(o.start) && in(o.end)));
    return ok;
}

// Kept text with line in place of its own lines of property name (after
// its BEGIN line).
std::string WithLine(const std::string &text, const char *name, const std::string &line)
{
    std::string out = WithoutProperty(text, name);
    const size_t begin = out.find("\r\n");
    return out.insert(begin == std::string::npos ? 0 : begin + 2, line + "\r\n");
}

std::string WithUid(const std::string &text, const std::string &uid)
{
    return WithLine(text, "UID", "UID:" + uid);
}

// The form of kept text's own DTSTART in *form; false for none.
bool StartFormOf(const std::string &text, IcalTimeForm *form)
{
    int depth = 0;
    for (const std::string &line : IcalTextLines(text)) {
        const std::string n = IcalLineName(line);
        depth += n == "BEGIN" ? 1 : n == "END" ? -1 : 0;
        if (depth == 1 && n == "DTSTART") {
            *form = IcalTimeFormOf(line);
            return true;
        }
    }
    return false;
}

// Kept text with each of its own lines of property name as edit makes it.
template <typename F>
std::string WithOwnLines(const std::string &text, const char *name, F edit)
{
    std::string out;
    int depth = 0;
    for (std::string line : IcalTextLines(text)) {
        const std::string n = IcalLineName(line);
        depth += n == "BEGIN" ? 1 : n == "END" ? -1 : 0;
        if (depth == 1 && n == name)
            line = edit(line);
        out += line + "\r\n";
    }
    return out;
}

// Kept text whose RECURRENCE-ID has lost its RANGE parameter: a change
// read as one of its occurrence only goes back out as what it was read as.
std::string WithoutRange(const std::string &text)
{
    return WithOwnLines(text, "RECURRENCE-ID", [](std::string line) {
        const size_t colon = line.find(':');
        const size_t at = Upper(line.substr(0, colon)).find(";RANGE=");
        if (at != std::string::npos) {
            const size_t end = line.find_first_of(";:", at + 1);
            line.erase(at, (end == std::string::npos ? line.size() : end) - at);
        }
        return line;
    });
}

// "YYYYMMDDTHHMMSS" of a local time on the clock the series' DTSTART is
// written on ("...Z" for UTC): the same in every zone.
std::string SeriesClockText(const RawEvent &series, PimTime start)
{
    const int64_t utc = PimLocalToUtc(start);
    if (series.startZone)
        return CompactTime(PimZoneWallFromUtc(utc, series.startZone));
    return series.startUtc ? CompactTime(utc) + "Z" : CompactTime(start);
}

// Kept text of a change of series' occurrence at start (local) whose
// RECURRENCE-ID names it exactly, on the clock and in the form of the
// series' DTSTART. A date names an occurrence of a timed series only by
// the day it falls on; written as its time, it names that one when it is
// read again, in any zone.
std::string WithRecurrenceIdAt(const std::string &text, const RawEvent &series, PimTime start)
{
    std::string dtstart;
    // The first, as the series was read by it.
    WithOwnLines(series.appt.ical, "DTSTART", [&](const std::string &line) {
        if (dtstart.empty())
            dtstart = line;
        return line;
    });
    const size_t colon = dtstart.rfind(':');
    if (colon == std::string::npos || colon < 7)
        return text;
    const std::string rid = "RECURRENCE-ID" + dtstart.substr(7, colon - 7) + ":" + SeriesClockText(series, start);
    return WithOwnLines(text, "RECURRENCE-ID", [&](const std::string &) { return rid; });
}

// True when a change names an occurrence of a timed series by its date.
bool DateNamesTime(const RawEvent &series, const RawEvent &change)
{
    return change.recurrenceIdIsDate && !series.appt.allDay;
}

// A change of one occurrence (its original start at) with RANGE=THISANDFUTURE.
struct RangeChange {
    size_t master;
    PimTime at;
    RawEvent *change;
};

// Series takes the change of its first occurrence: it moves by as much as
// that occurrence did and takes its fields; its changed occurrences move
// with it but keep their own times.
void TakeChange(PimAppointment *series, const PimAppointment &change, PimTime at)
{
    const PimTime delta = change.start - at;
    PimShiftSeries(series, delta);
    for (PimOverride &o : series->overrides)
        if (!o.cancelled)
            o.start -= delta, o.end -= delta;
    static_cast<PimEventFields &>(*series) = change;
}

// Patched text with the stamps (SEQUENCE, DTSTAMP, LAST-MODIFIED) of the
// text it was made from: reading a file changes nothing the file said.
std::string WithStampsOf(const std::string &patched, const std::string &original)
{
    static const char *const stamps[] = {"SEQUENCE", "DTSTAMP", "LAST-MODIFIED"};
    std::string out = patched, kept;
    for (const char *name : stamps) {
        out = WithoutProperty(out, name);
        int depth = 0;
        for (const std::string &line : IcalTextLines(original)) {
            const std::string n = IcalLineName(line);
            depth += n == "BEGIN" ? 1 : n == "END" ? -1 : 0;
            if (depth == 1 && n == name)
                kept += line + "\r\n";
        }
    }
    const size_t begin = out.find("\r\n");
    return out.insert(begin == std::string::npos ? 0 : begin + 2, kept);
}

// The text of a series from a change on: the change's own text (it
// replaces the occurrence whole) made a series, with the given UID. The
// series runs on the clock it ran on (seriesText's): a start the change
// writes in another form (in UTC, say) is written again in that one.
std::string SeriesTextOf(const RawEvent &change, const PimAppointment &series, const std::string &seriesText,
                         int64_t now)
{
    PimAppointment single = change.appt;
    single.tzid.clear();
    // Its recurrence is the series' alone.
    std::string text = WithoutRecurrence(change.appt.ical);
    IcalTimeForm was, form;
    const bool own = StartFormOf(text, &was);
    if (!series.allDay && StartFormOf(seriesText, &form) &&
        (!own || was.date || was.utc != form.utc || was.tzid != form.tzid)) {
        const bool hadEnd = text.find("\r\nDTEND") != std::string::npos;
        text = WithLine(text, "DTSTART", IcalTimeLine("DTSTART", single.start, form));
        if (hadEnd)
            text = WithLine(text, "DTEND", IcalTimeLine("DTEND", single.end, form));
    }
    return WithStampsOf(WithUid(IcalPatchEvent(text, &single, series, now), series.uid), text);
}

// The kept texts of the changed occurrences of series after a change of
// it: their RECURRENCE-ID follows the occurrence, their UID the series'.
void FollowSeriesTexts(PimAppointment *series, const std::vector<PimOverride> &before, int64_t now)
{
    for (size_t k = 0; k < series->overrides.size() && k < before.size(); k++) {
        PimOverride &o = series->overrides[k];
        if (o.ical.empty())
            continue;
        const std::string was = o.ical;
        o.ical = WithStampsOf(WithUid(IcalPatchOccurrence(was, series->ical, &before[k], o, now), series->uid), was);
    }
}

// Applies each change with RANGE=THISANDFUTURE: that occurrence and the
// following ones change. The series ends before it and a series of its own
// (UID "<uid>/<original start>") runs on from it, with the changed
// occurrences from there on; on the first occurrence the whole series
// changes. A series takes one such change; a further one, one on a rule
// the store cannot split, or any in a calendar object (which must stay one
// event) changes its occurrence only, with a warning.
void ApplyRangeChanges(ParseContext &ctx, std::vector<RawEvent> &raw, std::vector<RangeChange> changes,
                       std::deque<RawEvent> *tails)
{
    std::stable_sort(changes.begin(), changes.end(),
                     [](const RangeChange &x, const RangeChange &y) { return x.at < y.at; });
    const int64_t now = PimNowUtc();
    std::set<size_t> changed;
    auto asOccurrence = [&](const RangeChange &c, const std::string &why) {
        Warn(ctx.report, c.change->line, "RANGE=THISANDFUTURE " + why + ": read as a change of this occurrence only");
        PimOverride o;
        static_cast<PimEventFields &>(o) = c.change->appt;
        o.recurrenceId = c.at;
        o.cancelled = c.change->cancelled;
        const RawEvent &m = raw[c.master];
        o.ical = DateNamesTime(m, *c.change) ? WithRecurrenceIdAt(c.change->appt.ical, m, c.at)
                                             : WithoutRange(c.change->appt.ical);
        raw[c.master].appt.overrides.push_back(o);
    };
    // Further changes first join the series as changes of one occurrence,
    // so that the split takes them along.
    std::vector<const RangeChange *> splits;
    for (const RangeChange &c : changes) {
        if (raw[c.master].cancelled)
            continue;
        // A move between times and dates has no length that the rule, the
        // removed dates and the changes could follow.
        const bool allDay = raw[c.master].appt.allDay;
        if (ctx.oneObject)
            asOccurrence(c, "in a calendar object of one event");
        else if (!c.change->cancelled && c.change->appt.allDay != allDay)
            asOccurrence(c, std::string("cannot be applied (it makes ") +
                                (allDay ? "a series of dates a timed one)" : "a timed series one of dates)"));
        else if (changed.insert(c.master).second)
            splits.push_back(&c);
        else
            asOccurrence(c, "on a series changed so from an earlier occurrence");
    }
    for (const RangeChange *c : splits) {
        RawEvent &m = raw[c->master];
        const PimAppointment before = m.appt;
        if (c->at <= m.appt.start) {
            if (c->change->cancelled) {
                m.cancelled = true;
                continue;
            }
            PimAppointment moved = m.appt;
            TakeChange(&moved, c->change->appt, c->at);
            if (!WellInsideYears(moved)) {
                asOccurrence(*c, "cannot be applied (it takes the series outside the years it may have)");
                continue;
            }
            m.appt = std::move(moved);
            m.appt.ical = SeriesTextOf(*c->change, m.appt, before.ical, now);
            FollowSeriesTexts(&m.appt, before.overrides, now);
            continue;
        }
        PimAppointment following;
        std::string why;
        if (!PimSplitSeries(&m.appt, c->at, &following, &why)) {
            asOccurrence(*c, "cannot be applied (" + why + ")");
            continue;
        }
        if (!PimSplitKeepsStarts(before, following, c->at)) {
            m.appt = before;
            asOccurrence(*c, "cannot be applied (the series' rules would not make the same occurrences from it on)");
            continue;
        }
        PimAppointment trial = following;
        TakeChange(&trial, c->change->appt, c->at);
        if (!c->change->cancelled && !WellInsideYears(trial)) {
            m.appt = before;
            asOccurrence(*c, "cannot be applied (it takes the series outside the years it may have)");
            continue;
        }
        m.appt.ical = WithStampsOf(IcalPatchEvent(m.appt.ical, &before, m.appt, now), before.ical);
        if (c->change->cancelled)
            continue;
        // The changed occurrences from there on keep their texts.
        for (PimOverride &o : following.overrides)
            for (const PimOverride &was : before.overrides)
                if (was.recurrenceId == o.recurrenceId)
                    o.ical = was.ical;
        const std::vector<PimOverride> moved = following.overrides;
        TakeChange(&following, c->change->appt, c->at);
        following.uid = m.appt.uid + "/" + SeriesClockText(m, c->at);
        following.ical = SeriesTextOf(*c->change, following, before.ical, now);
        FollowSeriesTexts(&following, moved, now);
        RawEvent tail;
        tail.appt = std::move(following);
        tail.line = c->change->line;
        tail.order = c->change->order;
        tails->push_back(std::move(tail));
    }
}

// Matches overrides with their series: the events to keep, in file
// order, and the UIDs of whole events cancelled into *cancelledUids. The
// series that changes from an occurrence on make go into *tails, which
// holds what the result points to.
std::vector<RawEvent *> Assemble(ParseContext &ctx, std::vector<RawEvent> &raw,
                                 std::vector<std::string> *cancelledUids, std::deque<RawEvent> *tails)
{
    // The master of each UID: the highest SEQUENCE, the later one on a tie.
    std::map<std::string, size_t> master;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i].isOverride)
            continue;
        auto it = master.find(raw[i].appt.uid);
        if (it == master.end()) {
            master[raw[i].appt.uid] = i;
            continue;
        }
        Warn(ctx.report, raw[i].line, "a second event with UID \"" + raw[i].appt.uid + "\": the newer one is kept");
        if (raw[i].sequence >= raw[it->second].sequence)
            it->second = i;
    }
    // The span each series' overrides name, to expand it once.
    std::map<size_t, std::pair<PimTime, PimTime>> spans;
    for (const RawEvent &ov : raw) {
        auto it = ov.isOverride ? master.find(ov.appt.uid) : master.end();
        if (it == master.end())
            continue;
        // A date names a day on the series' clock, up to a day off local.
        const PimTime earliest = std::min(ov.recurrenceId, ov.recurrenceIdDay - SecondsPerDay);
        const PimTime latest = std::max(ov.recurrenceId, ov.recurrenceIdDay + SecondsPerDay);
        auto span = spans.emplace(it->second, std::make_pair(earliest, latest)).first;
        span->second.first = std::min(span->second.first, earliest);
        span->second.second = std::max(span->second.second, latest);
    }
    std::map<size_t, SeriesStarts> expanded;
    std::vector<bool> dropMaster(raw.size(), false);
    std::vector<RawEvent *> singles;
    std::set<std::string> singleUids;
    std::vector<RangeChange> ranged;
    for (RawEvent &ov : raw) {
        if (!ov.isOverride)
            continue;
        auto it = master.find(ov.appt.uid);
        // The changes of an event that could not be read go with it.
        if (it == master.end() && ctx.skippedUids.count(ov.appt.uid))
            continue;
        PimTime original = ov.recurrenceId;
        SeriesStarts *cache = nullptr;
        if (it != master.end()) {
            cache = &expanded[it->second];
            const PimAppointment &series = raw[it->second].appt;
            if (!cache->ready && series.IsSeries())
                ExpandOnce(series, spans[it->second].first, spans[it->second].second + SecondsPerDay, cache);
        }
        if (it != master.end() && MatchOccurrence(raw[it->second], ov, *cache, &original)) {
            RawEvent &m = raw[it->second];
            if (!m.appt.IsSeries()) {
                // A changed single event: the change is the event.
                if (ov.cancelled) {
                    dropMaster[it->second] = true;
                } else {
                    std::string uid = m.appt.uid;
                    int64_t created = m.appt.created;
                    m.appt = ov.appt;
                    m.appt.uid = uid;
                    if (!m.appt.created)
                        m.appt.created = created;
                    // Its text stands for the event, as an event of its own.
                    m.appt.ical = WithoutRecurrence(m.appt.ical);
                }
                continue;
            }
            if (ov.thisAndFuture) {
                ranged.push_back({it->second, original, &ov});
                continue;
            }
            // A cancelled occurrence keeps its own text (STATUS:CANCELLED)
            // so that it goes back out as it came.
            PimOverride o;
            static_cast<PimEventFields &>(o) = ov.appt;
            o.recurrenceId = original;
            o.cancelled = ov.cancelled;
            o.ical = DateNamesTime(m, ov) ? WithRecurrenceIdAt(ov.appt.ical, m, original) : std::move(ov.appt.ical);
            auto same = std::find_if(m.appt.overrides.begin(), m.appt.overrides.end(),
                                     [&](const PimOverride &x) { return x.recurrenceId == original; });
            if (same != m.appt.overrides.end())
                *same = o;
            else
                m.appt.overrides.push_back(o);
            continue;
        }
        if (ov.cancelled)
            continue;
        // No series to change: the occurrence stands on its own.
        if (it != master.end())
            Warn(ctx.report, ov.line, "RECURRENCE-ID names no occurrence of its series: imported as its own event");
        ov.appt.uid += "/" + ov.recurrenceIdText;
        if (!singleUids.insert(ov.appt.uid).second)
            continue;
        singles.push_back(&ov);
    }
    ApplyRangeChanges(ctx, raw, ranged, tails);
    std::set<std::string> cancelled;
    for (auto &entry : master) {
        RawEvent &m = raw[entry.second];
        if (m.cancelled || dropMaster[entry.second]) {
            cancelled.insert(m.appt.uid);
            continue;
        }
        std::sort(m.appt.overrides.begin(), m.appt.overrides.end(),
                  [](const PimOverride &x, const PimOverride &y) { return x.recurrenceId < y.recurrenceId; });
    }
    // File order, so that the store's ids follow the file.
    std::vector<RawEvent *> kept;
    for (size_t i = 0; i < raw.size(); i++) {
        if (raw[i].isOverride)
            continue;
        auto it = master.find(raw[i].appt.uid);
        if (it->second == i && !cancelled.count(raw[i].appt.uid))
            kept.push_back(&raw[i]);
    }
    for (RawEvent *s : singles)
        if (!master.count(s->appt.uid))
            kept.push_back(s);
    for (RawEvent &t : *tails) {
        std::sort(t.appt.overrides.begin(), t.appt.overrides.end(),
                  [](const PimOverride &x, const PimOverride &y) { return x.recurrenceId < y.recurrenceId; });
        if (!master.count(t.appt.uid) && singleUids.insert(t.appt.uid).second)
            kept.push_back(&t);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const RawEvent *x, const RawEvent *y) { return x->order < y->order; });
    cancelledUids->assign(cancelled.begin(), cancelled.end());
    return kept;
}

// Reads one VEVENT block into ev. Returns false (report->line and error
// set to the fault) when the event cannot be read.
// False (report filled) when a time of the event holds a ':' in its value:
// a parameter cannot hold one unquoted, and a reader that took the first
// part for the TZID would read another time than the text says.
bool TimesWellFormed(ParseContext &ctx, const Block &block)
{
    static const char *const times[] = {"DTSTART", "DTEND", "RECURRENCE-ID", "EXDATE", "RDATE"};
    int depth = 0;
    for (size_t k = block.first + 1; k < block.last; k++) {
        const std::string &text = (*ctx.lines)[k].text;
        const size_t nameEnd = text.find_first_of(";:");
        // Names are compared in place: this runs over every line of a file.
        auto named = [&](const char *name) {
            return strlen(name) == nameEnd && strncasecmp(text.data(), name, nameEnd) == 0;
        };
        if (nameEnd == std::string::npos)
            continue;
        depth += named("BEGIN") ? 1 : named("END") ? -1 : 0;
        if (depth != 0 || std::none_of(std::begin(times), std::end(times), named))
            continue;
        LineParts parts;
        std::string reason;
        if (SplitContentLine(text, &parts, &reason) && parts.value.find(':') != std::string::npos) {
            Fail(ctx.report, (*ctx.lines)[k].number, "unreadable value in " + parts.name + ": " + parts.value);
            return false;
        }
    }
    return true;
}

bool ReadBlock(ParseContext &ctx, const Block &block, RawEvent *ev)
{
    if (block.faultLine) {
        Fail(ctx.report, block.faultLine, block.fault);
        return false;
    }
    if (!TimesWellFormed(ctx, block))
        return false;
    icalcomponent *comp = ParseBlock(*ctx.lines, block);
    if (!comp || icalcomponent_isa(comp) != ICAL_VEVENT_COMPONENT) {
        if (comp)
            icalcomponent_free(comp);
        Fail(ctx.report, (*ctx.lines)[block.first].number, "VEVENT that cannot be read");
        return false;
    }
    const bool ok = ReadEvent(ctx, block, comp, ev);
    icalcomponent_free(comp);
    return ok;
}

// The UID line of a block as written (for a block that cannot be read).
std::string RawUid(const std::vector<Line> &lines, const Block &block)
{
    for (size_t k = block.first + 1; k < block.last; k++) {
        LineParts parts;
        std::string reason;
        if (SplitContentLine(lines[k].text, &parts, &reason) && parts.name == "UID")
            return Trimmed(parts.value);
    }
    return std::string();
}

// The zones the file defines that an appointment uses and the zone
// database does not know, each the first time an appointment uses it: the
// store keeps their VTIMEZONEs.
std::vector<std::pair<std::string, std::string>> ZonesToKeep(ParseContext &ctx, const PimAppointment &a)
{
    std::set<std::string> used;
    for (const std::string &tzid : IcalTzidsOf(a.ical))
        used.insert(tzid);
    for (const PimOverride &o : a.overrides)
        for (const std::string &tzid : IcalTzidsOf(o.ical))
            used.insert(tzid);
    std::vector<std::pair<std::string, std::string>> zones;
    for (const std::string &tzid : used) {
        auto file = ctx.fileZones.find(tzid);
        auto zone = ctx.zones.find(tzid);
        if (ctx.keptZones.count(tzid) || file == ctx.fileZones.end() || zone == ctx.zones.end() || !zone->second ||
            !ctx.zoneNames[tzid].empty())
            continue;
        ctx.keptZones.insert(tzid);
        zones.emplace_back(tzid, BlockText(ctx.scan->zoneLines, ctx.scan->zoneBlocks[file->second]));
    }
    return zones;
}

// Scans the whole text into *scan: its nesting checked, its events'
// places found. Returns false (report filled) for a file refused as a
// whole. release (may be empty) hears of the text read so far.
bool ScanFile(const char *data, size_t size, IcalReport *report, const std::function<void(size_t)> &release,
              FileScan *scan)
{
    BlockScanner scanner(scan, report);
    const size_t from = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    size_t released = 0;
    const bool lexed = ForEachLine(data, from, size, 0, report, [&](const Line &line, size_t begin, size_t end) {
        if (release && begin >= released + ICAL_RELEASE_BYTES)
            release(released = begin);
        return scanner.Take(line, begin, end);
    });
    return lexed && scanner.Finish();
}

// The TZIDs of the file's readable VTIMEZONE blocks.
void FindFileZones(ParseContext &ctx)
{
    const FileScan &scan = *ctx.scan;
    for (size_t b = 0; b < scan.zoneBlocks.size(); b++) {
        if (scan.zoneBlocks[b].faultLine)
            continue;
        // The zone's own TZID, not one inside its STANDARD or DAYLIGHT.
        const std::vector<std::string> tzids = RawValues(scan.zoneLines, scan.zoneBlocks[b], "TZID");
        if (!tzids.empty())
            ctx.fileZones.emplace(Unescaped(Trimmed(tzids[0])), b);
    }
}

// Events read together, because they share a UID (a series and its
// changes, or the same event twice) or change an occurrence: by the index
// of each event, its group (NoGroup: an event read on its own).
const uint32_t NoGroup = UINT32_MAX;
void GroupEvents(const FileScan &scan, std::vector<uint32_t> *groupOf, std::vector<std::vector<uint32_t>> *groups)
{
    const size_t n = scan.events.size();
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; i++)
        keys.emplace_back(scan.events[i].key, (uint32_t)i);
    std::sort(keys.begin(), keys.end());
    groupOf->assign(n, NoGroup);
    for (size_t j = 0; j < n;) {
        size_t k = j;
        bool together = false;
        for (; k < n && keys[k].first == keys[j].first; k++)
            together = together || scan.events[keys[k].second].changesOccurrence;
        if (together || k - j > 1) {
            groups->emplace_back();
            for (size_t m = j; m < k; m++) {
                groups->back().push_back(keys[m].second);
                (*groupOf)[keys[m].second] = (uint32_t)(groups->size() - 1);
            }
        }
        j = k;
    }
}

// Reads event i of the scan into *ev. An event that cannot be read is
// left out with a warning (the rest of the file still counts): false.
bool ReadEventAt(ParseContext &ctx, const char *data, size_t i, RawEvent *ev)
{
    const EventSpan &span = ctx.scan->events[i];
    std::vector<Line> lines;
    // Cannot fail: the span begins with its BEGIN line.
    SplitLines(data + span.begin, span.end - span.begin, span.line - 1, &lines, ctx.report);
    auto fault = ctx.scan->faults.find(i);
    const Block block{"VEVENT", 0, lines.size() - 1, span.faultLine,
                      fault == ctx.scan->faults.end() ? std::string() : fault->second};
    ctx.lines = &lines;
    ev->order = i;
    const bool ok = ReadBlock(ctx, block, ev);
    if (!ok) {
        IcalReport *report = ctx.report;
        Warn(report, report->line, report->error + ": the event was skipped");
        report->skipped++;
        report->line = 0;
        report->error.clear();
        ctx.skippedUids.insert(RawUid(lines, block));
    }
    ctx.lines = nullptr;
    return ok;
}

// An appointment to hand on once the events before it have been.
struct Kept {
    PimAppointment appointment;
    int line;
};

}  // namespace

bool IcalReadEvents(const char *data, size_t size, IcalReport *report, const IcalEventSink &sink,
                    const std::function<void(size_t)> &release, bool oneObject)
{
    report->line = 0;
    report->error.clear();
    report->skipped = 0;
    if (size > ICAL_MAX_FILE_BYTES) {
        Fail(report, 0, "file too large");
        return false;
    }
    FileScan scan;
    if (!ScanFile(data, size, report, release, &scan))
        return false;
    ParseContext ctx;
    ctx.scan = &scan;
    ctx.report = report;
    ctx.oneObject = oneObject;
    // A series in a zone the file defines expands by it while it is read.
    const PimFileZoneScope fileZones(&ctx.zones);
    FindFileZones(ctx);
    std::vector<uint32_t> groupOf;
    std::vector<std::vector<uint32_t>> groups;
    GroupEvents(scan, &groupOf, &groups);
    // A group is read at its first event; what it keeps goes on in file
    // order, among the events read on their own.
    std::map<size_t, Kept> waiting;
    auto handOnUpTo = [&](size_t order) {
        while (!waiting.empty() && waiting.begin()->first <= order) {
            Kept &k = waiting.begin()->second;
            for (const auto &zone : ZonesToKeep(ctx, k.appointment))
                if (!sink.zone(zone.first, zone.second))
                    return false;
            if (!sink.appointment(k.appointment, k.line))
                return false;
            waiting.erase(waiting.begin());
        }
        return true;
    };
    size_t released = 0;
    for (size_t i = 0; i < scan.events.size(); i++) {
        if (release && scan.events[i].begin >= released + ICAL_RELEASE_BYTES)
            release(released = scan.events[i].begin);
        const uint32_t g = groupOf[i];
        if (g == NoGroup || groups[g].front() == i) {
            std::vector<RawEvent> raw;
            for (uint32_t member : g == NoGroup ? std::vector<uint32_t>{(uint32_t)i} : groups[g]) {
                RawEvent ev;
                if (ReadEventAt(ctx, data, member, &ev))
                    raw.push_back(std::move(ev));
            }
            std::vector<std::string> cancelled;
            std::deque<RawEvent> tails;
            for (RawEvent *k : Assemble(ctx, raw, &cancelled, &tails))
                waiting.emplace(k->order, Kept{std::move(k->appt), k->line});
            for (const std::string &uid : cancelled)
                if (!sink.cancelled(uid))
                    return false;
        }
        if (!handOnUpTo(i))
            return false;
    }
    return handOnUpTo(SIZE_MAX);
}

bool IcalParse(const char *data, size_t size, IcalCalendar *out, IcalReport *report, bool oneObject)
{
    *out = IcalCalendar();
    std::set<std::string> cancelled;
    IcalEventSink sink;
    sink.zone = [out](const std::string &tzid, const std::string &text) {
        out->zones.emplace_back(tzid, text);
        return true;
    };
    sink.appointment = [out](PimAppointment &a, int line) {
        out->appointments.push_back(std::move(a));
        out->lines.push_back(line);
        return true;
    };
    sink.cancelled = [&cancelled](const std::string &uid) {
        cancelled.insert(uid);
        return true;
    };
    if (!IcalReadEvents(data, size, report, sink, nullptr, oneObject))
        return false;
    std::sort(out->zones.begin(), out->zones.end());
    out->cancelledUids.assign(cancelled.begin(), cancelled.end());
    return true;
}
