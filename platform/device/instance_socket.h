// The single-instance socket: a Unix stream socket of the user's that a
// second start reaches the first one through, one request line and at
// most one answer line a connection. Plain POSIX sockets watched by the
// Qt event loop: a network library would be loaded for this alone.
#pragma once

#include <functional>
#include <string>

// Serves the socket at path (only the user may connect): each request line
// (without its line end, at most maxRequest bytes; a longer one is dropped
// with its connection) goes to handle, whose answer ("" for none) is sent
// back before the connection is closed. A socket file left at path is
// taken over. Returns false when the socket cannot be made; one socket at
// a time.
bool ServeInstanceSocket(const std::string &path, size_t maxRequest,
                         std::function<std::string(const std::string &)> handle);

// Closes the served socket and every open connection and removes the
// socket file (nothing when none served).
// This function can't fail.
void StopInstanceSocket(void);

// Sends request and a line end to the socket at path, trying to connect
// for up to waitMs (an instance that is still starting). With answer
// non-null, waits up to answerMs for the answer line (without its line
// end). Returns false when the socket cannot be reached or, with answer,
// no answer came.
bool AskInstance(const std::string &path, const std::string &request, int waitMs, int answerMs,
                 std::string *answer);
