#pragma once
// A texture coordinate pair u, v.

class FSFileSpec;

class GETextureCoordinate {
public:
    GETextureCoordinate() = default;
    GETextureCoordinate(float u, float v) : mU(u), mV(v) {}

    float GetU() const { return mU; }
    float GetV() const { return mV; }
    void SetU(float u) { mU = u; }
    void SetV(float v) { mV = v; }
    void Set(float u, float v)
    {
        mU = u;
        mV = v;
    }

    bool operator==(const GETextureCoordinate& o) const { return mU == o.mU && mV == o.mV; }
    bool operator!=(const GETextureCoordinate& o) const { return mU != o.mU || mV != o.mV; }

    // u then v, little-endian floats. A failed read or write moves the file
    // back to where it was; 4 when the file is not open.
    long Load(FSFileSpec& file);
    long Save(FSFileSpec& file) const;

private:
    float mU = 0.0f;
    float mV = 0.0f;
};
