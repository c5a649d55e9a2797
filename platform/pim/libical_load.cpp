// libical, opened on first use rather than linked. It brings the ICU
// libraries with it, whose loading and binding take about a millisecond
// at every start of a process, while many runs of the tool read no rule,
// zone or iCalendar text at all. Each libical function the layer calls is
// defined here under its own name and passes the call on, so that the
// callers are written as for a linked library; the first call opens it.
#include <libical/ical.h>

#include <cstdlib>

#include "platform/base/shared_library.h"

// Every libical function the layer calls: X(result, name, (parameters), (arguments)).
#define LIBICAL_FUNCTIONS(X) \
    X(char *, icalcomponent_as_ical_string_r, (icalcomponent *component), (component)) \
    X(void, icalcomponent_free, (icalcomponent *component), (component)) \
    X(icalcomponent *, icalcomponent_get_first_component, (icalcomponent *component, icalcomponent_kind kind), \
      (component, kind)) \
    X(icalproperty *, icalcomponent_get_first_property, (icalcomponent *component, icalproperty_kind kind), \
      (component, kind)) \
    X(icalcomponent *, icalcomponent_get_next_component, (icalcomponent *component, icalcomponent_kind kind), \
      (component, kind)) \
    X(icalproperty *, icalcomponent_get_next_property, (icalcomponent *component, icalproperty_kind kind), \
      (component, kind)) \
    X(const char *, icalcomponent_get_summary, (icalcomponent *comp), (comp)) \
    X(const char *, icalcomponent_get_uid, (icalcomponent *comp), (comp)) \
    X(icalcomponent_kind, icalcomponent_isa, (const icalcomponent *component), (component)) \
    X(icalcomponent *, icalcomponent_new_clone, (icalcomponent *component), (component)) \
    X(void, icalcomponent_remove_property, (icalcomponent *component, icalproperty *property), \
      (component, property)) \
    X(void, icalcomponent_set_summary, (icalcomponent *comp, const char *v), (comp, v)) \
    X(void, icalcomponent_set_uid, (icalcomponent *comp, const char *v), (comp, v)) \
    X(int, icaldurationtype_as_int, (struct icaldurationtype duration), (duration)) \
    X(int, icaldurationtype_is_bad_duration, (struct icaldurationtype d), (d)) \
    X(icalerrorenum *, icalerrno_return, (void), ()) \
    X(void, icalerror_clear_errno, (void), ()) \
    X(void, icalerror_set_errors_are_fatal, (int fatal), (fatal)) \
    X(void, icalmemory_free_buffer, (void *buf), (buf)) \
    X(icalparameter_range, icalparameter_get_range, (const icalparameter *value), (value)) \
    X(icalparameter_related, icalparameter_get_related, (const icalparameter *value), (value)) \
    X(const char *, icalparameter_get_tzid, (const icalparameter *value), (value)) \
    X(icalcomponent *, icalparser_add_line, (icalparser *parser, char *str), (parser, str)) \
    X(void, icalparser_free, (icalparser *parser), (parser)) \
    X(icalparser *, icalparser_new, (void), ()) \
    X(icalcomponent *, icalparser_parse_string, (const char *str), (str)) \
    X(char *, icalproperty_as_ical_string_r, (icalproperty *prop), (prop)) \
    X(void, icalproperty_free, (icalproperty *prop), (prop)) \
    X(enum icalproperty_class, icalproperty_get_class, (const icalproperty *prop), (prop)) \
    X(struct icaltimetype, icalproperty_get_created, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_description, (const icalproperty *prop), (prop)) \
    X(struct icaltimetype, icalproperty_get_dtend, (const icalproperty *prop), (prop)) \
    X(struct icaltimetype, icalproperty_get_dtstart, (const icalproperty *prop), (prop)) \
    X(struct icaldurationtype, icalproperty_get_duration, (const icalproperty *prop), (prop)) \
    X(struct icaltimetype, icalproperty_get_exdate, (const icalproperty *prop), (prop)) \
    X(icalparameter *, icalproperty_get_first_parameter, (icalproperty *prop, icalparameter_kind kind), \
      (prop, kind)) \
    X(struct icaltimetype, icalproperty_get_lastmodified, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_location, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_property_name, (const icalproperty *prop), (prop)) \
    X(struct icaldatetimeperiodtype, icalproperty_get_rdate, (const icalproperty *prop), (prop)) \
    X(struct icaltimetype, icalproperty_get_recurrenceid, (const icalproperty *prop), (prop)) \
    X(int, icalproperty_get_repeat, (const icalproperty *prop), (prop)) \
    X(struct icalrecurrencetype, icalproperty_get_rrule, (const icalproperty *prop), (prop)) \
    X(int, icalproperty_get_sequence, (const icalproperty *prop), (prop)) \
    X(enum icalproperty_status, icalproperty_get_status, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_summary, (const icalproperty *prop), (prop)) \
    X(enum icalproperty_transp, icalproperty_get_transp, (const icalproperty *prop), (prop)) \
    X(struct icaltriggertype, icalproperty_get_trigger, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_tzid, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_uid, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_value_as_string, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_x, (const icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_x_name, (icalproperty *prop), (prop)) \
    X(const char *, icalproperty_get_xlicerror, (const icalproperty *prop), (prop)) \
    X(icalproperty_kind, icalproperty_isa, (icalproperty *property), (property)) \
    X(void, icalproperty_set_tzid, (icalproperty *prop, const char *v), (prop, v)) \
    X(icalproperty_kind, icalproperty_string_to_kind, (const char *string), (string)) \
    X(void, icalrecur_iterator_free, (icalrecur_iterator *iterator), (iterator)) \
    X(icalrecur_iterator *, icalrecur_iterator_new, (struct icalrecurrencetype rule, struct icaltimetype dtstart), \
      (rule, dtstart)) \
    X(struct icaltimetype, icalrecur_iterator_next, (icalrecur_iterator *iterator), (iterator)) \
    X(int, icalrecur_iterator_set_start, (icalrecur_iterator *impl, struct icaltimetype start), (impl, start)) \
    X(char *, icalrecurrencetype_as_string_r, (struct icalrecurrencetype *recur), (recur)) \
    X(enum icalrecurrencetype_weekday, icalrecurrencetype_day_day_of_week, (short day), (day)) \
    X(int, icalrecurrencetype_day_position, (short day), (day)) \
    X(struct icalrecurrencetype, icalrecurrencetype_from_string, (const char *str), (str)) \
    X(int, icalrecurrencetype_month_is_leap, (short month), (month)) \
    X(time_t, icaltime_as_timet_with_zone, (const struct icaltimetype tt, const icaltimezone *zone), (tt, zone)) \
    X(struct icaltimetype, icaltime_from_timet_with_zone, (const time_t t, const int is_date, const icaltimezone *zone), \
      (t, is_date, zone)) \
    X(int, icaltime_is_null_time, (const struct icaltimetype t), (t)) \
    X(int, icaltime_is_utc, (const struct icaltimetype t), (t)) \
    X(struct icaltimetype, icaltime_null_time, (void), ()) \
    X(void, icaltimezone_free, (icaltimezone *zone, int free_struct), (zone, free_struct)) \
    X(icaltimezone *, icaltimezone_get_builtin_timezone, (const char *location), (location)) \
    X(icalcomponent *, icaltimezone_get_component, (icaltimezone *zone), (zone)) \
    X(icaltimezone *, icaltimezone_get_utc_timezone, (void), ()) \
    X(icaltimezone *, icaltimezone_new, (void), ()) \
    X(int, icaltimezone_set_component, (icaltimezone *zone, icalcomponent *comp), (zone, comp)) \
    X(void, icaltimezone_truncate_vtimezone, (icalcomponent *vtz, icaltimetype start, icaltimetype end, int ms), \
      (vtz, start, end, ms))

namespace {

// The list is expanded three times, by this macro, LIBICAL_ENTRY and LIBICAL_FORWARD, so adding a
// function to it gives the function its index, its table entry and its definition together. This
// one uses only the name; the result and parameters go unread.
#define LIBICAL_INDEX(result, name, parameters, arguments) Index_##name,
// Enumerators count from 0 in list order: Index_icalcomponent_as_ical_string_r is 0,
// Index_icalcomponent_free is 1, and LibicalFunctionCount, after the last entry, equals the number
// of entries. The indexes have no meaning outside this table, so entries may be reordered or
// inserted freely, but a name listed twice would not compile.
enum LibicalFunction { LIBICAL_FUNCTIONS(LIBICAL_INDEX) LibicalFunctionCount };

// The addresses of the functions, found when the first call comes. A
// library that cannot be opened, or lacks one of them, ends the process
// with the reason on stderr (OpenSharedFunctions gives it): no call could
// go on without it.
void *const *LibicalAddresses()
{
    // One slot for each listed function, in enum order. Having static storage, the array starts
    // out null, outlives every call and can be named in the lambda below without a capture.
    static void *addresses[LibicalFunctionCount];
    // The initialiser of a local static runs once, even when several threads make their first
    // libical call together: the others wait until it has finished, so none of them reads a
    // half-filled table. Later calls cost only the check that it has run. It binds the whole list
    // at once, not just the function being called.
    static const bool loaded = [] {
// Pairs the name to look up with the slot for its address. The string comes from the same token as
// the index, so the two cannot drift apart: icalcomponent_free becomes {"icalcomponent_free",
// &addresses[1]}.
#define LIBICAL_ENTRY(result, name, parameters, arguments) {#name, &addresses[Index_##name]},
        // The array takes its length from the list, as the enum does, so LibicalFunctionCount is
        // its exact element count. It lasts only until the lambda returns; the slots it points to
        // are static and stay.
        const SharedFunction functions[] = {LIBICAL_FUNCTIONS(LIBICAL_ENTRY)};
        // The number in the library's name is its ABI version. The forwarders call through types
        // taken from the header compiled here, and several pass or return structs such as
        // icaltimetype and icalrecurrencetype by value, so header and library must agree on
        // signatures and struct layouts. Moving to another number means building against the
        // matching header and checking the list against it.
        return OpenSharedFunctions("libical.so.3", functions, LibicalFunctionCount);
    }();
    // Tested before the table is handed out, because a forwarder calls through its slot without a
    // null check of its own.
    if (!loaded)
        exit(EXIT_FAILURE);
    // The return type makes the slots read-only to the forwarders; only the loading step above is
    // given writable pointers to them.
    return addresses;
}

}  // namespace

// Defines one forwarder. The parameters and arguments carry their own parentheses in the list, so
// they are pasted as they stand: the second entry becomes void icalcomponent_free (icalcomponent
// *component), whose body calls slot 1 with (component). decltype(&name) gives the slot the type
// of the function itself, so no separate pointer type has to be kept in step. The return also
// serves void functions, since C++ lets them return a void expression. A function with variable
// arguments could not be passed on this way.
#define LIBICAL_FORWARD(result, name, parameters, arguments) \
    result name parameters \
    { \
        return reinterpret_cast<decltype(&name)>(LibicalAddresses()[Index_##name]) arguments; \
    }
extern "C" {
// These definitions stand outside the unnamed namespace and have C linkage, matching the header's
// declarations, so that calls from other source files bind to them by their plain names. A call
// elsewhere to a libical function not in the list has no definition here to bind to, so add its
// entry along with the call.
LIBICAL_FUNCTIONS(LIBICAL_FORWARD)
}
