#pragma once
// Creates, loads, shares and removes models. Loaded models are listed under
// their file name: a second request for the same name returns the model in
// memory with one more reference. Every operation on the list runs under the
// manager's lock, and so does every load.
//
// Reference counts: a model is born with 2 (its own and the interface
// manager's). LoadModel, CreateModel and CreateModelCopy add one for their
// caller (3): a user's GEModel::Dereference at 3 hands the model back to the
// manager. A listed model is removed only when those two references remain.

#include <map>

#include "corvane/util/UWideString.h"

class FSFileSpec;
class FSPath;
class GEModel;
class TSCriticalSection;

class GEModelManager {
public:
    explicit GEModelManager(FSPath* path);
    GEModelManager(const GEModelManager&) = delete;
    GEModelManager& operator=(const GEModelManager&) = delete;
    virtual ~GEModelManager();

    // name + ".cem" found in the model path; null when missing, unreadable or
    // not a good model file.
    GEModel* LoadModel(const UWideString& name, std::map<unsigned long, long>& skippedFrames,
                       bool prepareForBumpmapping, bool = false, unsigned long = 0, const char* = nullptr);
    GEModel* CreateModel(unsigned long polygonCount, unsigned long vertexCount, unsigned long pointCount,
                         unsigned long materialCount, unsigned long tagPointCount, unsigned long frameCount,
                         unsigned long subModelCount, const UWideString& name);
    GEModel* CreateModelCopy(GEModel* source);
    GEModel* CreateSubModel(unsigned long polygonCount, unsigned long vertexCount, unsigned long pointCount,
                            unsigned long materialCount, unsigned long tagPointCount, unsigned long frameCount,
                            unsigned long subModelCount, unsigned long index, GEModel* parent);

    // 0 removed, 3 not listed, 5 still held by users.
    long RemoveModel(GEModel* model);
    // 5 when any model was still held (those stay), else 0.
    long RemoveAllModels();
    // 2 when the new name is taken, 3 when the model is not listed.
    long RenameModel(GEModel* model, const UWideString& newName);

    void SetModelPath(FSPath* path);
    void SetAssertOnThreadID(bool assert);
    void DumpAllLoadedMedia(FSFileSpec& file);
    void VerifyModels();
    unsigned long GetMemoryFootprint() const { return mMemoryFootprint; }
    unsigned long GetModelCount() const;

private:
    long RemoveLocked(std::map<UWideString, GEModel*>::iterator entry);

    std::map<UWideString, GEModel*> mModels;
    FSPath* mModelPath = nullptr;
    TSCriticalSection* mCriticalSection = nullptr;
    unsigned long mMemoryFootprint = 0;
    unsigned long mAssertedThreadIndex = 0;
    bool mAssertOnThread = false;
};

// The game's one model manager. The shell creates it at start-up with the
// data search path (halvenmoor/shell owns the definition); headless machines
// load the models the simulation reads through it too.
extern GEModelManager* gModelManager;
