#pragma once

// Whether one of the machines' processes a test runs beside itself has a
// thread running or waiting for a processor (or in an uninterruptible
// wait): a machine with work it has not done yet. One that has ended has
// none. The threads' state files stay open and are read again from their
// start; the thread lists are taken again every tenth of a second. A test
// clock that stands still while any machine is busy keeps a slow or loaded
// machine from missing its time.

#include <dirent.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

class MachineWatch {
public:
    // The machines' process ids as they are started (0 for none yet); the
    // array outlives the watch.
    template <size_t N>
    explicit MachineWatch(const std::array<std::atomic<pid_t>, N>& machines) : mMachines(machines.data()), mCount(N)
    {
    }
    ~MachineWatch() { CloseAll(); }
    MachineWatch(const MachineWatch&) = delete;
    MachineWatch& operator=(const MachineWatch&) = delete;

    bool AnyBusy()
    {
        const auto real = std::chrono::steady_clock::now();
        if (real - mListed > std::chrono::milliseconds(100)) List(real);
        for (const int file : mFiles)
            if (Busy(file)) return true;
        return false;
    }

private:
    static bool Busy(int file)
    {
        char text[512];
        const ssize_t got = pread(file, text, sizeof text - 1, 0);
        if (got <= 0) return false;
        text[got] = 0;
        // "pid (name) state ...": the name may hold anything but the last ')'.
        const char* end = std::strrchr(text, ')');
        if (end == nullptr || end[1] == 0 || end[2] == 0) return false;
        return end[2] == 'R' || end[2] == 'D';
    }
    void CloseAll()
    {
        for (const int file : mFiles) close(file);
        mFiles.clear();
    }
    void List(std::chrono::steady_clock::time_point real)
    {
        CloseAll();
        mListed = real;
        for (size_t i = 0; i < mCount; ++i) {
            const pid_t pid = mMachines[i].load();
            if (pid <= 0) continue;
            const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
            DIR* dir = opendir(tasks.c_str());
            if (dir == nullptr) continue;
            while (const dirent* entry = readdir(dir)) {
                if (entry->d_name[0] == '.') continue;
                const int file = open((tasks + "/" + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
                if (file >= 0) mFiles.push_back(file);
            }
            closedir(dir);
        }
    }

    const std::atomic<pid_t>* mMachines;
    size_t mCount;
    std::vector<int> mFiles;
    std::chrono::steady_clock::time_point mListed{};
};
