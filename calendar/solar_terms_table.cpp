// mebirako-solar-terms FIRST LAST FILE: writes to FILE the C++ table of the
// term instants of the years FIRST..LAST (hexadecimal floating point, so
// that the table holds exactly the doubles ComputeTermInstant returns).
#include <cstdio>
#include <cstdlib>

#include "calendar/solar_terms.h"

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: mebirako-solar-terms FIRST LAST FILE\n");
        return 2;
    }
    const int first = atoi(argv[1]), last = atoi(argv[2]);
    FILE *out = fopen(argv[3], "w");
    if (!out) {
        perror(argv[3]);
        return 1;
    }
    fprintf(out, "// Made by mebirako-solar-terms at build time.\n");
    fprintf(out, "enum { TableFirstYear = %d, TableLastYear = %d };\n", first, last);
    fprintf(out, "static const double TermTable[%d][%d] = {\n", last - first + 1, (int)TermCount);
    for (int year = first; year <= last; year++) {
        fprintf(out, "    {");
        for (int term = 0; term < TermCount; term++)
            fprintf(out, "%s%a", term ? ", " : "", ComputeTermInstant(year, term));
        fprintf(out, "},\n");
    }
    fprintf(out, "};\n");
    if (fclose(out) != 0) {
        perror(argv[3]);
        return 1;
    }
    return 0;
}
