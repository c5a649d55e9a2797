// Reading iCalendar text on a thread of its own while the calling thread
// takes what it hands on: a large import parses the next events while the
// store writes the ones before.
//
// The reading thread touches no store and no report of the caller's: what
// it hands on goes through a short queue in batches, each step with the
// warnings and skipped events the reading noted before it, so that the
// caller's report grows in the order a reading on one thread gives.
#include <libical/ical.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pim/ical.h"
#include "platform/pim/zones.h"

namespace {

// One call of a sink, as the reading made it.
struct ReadStep {
    enum Kind { ZONE, APPOINTMENT, CANCELLED } kind = APPOINTMENT;
    std::string name, text;  // a zone's TZID and VTIMEZONE; a cancelled UID in name
    PimAppointment appointment;
    int line = 0;
    std::vector<std::string> warnings;  // noted since the step before
    int skipped = 0;                    // likewise
};

// Steps a batch holds, and batches the queue holds: enough that neither
// thread waits on the other for each event, few enough to cost little
// memory.
const size_t StepsPerBatch = 64;
const size_t BatchesQueued = 4;

// The batches between the threads.
class StepQueue {
public:
    // Reading side: false once the taking side has stopped.
    bool Put(std::vector<ReadStep> &&batch)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        roomy_.wait(lock, [this] { return stopped_ || batches_.size() < BatchesQueued; });
        if (stopped_)
            return false;
        batches_.push_back(std::move(batch));
        filled_.notify_one();
        return true;
    }
    // Reading side: nothing more comes.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        filled_.notify_one();
    }
    // Taking side: false when the reading is over and everything taken.
    bool Take(std::vector<ReadStep> *batch)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        filled_.wait(lock, [this] { return closed_ || !batches_.empty(); });
        if (batches_.empty())
            return false;
        *batch = std::move(batches_.front());
        batches_.pop_front();
        roomy_.notify_one();
        return true;
    }
    // Taking side: the rest is not wanted.
    void Stop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        batches_.clear();
        roomy_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable filled_, roomy_;
    std::deque<std::vector<ReadStep>> batches_;
    bool closed_ = false, stopped_ = false;
};

// The reading thread's side: its own report, and the steps of the batch
// being filled.
class Reader {
public:
    explicit Reader(StepQueue *queue) : queue_(queue) {}

    IcalEventSink Sink()
    {
        IcalEventSink sink;
        sink.zone = [this](const std::string &tzid, const std::string &text) {
            ReadStep step;
            step.kind = ReadStep::ZONE;
            step.name = tzid;
            step.text = text;
            return Add(std::move(step));
        };
        sink.appointment = [this](PimAppointment &a, int line) {
            ReadStep step;
            step.appointment = std::move(a);
            step.line = line;
            return Add(std::move(step));
        };
        sink.cancelled = [this](const std::string &uid) {
            ReadStep step;
            step.kind = ReadStep::CANCELLED;
            step.name = uid;
            return Add(std::move(step));
        };
        return sink;
    }
    // Hands on the last batch. False when the taking side has stopped.
    bool Flush()
    {
        if (batch_.empty())
            return true;
        std::vector<ReadStep> full;
        full.swap(batch_);
        return queue_->Put(std::move(full));
    }
    // What the reading noted after the last step (into *step).
    void Rest(ReadStep *step) { Note(step); }

    IcalReport report;

private:
    void Note(ReadStep *step)
    {
        step->warnings.assign(report.warnings.begin() + (std::ptrdiff_t)warned_, report.warnings.end());
        warned_ = report.warnings.size();
        step->skipped = report.skipped - skipped_;
        skipped_ = report.skipped;
    }
    bool Add(ReadStep &&step)
    {
        Note(&step);
        batch_.push_back(std::move(step));
        return batch_.size() < StepsPerBatch || Flush();
    }

    StepQueue *queue_;
    std::vector<ReadStep> batch_;
    size_t warned_ = 0;
    int skipped_ = 0;
};

// The calling thread's side: takes each step into the caller's report and
// sink. The zones handed on are known on this thread as the file's own
// (as they are on the reading thread), for the store's work on the events
// that use them.
class Taker {
public:
    Taker(IcalReport *report, const IcalEventSink &sink) : report_(report), sink_(sink), scope_(&zones_) {}
    ~Taker()
    {
        for (auto &zone : zones_)
            if (zone.second)
                icaltimezone_free(zone.second, 1);
    }
    Taker(const Taker &) = delete;
    Taker &operator=(const Taker &) = delete;

    // Takes the notes of a step into the report.
    void Note(ReadStep &step)
    {
        for (std::string &w : step.warnings)
            if (report_->warnings.size() < ICAL_MAX_WARNINGS)
                report_->warnings.push_back(std::move(w));
        report_->skipped += step.skipped;
    }
    // Runs a step through the sink: false when the sink stops the reading.
    bool Take(ReadStep &step)
    {
        Note(step);
        switch (step.kind) {
        case ReadStep::ZONE:
            if (!zones_.count(step.name)) {
                std::string error;
                zones_[step.name] = PimZoneFromText(step.text, &error);
            }
            return sink_.zone(step.name, step.text);
        case ReadStep::APPOINTMENT:
            return sink_.appointment(step.appointment, step.line);
        case ReadStep::CANCELLED:
            return sink_.cancelled(step.name);
        }
        return false;
    }

private:
    IcalReport *report_;
    const IcalEventSink &sink_;
    std::map<std::string, icaltimezone *> zones_;
    PimFileZoneScope scope_;
};

}  // namespace

bool IcalReadEventsBeside(const char *data, size_t size, IcalReport *report, const IcalEventSink &sink,
                          const std::function<void(size_t)> &release)
{
    report->line = 0;
    report->error.clear();
    report->skipped = 0;
    StepQueue queue;
    Reader reader(&queue);
    bool read = false;
    std::thread reading([&] {
        const PimZoneReadingScope zonesInUse;
        read = IcalReadEvents(data, size, &reader.report, reader.Sink(), release) && reader.Flush();
        queue.Close();
    });
    bool taken = true;
    {
        Taker taker(report, sink);
        std::vector<ReadStep> batch;
        while (taken && queue.Take(&batch))
            for (size_t i = 0; taken && i < batch.size(); i++)
                taken = taker.Take(batch[i]);
        if (!taken)
            queue.Stop();
        reading.join();
        if (taken) {
            ReadStep rest;
            reader.Rest(&rest);
            taker.Note(rest);
        }
    }
    if (taken && !read) {
        report->line = reader.report.line;
        report->error = reader.report.error;
    }
    return taken && read;
}
