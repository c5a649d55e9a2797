// A shared library with one function of its own and nothing else.
extern "C" int MebirakoEmptyLibrary(void)
{
    return 0;
}
