// Reading whole what a test's file or command left.
#pragma once

#include <cstdio>
#include <string>

// What is left to read from stream, byte for byte.
inline std::string ReadRest(FILE *stream)
{
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, stream)) > 0)
        out.append(buffer, n);
    return out;
}

// What stream holds, read to its end and closed with close; "" for a
// stream that did not open.
inline std::string ReadAndClose(FILE *stream, int (*close)(FILE *))
{
    if (stream == nullptr)
        return "";
    std::string out = ReadRest(stream);
    close(stream);
    return out;
}

// The bytes of the file at path; "" when it cannot be opened.
inline std::string ReadFileText(const std::string &path)
{
    return ReadAndClose(fopen(path.c_str(), "rb"), fclose);
}

// The standard output of a shell command; "" when it cannot be started.
inline std::string CommandOutput(const std::string &command)
{
    return ReadAndClose(popen(command.c_str(), "r"), pclose);
}
