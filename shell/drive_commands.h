// The driver's commands that read the program's own state.
#pragma once

#include <string>

// Every field of the settings record, "Key=value" a line in record order,
// colours as r,g,b.
std::string DescribeSettings(void);

// The displayed month and the selected day: "month=YYYY-MM day=D".
std::string DescribeMonth(void);

// The info box's lines of the selected day, as the day pane composes them:
// daynotes "NOTES" "DATE", or "daynotes none" without a selection.
std::string DescribeDayNotes(void);

// Registers "settings", "month" and "daynotes" with the driver. This
// function can't fail.
void RegisterDriveCommands(void);
