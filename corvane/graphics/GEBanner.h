#pragma once
// A stretchable strip of three bitmaps: left end, middle and right end. Each
// place holds one counted reference on its bitmap.

class GEBitmap;
class GETexture;

class GEBanner {
public:
    GEBanner() = default;
    // Takes a reference on each bitmap given (null places stay empty).
    GEBanner(GEBitmap* left, GEBitmap* middle, GEBitmap* right);
    // Three new bitmaps, one per texture; the banner holds their only reference.
    GEBanner(GETexture* left, GETexture* middle, GETexture* right);
    // Shares the other's bitmaps, with a reference of its own on each.
    GEBanner(const GEBanner& other);
    // Each place takes the other's bitmap of the same place.
    GEBanner& operator=(const GEBanner& other);
    // Releases the left, the right and the middle bitmap, in that order.
    ~GEBanner();

    GEBitmap* GetLeftSideBitmap() const { return mLeft; }
    GEBitmap* GetRightSideBitmap() const { return mRight; }
    GEBitmap* GetMiddleBitmap() const { return mMiddle; }
    void SetLeftSideBitmap(GEBitmap* b) { Replace(mLeft, b); }
    void SetRightSideBitmap(GEBitmap* b) { Replace(mRight, b); }
    void SetMiddleBitmap(GEBitmap* b) { Replace(mMiddle, b); }

    // The opacity of the left, the middle and the right bitmap.
    void SetOpacity(float o);

private:
    static void Replace(GEBitmap*& place, GEBitmap* b);

    GEBitmap* mLeft = nullptr;
    GEBitmap* mRight = nullptr;
    GEBitmap* mMiddle = nullptr;
};
