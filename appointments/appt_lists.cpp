#include "appointments/appt_lists.h"

#include <cstdlib>

#include "categories/list_links.h"

ApptItem *MonthAppointments;

ApptItem *AppendApptItem(void)
{
    ApptItem *item = (ApptItem *)calloc(1, sizeof *item);
    if (item == nullptr)
        return nullptr;
    ListAppend(&MonthAppointments, item);
    return item;
}

DayApptLink *AppendDayApptLink(int cell, ApptItem *item)
{
    DayApptLink *link = (DayApptLink *)calloc(1, sizeof *link);
    if (link == nullptr)
        return nullptr;
    link->appt = item;
    DayCell *c = &MonthModel.cells[cell];
    ListAppend(&c->appts, link);
    c->apptCount++;
    return link;
}

static void ReleaseApptItem(ApptItem *item)
{
    free(item->subject);
    free(item->categories);
    free(item->location);
    free(item);
}

void FreeMonthAppointments(void)
{
    ListFree(&MonthAppointments, ReleaseApptItem);
}

static void ReleaseDayApptLink(DayApptLink *link)
{
    free(link);
}

void FreeDayAppts(int cell)
{
    DayCell *c = &MonthModel.cells[cell];
    ListFree(&c->appts, ReleaseDayApptLink);
    c->apptCount = 0;
}
