// The alarms of the calendar in time order: which fire between two
// instants, and which fires next. A plan is made from the appointments that
// have alarms (AlarmEvent, read from the store by alarm_store.h) and
// answers from memory: single appointments' alarms are kept sorted, a
// series is expanded only around the instants asked about.
#pragma once

#include "platform/pim/store.h"
#include "platform/alarms/alarm_rules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A snooze of one occurrence: it fires again at until (X-MOZ-SNOOZE-TIME).
struct AlarmSnooze {
    PimTime recurrenceId = 0;  // the occurrence's original start; the start for a single one
    int64_t until = 0;         // UTC instant
};

// A changed occurrence of a series, with its own alarms.
struct AlarmChanged {
    PimTime recurrenceId = 0;
    PimTime start = 0, end = 0;  // local
    std::string subject, location;
    bool cancelled = false;
    std::vector<AlarmRule> alarms;
};

// An appointment with alarms. Times local as in the store.
struct AlarmEvent {
    int64_t id = 0;
    std::string uid, subject, location;
    bool allDay = false;
    PimTime start = 0, end = 0;  // the (first) occurrence
    // A series' rule, dates and zone (start and end as above); null for a
    // single appointment, which is most of them.
    std::shared_ptr<const PimAppointment> series;
    std::vector<AlarmRule> alarms;
    int64_t lastAck = 0;  // X-MOZ-LASTACK: every alarm up to this instant is acknowledged
    std::vector<AlarmSnooze> snoozes;
    std::vector<AlarmChanged> changed;
};

// One alarm instant of one occurrence.
struct DueAlarm {
    int64_t at = 0;  // UTC instant
    int64_t id = 0;  // the appointment
    std::string uid, subject, location;
    PimTime start = 0, end = 0;  // the occurrence, local
    PimTime recurrenceId = 0;    // its original start
    bool recurring = false;
    bool allDay = false;
    bool snoozed = false;  // fires because the user snoozed it
};

class AlarmPlan {
public:
    // Replaces the plan's appointments. This function can't fail.
    void Build(std::vector<AlarmEvent> events);

    // Replaces the appointments of ids (sorted) with fresh, those of them
    // that still have alarms: the plan then stands as Build of the store
    // read anew would. This function can't fail.
    void Update(const std::vector<int64_t> &ids, std::vector<AlarmEvent> fresh);

    // The alarms that fire at lo <= at < hi (UTC), in time order (then the
    // occurrence's start, then the appointment's id); acknowledged ones
    // left out. *out is replaced. This function can't fail.
    void Between(int64_t lo, int64_t hi, std::vector<DueAlarm> *out) const;

    // The alarms that fire first at or after the instant from (all of one
    // instant), looking ahead at most ALARM_LOOKAHEAD_DAYS. Returns false
    // when none does.
    bool Next(int64_t from, std::vector<DueAlarm> *out) const;

    const std::vector<AlarmEvent> &events() const { return events_; }

private:
    struct Fixed {
        int64_t at;
        size_t event;
        PimTime start, end, recurrenceId;
        bool snoozed;
    };
    void AddFixed(size_t event, const std::vector<AlarmRule> &rules, PimTime start, PimTime end, PimTime recurrenceId,
                  int64_t lastAck);
    void SeriesBetween(size_t event, int64_t lo, int64_t hi, std::vector<DueAlarm> *out) const;
    DueAlarm Due(size_t event, int64_t at, PimTime start, PimTime end, PimTime recurrenceId, bool snoozed) const;

    std::vector<AlarmEvent> events_;
    std::vector<Fixed> fixed_;    // alarms of single appointments and changed occurrences, sorted by at
    std::vector<size_t> series_;  // events that are series
    std::vector<int64_t> reachBefore_, reachAfter_;  // per event: how far its alarms lie from its starts
};

#define ALARM_LOOKAHEAD_DAYS 3660

// The instant of a local time for alarms: PimLocalToUtc. This function can't
// fail.
int64_t AlarmInstantOf(PimTime local);
