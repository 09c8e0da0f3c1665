#pragma once

// Starting and reaping the programs a test runs beside itself.
//
// A test process often has threads of its own when it starts a child (a
// game clock, a network loop, the sanitizers' helpers). fork() copies only
// the calling thread: a lock another thread held at that moment (the
// allocator's, the environment's) stays locked in the child for good, and a
// child that then allocates, sets a variable or opens a stream hangs before
// it runs its program. So everything the child needs (its arguments, its
// whole environment, the file its standard error goes to) is made before the
// fork, and the child only duplicates a descriptor and executes.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Runs args[0] with the arguments, this process's environment with the
// given variables set (added or replaced), and, when a file is named, its
// standard error (and, with bothStreams, its standard output) written to
// that file, truncated first. The child's pid, or -1 when it could not be
// started.
inline pid_t SpawnChildProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                               const std::string& errors = {}, bool bothStreams = false)
{
    if (args.empty()) return -1;
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const char* eq = std::strchr(*e, '=');
        const std::string key = eq != nullptr ? std::string(*e, size_t(eq - *e)) : std::string(*e);
        if (env.find(key) == env.end()) entries.emplace_back(*e);
    }
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (std::string& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int file = errors.empty() ? -1 : ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        if (file >= 0) {
            if (bothStreams) ::dup2(file, 1);
            ::dup2(file, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (file >= 0) ::close(file);
    return child;
}

// Waits for a child for at most the given real time, then kills it: its
// exit code, -1 when a signal ended it, -2 when it was killed here.
inline int ReapChildProcess(pid_t child, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -2;
}
