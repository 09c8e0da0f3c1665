#pragma once
// A screen-space vertex of thirteen words: position, two colours, four
// further values and one further word. Copies take all thirteen words; the
// default constructor fills the position, both colours and the next two
// values and leaves the last two values and the word as they are.

#include <cstdint>

class GE2DVertex {
public:
    // Position (0, 0), every colour component 1, the first two further values 0.
    GE2DVertex() : mX(0.0f), mY(0.0f), mColor{1.0f, 1.0f, 1.0f}, mSecondColor{1.0f, 1.0f, 1.0f}
    {
        mValues[0] = 0.0f;
        mValues[1] = 0.0f;
    }
    GE2DVertex(const GE2DVertex& other) { CopyWords(other); }
    GE2DVertex& operator=(const GE2DVertex& other)
    {
        if (this != &other) CopyWords(other);
        return *this;
    }

    float mX, mY;
    float mColor[3];
    float mSecondColor[3];
    float mValues[4];
    uint32_t mWord;

private:
    void CopyWords(const GE2DVertex& other)
    {
        mX = other.mX;
        mY = other.mY;
        for (int i = 0; i < 3; ++i) {
            mColor[i] = other.mColor[i];
            mSecondColor[i] = other.mSecondColor[i];
        }
        for (int i = 0; i < 4; ++i) mValues[i] = other.mValues[i];
        mWord = other.mWord;
    }
};
static_assert(sizeof(GE2DVertex) == 13 * 4);
