// The driver's commands that read the program's own state.
#pragma once

#include <string>

// Every field of the settings record, "Key=value" a line in record order,
// colours as r,g,b.
std::string DescribeSettings(void);

// The displayed month and the selected day: "month=YYYY-MM day=D".
std::string DescribeMonth(void);

// Registers "settings" and "month" with the driver. This function can't
// fail.
void RegisterDriveCommands(void);
