// Starting host programs, without a shell: run to their end with what they
// write captured and a time limit, started detached, or started to be waited
// for later. The one way the program, kov and the tests start a program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What a standard stream of the program is: one of these, or a descriptor
// of ours (0 and up) that it is given.
enum {
    SPAWN_INHERIT = -1,  // ours
    SPAWN_NULL = -2,     // /dev/null
    SPAWN_CAPTURE = -3,  // a pipe read into the result (output and errors only)
};

struct SpawnOptions {
    // The program and its arguments: a name holding "/" as it stands, any
    // other looked up along PATH.
    std::vector<std::string> args;
    std::string directory;                 // where it runs; empty: here
    std::vector<std::string> environment;  // "NAME=value" set, "NAME" removed, over ours
    int input = SPAWN_NULL;
    int output = SPAWN_CAPTURE;
    int errors = SPAWN_CAPTURE;
    // Ended with SIGKILL once this many milliseconds have passed; 0: no limit.
    int timeoutMs = 0;
    // The most bytes kept of each captured stream; the rest is read and dropped.
    size_t captureMax = static_cast<size_t>(-1);
    // In a session of its own and never our child: not waited for.
    bool detach = false;
    // Detached, the write end of a pipe (else -1): the program's exit status
    // as an int, as SpawnResult tells it, is written there once it ends, by
    // the detached child that then waits for it and holds nothing else of ours.
    int statusFd = -1;
};

struct SpawnResult {
    int error;         // 0 when it started, else why not (an errno value)
    int status;        // its exit status, 128 + N when signal N ended it, -1 when
                       // it did not start, was detached or was stopped at the limit
    bool timedOut;     // stopped at the time limit
    std::string output;  // what it wrote, when captured
    std::string errors;
};

// Starts the program and, unless detached, waits for its end.
SpawnResult Spawn(const SpawnOptions& options);

// Starts the program (never detached, nothing captured) and answers its
// process ID, or -1 with *error set; SpawnWait then waits for its end.
pid_t SpawnStart(const SpawnOptions& options, int* error);
// The exit status of a started program as Spawn tells it; -1 when it has not
// ended within timeoutMs (0: no limit), and then it runs on.
int SpawnWait(pid_t pid, int timeoutMs);

// The full path of the executable `name` found along PATH; empty when none.
std::string SpawnFindProgram(const std::string& name);
