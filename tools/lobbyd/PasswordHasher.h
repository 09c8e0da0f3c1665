#pragma once
// Password hashing off the network thread: salted Argon2id hashes
// (libsodium's crypto_pwhash_str) made and checked by worker threads. The
// network thread submits jobs and collects the results when the event
// descriptor turns readable. With no threads, jobs run at once inside
// Submit (the fuzz targets and a few tests use that).
//
// Passwords are wiped from memory as soon as a job is done with them and
// never leave this class.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lobbyd {

enum class HashCost { Interactive, Minimum };

struct HashJob {
    enum class Kind { Make, Check } kind = Kind::Make;
    uint64_t id = 0;
    std::string password;  // wiped once used
    std::string hash;      // Check: the stored hash
};

struct HashResult {
    uint64_t id = 0;
    bool ok = false;   // Make: hashed; Check: the password matches
    std::string hash;  // Make: the new hash
};

class PasswordHasher {
public:
    PasswordHasher(HashCost cost, int threads);
    ~PasswordHasher();
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    void Submit(HashJob job);
    std::vector<HashResult> TakeResults();
    // Readable while results wait (-1 without threads).
    int EventFd() const { return mEventFd; }

    static std::string Make(std::string_view password, HashCost cost);
    static bool Check(const std::string& hash, std::string_view password);
    // Overwrites the text's bytes, then empties it.
    static void Wipe(std::string& secret);

private:
    HashResult Run(HashJob& job) const;
    void Work();

    HashCost mCost;
    int mEventFd = -1;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<HashJob> mJobs;
    std::vector<HashResult> mResults;
    std::vector<std::thread> mThreads;
    bool mStop = false;
};

}  // namespace lobbyd
