/*
 * Keeps a map from name to model and loads, creates, renames and removes its entries under one
 * critical section. LoadModel enters a model under its file name, while CreateModel and
 * CreateModelCopy build a numbered name. All three list the model, take a reference for the caller
 * and add its size to the footprint. Removal goes through RemoveLocked, which expects the lock to
 * be held already. A submodel takes another path: it is handed to its parent and never enters the
 * map.
 */
#include "corvane/graphics/GEModelManager.h"

#include <cstdio>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

namespace {

// Numbers of the generated names, engine-wide.
unsigned long sCreateCounter = 1;
unsigned long sCopyCounter = 1;

// Holds the lock for the length of a scope, so every early return below releases it. It does not
// own the critical section.
class Guard {
public:
    explicit Guard(TSCriticalSection* lock) : mLock(lock) { mLock->Enter(); }
    ~Guard() { mLock->Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TSCriticalSection* mLock;
};

} // namespace

GEModelManager::GEModelManager(FSPath* path) : mModelPath(path)
{
    if (mModelPath != nullptr) mModelPath->Reference();
    const long theResult = TSScheduler::CreateCriticalSection(mCriticalSection);
    ES_VERIFY(theResult == keseOK);
}

GEModelManager::~GEModelManager()
{
    // Must come before the critical section is destroyed, because RemoveAllModels enters it.
    RemoveAllModels();
    if (mModelPath != nullptr) mModelPath->Dereference();
    TSScheduler::DestroyCriticalSection(mCriticalSection);
}

GEModel* GEModelManager::LoadModel(const UWideString& name, std::map<unsigned long, long>& skippedFrames,
                                   bool prepareForBumpmapping, bool, unsigned long, const char*)
{
    UWideString key(name);
    key += ".cem";
    // Held through the file read as well: a second thread asking for the same name waits here,
    // then finds the finished entry instead of loading it twice.
    Guard guard(mCriticalSection);
    const auto found = mModels.find(key);
    // A model already in memory is returned as it stands; skippedFrames and prepareForBumpmapping
    // have no effect on it.
    if (found != mModels.end()) {
        found->second->Reference();
        return found->second;
    }
    // Checked after the lookup, so models already listed are still served when there is no path.
    if (mModelPath == nullptr) return nullptr;
    FSFileSpec* file = nullptr;
    if (mModelPath->FindFile(key, file) != 0 || file == nullptr) {
        delete file;
        return nullptr;
    }
    if (file->Open(1) != 0) {
        delete file;
        return nullptr;
    }
    GEModel* model = new GEModel(this);
    const long result = model->Load(*file, skippedFrames, prepareForBumpmapping, true);
    file->Close();
    delete file;
    if (result != 0) {
        // Nothing keeps a model that failed to load: its interfaces and the
        // interface manager's reference go with it.
        GEModel::GetInterfaceManager()->UnregisterOwner(model);
        // The qualified call drops the model's own reference directly, without the hand-back to
        // the manager that GEModel::Dereference does. The model was neither listed nor counted
        // yet, so there is nothing else to undo.
        model->UReferenceCounter::Dereference();
        return nullptr;
    }
    mModels[key] = model;
    model->SetIsManagedByModelManager();
    model->Reference();
    mMemoryFootprint += model->SizeOf();
    return model;
}

GEModel* GEModelManager::CreateModel(unsigned long polygonCount, unsigned long vertexCount, unsigned long pointCount,
                                     unsigned long materialCount, unsigned long tagPointCount,
                                     unsigned long frameCount, unsigned long subModelCount, const UWideString& name)
{
    Guard guard(mCriticalSection);
    char buffer[64];
    // The counter makes equal names distinct: "tank" with the counter at 1 is listed as
    // "GEModelManager::CreateModel(tank_1)".
    std::snprintf(buffer, sizeof buffer, "_%lu)", sCreateCounter++);
    UWideString key("GEModelManager::CreateModel(");
    key += name;
    key += buffer;
    GEModel* model = new GEModel(polygonCount, vertexCount, pointCount, materialCount, tagPointCount, frameCount,
                                 subModelCount, key, this);
    mModels[key] = model;
    model->SetIsManagedByModelManager();
    // The caller's reference comes on top of the model's own, as for a
    // loaded model, so that another holder's release never removes a model
    // its creator still holds.
    model->Reference();
    mMemoryFootprint += model->SizeOf();
    return model;
}

GEModel* GEModelManager::CreateModelCopy(GEModel* source)
{
    Guard guard(mCriticalSection);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "_%lu)", sCopyCounter++);
    UWideString key("GEModelManager::CreateModelCopy(");
    key += source->GetName();
    key += buffer;
    GEModel* model = new GEModel(source, this);
    // The model's own name must equal its key, since RenameModel finds the entry through GetName.
    model->RenameModel(key);
    mModels[key] = model;
    model->SetIsManagedByModelManager();
    model->Reference();
    mMemoryFootprint += model->SizeOf();
    return model;
}

// Returns null, before anything is allocated, for a missing parent or an index outside its
// submodel slots. The new model carries the parent's name and is not listed, so RemoveModel
// answers 3 for it and GetModelCount leaves it out.
GEModel* GEModelManager::CreateSubModel(unsigned long polygonCount, unsigned long vertexCount,
                                        unsigned long pointCount, unsigned long materialCount,
                                        unsigned long tagPointCount, unsigned long frameCount,
                                        unsigned long subModelCount, unsigned long index, GEModel* parent)
{
    Guard guard(mCriticalSection);
    if (parent == nullptr || index >= parent->GetSubModelCount()) return nullptr;
    GEModel* model = new GEModel(polygonCount, vertexCount, pointCount, materialCount, tagPointCount, frameCount,
                                 subModelCount, parent->GetName(), this);
    parent->SetSubModel(model, index);
    model->UReferenceCounter::Dereference();
    mMemoryFootprint += model->SizeOf();
    return model;
}

// The caller holds the lock, and the iterator is invalid after a return of 0. The size is read
// while the model is still whole, and unregistering comes last because it gives up the remaining
// reference, after which the model must not be touched.
long GEModelManager::RemoveLocked(std::map<UWideString, GEModel*>::iterator entry)
{
    GEModel* model = entry->second;
    if (model->GetReferenceCount() != 2) return 5;
    mMemoryFootprint -= model->SizeOf();
    model->UReferenceCounter::Dereference();
    mModels.erase(entry);
    model->GetInterfaceMap()->RemoveAllInterfaces();
    GEModel::GetInterfaceManager()->UnregisterOwner(model);
    return 0;
}

long GEModelManager::RemoveModel(GEModel* model)
{
    Guard guard(mCriticalSection);
    // Searches by address, so a pointer that is not listed is compared but never followed.
    for (auto it = mModels.begin(); it != mModels.end(); ++it)
        if (it->second == model) return RemoveLocked(it);
    return 3;
}

long GEModelManager::RemoveAllModels()
{
    Guard guard(mCriticalSection);
    long result = 0;
    for (auto it = mModels.begin(); it != mModels.end();) {
        // Taken first, because erasing a map entry invalidates the iterator to it but not the one
        // to its neighbour.
        auto next = std::next(it);
        if (RemoveLocked(it) != 0) result = 5;
        it = next;
    }
    return result;
}

long GEModelManager::RenameModel(GEModel* model, const UWideString& newName)
{
    Guard guard(mCriticalSection);
    // Tested before anything changes, so a result of 2 leaves model and map untouched. Renaming a
    // listed model to its present key also gives 2.
    if (mModels.count(newName) != 0) return 2;
    // A copy, because the old key is still needed after the model has taken its new name. An
    // unlisted model is renamed too, though the result is 3.
    const UWideString oldName = model->GetName();
    model->RenameModel(newName);
    const auto it = mModels.find(oldName);
    if (it == mModels.end() || it->second != model) return 3;
    mModels.erase(it);
    mModels[newName] = model;
    return 0;
}

void GEModelManager::SetModelPath(FSPath* path)
{
    Guard guard(mCriticalSection);
    // The new path is referenced before the old one is released, so setting the same path again
    // cannot drop its last reference in between.
    if (path != nullptr) path->Reference();
    if (mModelPath != nullptr) mModelPath->Dereference();
    mModelPath = path;
}

void GEModelManager::SetAssertOnThreadID(bool assert)
{
    mAssertOnThread = assert;
    if (assert) mAssertedThreadIndex = TSScheduler::GetCurrentThreadIndex();
}

void GEModelManager::DumpAllLoadedMedia(FSFileSpec& file)
{
    Guard guard(mCriticalSection);
    FILE* stream = file;
    if (stream == nullptr) return;
    std::fprintf(stream, "\n\n*********Model Manager - Current Loaded Files In Memory*********\n\n");
    // The count includes the two references of an idle model: 2 means no user, 3 one user.
    for (const auto& [key, model] : mModels)
        std::fprintf(stream, "The %s model file is loaded in memory with a reference count of %d.\n",
                     static_cast<const char*>(key), static_cast<int>(model->GetReferenceCount()));
}

void GEModelManager::VerifyModels()
{
    Guard guard(mCriticalSection);
    for (const auto& entry : mModels) entry.second->Verify();
}

unsigned long GEModelManager::GetModelCount() const
{
    Guard guard(mCriticalSection);
    return static_cast<unsigned long>(mModels.size());
}
