#pragma once
// The start-up manager runs the program's load tasks. Each task is a node
// with an id and the ids it needs first; a node runs at most once, after its
// prerequisites, on whichever thread asks for it first. The manager's own
// thread ("StartupManager") runs what is left while the interface already
// runs.

#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/file/FSFile.h"

class TSCriticalSection;
class TSEvent;
class TSThread;
class ZVStartupNode;

using ZVStartupTask = bool (*)(ZVStartupNode* node);

// Messages of the manager's thread.
inline constexpr uint32_t kzvStartupQuit = 1026;
inline constexpr uint32_t kzvStartupRunNode = 1028;
inline constexpr uint32_t kzvStartupRunAllAndQuit = 1029;
inline constexpr uint32_t kzvStartupRunAll = 1030;

class ZVStartupNode {
public:
    ZVStartupNode(int32_t taskId, std::vector<int32_t> prerequisites, ZVStartupTask task);
    ZVStartupNode(const ZVStartupNode&) = delete;
    ZVStartupNode& operator=(const ZVStartupNode&) = delete;
    virtual ~ZVStartupNode();

    virtual void Reset();
    // True when the task ran and succeeded or there is no task; false when
    // the node had run already or its task failed.
    virtual bool Run();

    int32_t GetTaskId() const { return mTaskId; }
    bool GetHasRun() const { return mHasRun; }
    const std::vector<int32_t>& GetPrerequisites() const { return mPrerequisites; }

protected:
    std::vector<int32_t> mPrerequisites;
    ZVStartupTask mTask;
    int32_t mTaskId;
    bool mHasRun = false;
};

// A node that owns the file(s) its table task reads.
class ZVDatabaseTableNode : public ZVStartupNode {
public:
    ZVDatabaseTableNode(int32_t taskId, std::vector<int32_t> prerequisites, ZVStartupTask task,
                        std::unique_ptr<FSFile> tableFile);
    ~ZVDatabaseTableNode() override;

    void Reset() override;
    void AddExtraFile(std::unique_ptr<FSFile> file);

    FSFile* GetTableFile() const { return mTableFile.get(); }
    size_t GetExtraFileCount() const { return mExtraFiles ? mExtraFiles->size() : 0; }
    FSFile* GetExtraFile(size_t index) const;

    // Closes and deletes the owned files.
    void ReleaseFiles();

private:

    std::unique_ptr<FSFile> mTableFile;
    std::unique_ptr<std::vector<std::unique_ptr<FSFile>>> mExtraFiles;
};

class ZVStartupManager {
public:
    ZVStartupManager();
    ZVStartupManager(const ZVStartupManager&) = delete;
    ZVStartupManager& operator=(const ZVStartupManager&) = delete;
    virtual ~ZVStartupManager();

    // Takes ownership. A null node is ignored; a node whose id is present
    // already is deleted (the first one stays). With run-immediately and
    // enabled set, a kept node runs at once on the calling thread.
    void AddNode(ZVStartupNode* node);
    ZVStartupNode* GetNode(int32_t taskId);
    bool RunNode(int32_t taskId);
    void RunAllNodes();
    // Only for a node's own prerequisite runs.
    void RunPrerequisite(int32_t taskId);

    void Start();
    void Post(uint32_t id, intptr_t value1, intptr_t value2);
    bool HandleMessage(uint32_t id, intptr_t value1, intptr_t value2);
    void Stop();

    void SetRunImmediately(bool on) { mRunImmediately = on; }
    bool GetRunImmediately() const { return mRunImmediately; }
    void SetEnabled(bool on) { mEnabled = on; }
    bool GetEnabled() const { return mEnabled; }
    size_t GetNodeCount();
    // The task ids of the nodes in list order.
    std::vector<int32_t> GetNodeIds();
    // Deletes every node (the manager's thread must not be running).
    void DeleteAllNodes();
    TSThread* GetThread();

    static uint32_t ThreadMain(void* argument);

private:
    ZVStartupNode* FindNode(int32_t taskId) const;
    void DeleteNodes();

    std::vector<ZVStartupNode*> mNodes;
    std::vector<ZVStartupNode*> mRetired; // taken out when the thread ended
    TSThread* mThread = nullptr;
    TSEvent* mThreadCreated = nullptr;
    TSEvent* mThreadShutdown = nullptr;
    TSCriticalSection* mExecuteLock = nullptr;
    TSCriticalSection* mQueueLock = nullptr;
    TSCriticalSection* mThreadUsageLock = nullptr;
    volatile bool mRunImmediately = false;
    volatile bool mEnabled = true;
};

extern ZVStartupManager gStartupManager;

// Reports a start-up problem that the program goes on after (a file that is
// missing, a task that failed). Kept for the tests and the error log.
void ZVReportStartupProblem(const std::string& text);
std::vector<std::string> ZVTakeStartupProblems();
