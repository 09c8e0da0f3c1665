#pragma once
// A rotation as three angles in radians: yaw about z (up), pitch about x and
// roll about y.

class FSFile;
class GEQuaternion;

class GEOrientation {
public:
    GEOrientation() = default;
    GEOrientation(float yaw, float pitch, float roll) : mYaw(yaw), mPitch(pitch), mRoll(roll) {}
    GEOrientation(const GEOrientation&) = default;
    explicit GEOrientation(const GEQuaternion& q);
    GEOrientation& operator=(const GEOrientation&) = default;

    float GetYaw() const { return mYaw; }
    float GetPitch() const { return mPitch; }
    float GetRoll() const { return mRoll; }
    void SetYaw(float yaw) { mYaw = yaw; }
    void SetPitch(float pitch) { mPitch = pitch; }
    void SetRoll(float roll) { mRoll = roll; }
    void SetYPR(float yaw, float pitch, float roll)
    {
        mYaw = yaw;
        mPitch = pitch;
        mRoll = roll;
    }

    bool operator==(const GEOrientation& o) const
    {
        return mYaw == o.mYaw && mPitch == o.mPitch && mRoll == o.mRoll;
    }
    bool operator!=(const GEOrientation& o) const { return !(*this == o); }

    // Brings each angle into [-pi, pi]; an angle that is not finite becomes 0.
    void Normalize();

    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    float mYaw = 0.0f;
    float mPitch = 0.0f;
    float mRoll = 0.0f;
};
