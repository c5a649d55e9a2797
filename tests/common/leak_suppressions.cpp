// What every test binary tells the leak checker to pass over when it runs
// under the sanitizers: fontconfig keeps its configuration until exit, the
// desktop's message bus is Qt's, and the month-step buttons' image lists
// live as long as the program (each run of it in a test leaves its two).
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:FcConfig\nleak:libdbus\nleak:LoadScaledImageList\n";
}
