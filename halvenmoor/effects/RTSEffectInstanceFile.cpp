// The saved form of an effect instance: its draws, clocks and motion, and
// the name and tree index of its class, which is looked up again after the
// whole game is loaded.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/file/FSFile.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstance.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

// The first write that fails leaves its code in mResult and turns the later calls into no-ops, so
// Save can list its fields without testing each one and return mResult at the end.
class Writer {
public:
    explicit Writer(FSFile& file) : mFile(file) {}
    void F(float v)
    {
        // NaN and infinity are stored as 0, so the file holds finite floats only.
        if (mResult == 0) mResult = mFile.Write(std::isfinite(v) ? v : 0.0f);
    }
    void U(uint32_t v)
    {
        if (mResult == 0) mResult = mFile.Write(static_cast<unsigned int>(v));
    }
    void B(uint8_t v)
    {
        if (mResult == 0) mResult = mFile.Write(static_cast<unsigned char>(v));
    }
    void Color(const GEColor& c)
    {
        F(c.GetRed());
        F(c.GetGreen());
        F(c.GetBlue());
    }
    void Point(float x, float y, float z)
    {
        F(x);
        F(y);
        F(z);
    }
    void Text(const UWideString& text)
    {
        // The byte count goes first and no terminator is stored. For an empty text the count of 0
        // is the whole record.
        const char* bytes = text;
        const unsigned int count = unsigned(std::strlen(bytes));
        U(count);
        unsigned long written = 0;
        if (mResult == 0 && count != 0) mResult = mFile.Write(bytes, count, written);
    }
    long mResult = 0;

private:
    FSFile& mFile;
};

// The counterpart of Writer, with the same sticky mResult. After a failure F, U and B leave their
// targets untouched, while Color, Point and Vector still assign their starting values (white or
// zeros).
class Reader {
public:
    explicit Reader(FSFile& file) : mFile(file) {}
    // A number that is not finite reads as the fallback.
    void F(float& v, float fallback = 0.0f)
    {
        if (mResult != 0) return;
        float x = 0.0f;
        mResult = mFile.Read(x);
        if (mResult == 0) v = std::isfinite(x) ? x : fallback;
    }
    void U(uint32_t& v)
    {
        if (mResult != 0) return;
        unsigned int x = 0;
        mResult = mFile.Read(x);
        if (mResult == 0) v = x;
    }
    void B(uint8_t& v)
    {
        if (mResult != 0) return;
        unsigned char x = 0;
        mResult = mFile.Read(x);
        // Flags are normalised: a stored 5 reads as 1.
        if (mResult == 0) v = x != 0;
    }
    void Color(GEColor& c)
    {
        // These ones survive only when nothing could be read. A component that was read but is not
        // finite becomes 0, the fallback of F.
        float r = 1, g = 1, b = 1;
        F(r);
        F(g);
        F(b);
        c = GEColor(r, g, b);
    }
    void Point(GE3DPoint& p)
    {
        float x = 0, y = 0, z = 0;
        F(x);
        F(y);
        F(z);
        p = GE3DPoint(x, y, z);
    }
    void Vector(GEVector& p)
    {
        float x = 0, y = 0, z = 0;
        F(x);
        F(y);
        F(z);
        p = GEVector(x, y, z);
    }
    // A saved name: at most the limit of bytes, else 9.
    void Text(UWideString& text, bool& present)
    {
        uint32_t count = 0;
        U(count);
        if (mResult != 0) return;
        // The count comes from the file, so it is tested before any byte goes into the fixed
        // buffer below.
        if (count > RTSEffectInstance::kMaxSavedNameBytes) {
            mResult = 9;
            return;
        }
        // The extra zeroed byte ends the string even at the limit: 64 bytes fill indices 0 to 63
        // and index 64 stays 0.
        char bytes[RTSEffectInstance::kMaxSavedNameBytes + 1] = {};
        if (count != 0) mResult = mFile.Read(bytes, count);
        if (mResult == 0) {
            text = UWideString(bytes);
            present = true;
        }
    }
    long mResult = 0;

private:
    FSFile& mFile;
};

// Climbs to the top of the class tree, since Save names a class by its root's name plus its index
// in the tree. Null gives null.
RTSEffect* RootOf(RTSEffect* effect)
{
    while (effect != nullptr && effect->mParent != nullptr) effect = effect->mParent;
    return effect;
}

} // namespace

// The order of the writes is the format: nothing in the file labels a field, so a change here
// needs the same change in Load.
long RTSEffectInstance::Save(FSFile& file) const
{
    Writer w(file);
    w.Color(mStartColor);
    w.Color(mEndColor);
    w.Point(mLocalPosition.GetX(), mLocalPosition.GetY(), mLocalPosition.GetZ());
    w.Point(mWorldPosition.GetX(), mWorldPosition.GetY(), mWorldPosition.GetZ());
    w.Point(mVelocity.GetX(), mVelocity.GetY(), mVelocity.GetZ());
    w.Point(mAngles.GetYaw(), mAngles.GetPitch(), mAngles.GetRoll());
    UWideString name;
    RTSEffect* root = RootOf(mEffect);
    // A class without a name does not fail the save; the instance is written with an empty one.
    if (root == nullptr || gEffectClassManager == nullptr || gEffectClassManager->GetEffectName(root, name) != 0)
        name = "";
    w.Text(name);
    // Index 0 means the root itself, which is how ResolveAfterLoad reads it back.
    w.U(mEffect != nullptr ? mEffect->mTreeIndex : 0);
    w.U(mID);
    for (float v : {mDelayLeft, mWindFactor, mBounceFactor, mShakeStrength, mShakeRadiusSquared, mDragFactor,
                    mGroundFactor, mDuration, mFallAcceleration, mOffsetXStart, mOffsetXEnd, mOffsetYStart,
                    mOffsetYEnd, mOffsetZStart, mOffsetZEnd, mOffsetSpinStart, mOffsetSpinEnd, mOpacityStart,
                    mOpacityEnd, mSizeStart, mSizeEnd, mEmitCountdown, mAge, mOffsetAngle, mSpinAngle, mScale,
                    mTimeScale})
        w.F(v);
    w.U(mCreationTime);
    w.F(mDetailFactor);
    w.B(mGroundLayer);
    w.U(mLastUpdateStamp);
    w.U(mLastUpdateTime);
    w.F(mSpinStart);
    w.F(mSpinEnd);
    w.U(mSoundHandle);
    return w.mResult;
}

long RTSEffectInstance::Load(uint32_t major, uint32_t minor, FSFile& file)
{
    // 1.122 is old; 1.123 and 2.0 are new.
    const bool newFormat = !(major == 0 || (major == 1 && minor < 123));
    Reader r(file);
    r.Color(mStartColor);
    r.Color(mEndColor);
    r.Point(mLocalPosition);
    r.Point(mWorldPosition);
    r.Vector(mVelocity);
    float yaw = 0, pitch = 0, roll = 0;
    r.F(yaw);
    r.F(pitch);
    r.F(roll);
    mAngles = GEOrientation(yaw, pitch, roll);
    // Cleared before the read, so that after a failed name ResolveAfterLoad answers 7 and does not
    // look up a stale one.
    mHasSavedName = false;
    r.Text(mSavedEffectName, mHasSavedName);
    r.U(mEffectTreeIndex);
    r.U(mID);
    // Durations, radii, factors and scales keep the bounds Initialize gives.
    r.F(mDelayLeft);
    r.F(mWindFactor);
    r.F(mBounceFactor);
    r.F(mShakeStrength);
    r.F(mShakeRadiusSquared, 0.0001f);
    r.F(mDragFactor);
    r.F(mGroundFactor);
    r.F(mDuration, 1.0f);
    r.F(mFallAcceleration);
    r.F(mOffsetXStart);
    r.F(mOffsetXEnd);
    // Old files have no bytes for these four. Reading them anyway would shift every later field;
    // skipped, they keep the 0 of a fresh instance.
    if (newFormat) {
        r.F(mOffsetYStart);
        r.F(mOffsetYEnd);
        r.F(mOffsetZStart);
        r.F(mOffsetZEnd);
    }
    for (float* v : {&mOffsetSpinStart, &mOffsetSpinEnd, &mOpacityStart, &mOpacityEnd, &mSizeStart, &mSizeEnd,
                     &mEmitCountdown, &mAge, &mOffsetAngle})
        r.F(*v);
    if (newFormat) r.F(mSpinAngle);
    r.F(mScale, 1.0f);
    r.F(mTimeScale, 1.0f);
    r.U(mCreationTime);
    r.F(mDetailFactor, 1.0f);
    r.B(mGroundLayer);
    r.U(mLastUpdateStamp);
    r.U(mLastUpdateTime);
    r.F(mSpinStart);
    r.F(mSpinEnd);
    r.U(mSoundHandle);
    // Reader has already replaced non-finite numbers, which matters because std::max would let a
    // NaN in its first argument through. A stored duration of 0 becomes 1 here, and an opacity of
    // 1.5 becomes 1.
    mWindFactor = std::max(mWindFactor, 0.0f);
    mBounceFactor = std::max(mBounceFactor, 0.0f);
    mShakeStrength = std::max(mShakeStrength, 0.0f);
    mDragFactor = std::max(mDragFactor, 0.0f);
    mShakeRadiusSquared = std::max(mShakeRadiusSquared, 0.0001f);
    mDuration = std::max(mDuration, 1.0f);
    mScale = std::max(mScale, 0.0001f);
    mDetailFactor = std::clamp(mDetailFactor, 0.25f, 1.0f);
    mOpacityStart = std::clamp(mOpacityStart, 0.0f, 1.0f);
    mOpacityEnd = std::clamp(mOpacityEnd, 0.0f, 1.0f);
    mSizeStart = std::max(mSizeStart, 0.0001f);
    mSizeEnd = std::max(mSizeEnd, 0.0001f);
    mEmitCountdown = std::max(mEmitCountdown, 0.0f);
    // The patch vertices are not part of the saved form, so the patch counts as not built.
    mGeometryBuilt = 0;
    mPersistent = 1;
    return r.mResult;
}

// Runs after Load, once the classes can be looked up. Each return of 7 comes before the instance
// is changed, and any reference taken on the root has been given back by then.
long RTSEffectInstance::ResolveAfterLoad(RTSEffectManager* cache)
{
    if (!mHasSavedName || cache == nullptr || !ZVIsSafeDataName(mSavedEffectName)) return kFinished;
    RTSEffect* root = cache->GetEffect(mSavedEffectName); // the caller's reference
    if (root == nullptr) return kFinished;
    RTSEffect* effect = mEffectTreeIndex == 0 ? root : root->FindChildByIndex(mEffectTreeIndex);
    if (effect == nullptr) {
        root->Release();
        return kFinished;
    }
    // A child is referenced before the root is let go. When the class is the root, the reference
    // from GetEffect simply passes to the instance.
    if (effect != root) {
        effect->AddReference();
        root->Release();
    }
    // Has to come before the assignment, as it drops the class held so far; afterwards it would
    // drop the new one.
    ReleaseResources();
    mEffect = effect;
    mHasSavedName = false;
    mSavedEffectName = "";
    // The detail factor needs the class: only now can it be tested.
    if (!IsDetailScaled()) mDetailFactor = 1.0f;
    // The loaded value serves only as the argument for starting the sound again. The member is
    // reset first, so where PlaySound does nothing, as in the base, the instance ends up without a
    // sound.
    if (mSoundHandle != kNoSound) {
        const uint32_t position = mSoundHandle;
        mSoundHandle = kNoSound;
        PlaySound(position);
    }
    // The expiry time is not saved and is worked out again here: created at 20000 with a duration
    // of 1500.7, the instance expires at 21500, the fraction being cut off. A creation time of 0
    // counts as unset and takes the current clock.
    if (effect->mUpdateKind == 1) {
        if (mCreationTime == 0) mCreationTime = mClock != nullptr ? mClock->mCurrentTime : 0;
        if (mExpiryTime == 0)
            mExpiryTime = effect->mEndless ? 0xFFFFFFFFu : uint32_t(mDuration) + mCreationTime;
    }
    return 0;
}
