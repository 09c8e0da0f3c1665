/*
 * Makes and checks password hashes on a small pool of threads, or inside Submit when there are
 * none. Submit queues a job and wakes a worker; Work takes it, runs it without the lock and puts
 * the result in a second list, which TakeResults empties. The two lists and the stop flag are
 * shared under one mutex, while the event descriptor tells the collecting thread that results
 * wait. Results come in the order the jobs finish, so callers match them by id.
 */
#include "tools/lobbyd/PasswordHasher.h"

#include <sodium.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

namespace lobbyd {

PasswordHasher::PasswordHasher(HashCost cost, int threads) : mCost(cost)
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    // With no threads no descriptor is made, and mEventFd stays -1, which TakeResults and the
    // destructor test for.
    if (threads > 0) {
        mEventFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (mEventFd < 0) throw std::runtime_error("cannot make an event descriptor");
        for (int i = 0; i < threads; ++i) mThreads.emplace_back([this] { Work(); });
    }
}

PasswordHasher::~PasswordHasher()
{
    {
        // The flag is set under the mutex so that a worker between testing its condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    for (std::thread& t : mThreads) t.join();
    // Workers finish the job in hand but leave the queue alone once mStop is set. The jobs left
    // over get no result, yet their passwords still have to be wiped.
    for (HashJob& job : mJobs) Wipe(job.password);
    if (mEventFd >= 0) close(mEventFd);
}

std::string PasswordHasher::Make(std::string_view password, HashCost cost)
{
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops =
        cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const size_t mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    // The hash text carries its own salt and cost settings, so Check needs no cost. A failure,
    // such as too little memory, gives an empty string, which Run reports as ok false.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool PasswordHasher::Check(const std::string& hash, std::string_view password)
{
    // STRBYTES counts the closing zero, so a longer text cannot be a hash of this library. An
    // empty hash matches no password.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::Wipe(std::string& secret)
{
    // sodium_memzero is used because a plain fill just before the memory is released may be
    // optimised away.
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
    secret.shrink_to_fit();
}

HashResult PasswordHasher::Run(HashJob& job) const
{
    HashResult r;
    r.id = job.id;
    if (job.kind == HashJob::Kind::Make) {
        r.hash = Make(job.password, mCost);
        r.ok = !r.hash.empty();
    } else {
        r.ok = Check(job.hash, job.password);
    }
    Wipe(job.password);
    return r;
}

void PasswordHasher::Submit(HashJob job)
{
    if (mThreads.empty()) {
        HashResult r = Run(job);
        std::lock_guard<std::mutex> lock(mMutex);
        mResults.push_back(std::move(r));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mJobs.push_back(std::move(job));
    }
    mWake.notify_one();
}

std::vector<HashResult> PasswordHasher::TakeResults()
{
    // The counter is cleared before the results are taken. In the other order, a result added in
    // between would lose its signal and lie unnoticed; this way the worst case is one wake-up with
    // an empty list.
    if (mEventFd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(mEventFd, &count, sizeof count);
    }
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<HashResult> out;
    out.swap(mResults);
    return out;
}

void PasswordHasher::Work()
{
    while (true) {
        HashJob job;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mWake.wait(lock, [this] { return mStop || !mJobs.empty(); });
            // Stopping comes before waiting jobs, so shutdown does not hash its way through a long
            // queue.
            if (mStop) return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        // Runs outside the lock, so workers hash side by side and Submit is not held up by a slow
        // hash.
        HashResult r = Run(job);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mResults.push_back(std::move(r));
        }
        // Written after the result is in the list, so whoever is woken finds it there. Several
        // writes add up in the counter and are cleared by one read.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = write(mEventFd, &one, sizeof one);
    }
}

}  // namespace lobbyd
