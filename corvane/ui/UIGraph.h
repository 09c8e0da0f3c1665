/*
 * Declares a chart control as an abstract base plus a line version of it. The base holds the data,
 * frame rectangles, texts and zoom, and leaves the wording of axis values to a subclass. Much of
 * the state comes as a live member with an mCopied twin, and the inline setters write the live one
 * only, so a change made through them does not alter the twin by itself. Axis, grid and title text
 * each have a virtual method, so a subclass can replace one and keep the others.
 */
#pragma once
// A chart frame over the engine's chart data: a plot area with an inner
// bevel, a grid, a title above, axis labels below and to the left, value
// labels along the bottom and left edges, and a zoom that thins the grid and
// rescales the axis values. The line graph draws every enabled series as
// connected segments and writes values with two decimals.
#include <cstdint>
#include <memory>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/util/UGraph.h"

class UIGraph : public UIControl {
public:
    UIGraph(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
            unsigned long widthBorder, unsigned long heightBorder);
    ~UIGraph() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    // The chart answers mouse buttons, mouse moves and keyboard updates with 0 and changes no
    // state; a subclass that wants to react has to override them again.
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseMove(const GE2DPoint&) override { return 0; }
    long MouseRButtonDown() override { return 0; }
    long UpdateKeyboard() override { return 0; }
    void TabbedTo() override { SetDirty(true); }
    void TabbedFrom() override;

    virtual long DrawXAxisText();
    virtual long DrawYAxisText();
    virtual long DrawGridText();
    virtual long DrawTitleText();
    virtual const UGraph& GetGraph() const { return mGraph; }
    // Pure virtual, so UIGraph itself cannot be created; the text comes back through out.
    virtual void FormatYValues(float value, UWideString& out) = 0;
    virtual void FormatXValues(float value, UWideString& out) = 0;
    // Must come before the first copy.
    virtual void SetFont(UIFont* font);
    // Replaces mGraph only; mCopiedGraph and the displayed ranges are not touched here.
    virtual void SetGraph(const UGraph& graph) { mGraph = graph; }
    virtual long UpdateMouse(const GE2DPoint&) { return 0; }
    // The scale grows by the increment up to 4 / shrinks down to 1.
    virtual void ZoomIn(const GE2DPoint& at);
    virtual void ZoomOut();

    void SetDrawGrid(bool v) { mDrawGrid = v; }
    void SetLabelGrid(bool v) { mLabelGrid = v; }
    void SetLabelXAxis(bool v) { mLabelXAxis = v; }
    void SetLabelYAxis(bool v) { mLabelYAxis = v; }
    void SetLabelGraph(bool v) { mLabelGraph = v; }
    void SetLineOpacity(float v) { mLineOpacity = v; }
    float GetLineOpacity() const { return mLineOpacity; }
    void SetNumberOfGridDivisionsX(unsigned long n) { mNumberOfGridDivisionsX = static_cast<uint32_t>(n); }
    void SetNumberOfGridDivisionsY(unsigned long n) { mNumberOfGridDivisionsY = static_cast<uint32_t>(n); }
    // Stores the scale as given, without the 1 to 4 limits of ZoomIn and ZoomOut. With the default
    // increment of 1, ZoomIn takes the scale from 1 through 2 and 3 to 4.
    void SetZoomScale(float v) { mZoomScale = v; }
    float GetZoomScale() const { return mZoomScale; }
    void SetZoomIncrement(float v) { mZoomIncrement = v; }
    void SetFontColor(const GEColor& c);
    const GERectangle& GetGraphRectangle() const { return mGraphRectangle; }
    const GERectangle& GetCopiedGraphRectangle() const { return mCopiedGraphRectangle; }
    const GE2DPoint& GetZoomLocation() const { return mZoomLocation; }
    long GetDisplayedMinX() const { return mDisplayedMinX; }
    long GetDisplayedMaxX() const { return mDisplayedMaxX; }
    long GetDisplayedMinY() const { return mDisplayedMinY; }
    long GetDisplayedMaxY() const { return mDisplayedMaxY; }

protected:
    void RecomputeDisplayedRanges();
    float Width(const UWideString& text);
    float Height(const UWideString& text);

    UGraph mGraph;
    UGraph mCopiedGraph;
    // The control owns these texts and frees them with itself. Title and axis texts have a copied
    // twin, mGridText has none.
    std::unique_ptr<UIStyledText> mTitleText, mCopiedTitleText, mXAxisText, mCopiedXAxisText, mYAxisText,
        mCopiedYAxisText, mGridText;
    float mZoomScale = 1.0f;
    float mCopiedZoomScale = 1.0f;
    // The divisions, displayed ranges and zoom location have no copied twin, so a reader gets the
    // live value.
    uint32_t mNumberOfGridDivisionsX = 15;
    uint32_t mNumberOfGridDivisionsY = 10;
    int32_t mDisplayedMinX = 0;
    int32_t mDisplayedMaxX = 10;
    int32_t mDisplayedMinY = 0;
    int32_t mDisplayedMaxY = 10;
    GE2DPoint mZoomLocation;
    GEColor mGridColor{1.0f, 1.0f, 1.0f};
    GERectangle mGraphRectangle;
    GERectangle mCopiedGraphRectangle;
    GERectangle mTitleRectangle;
    GERectangle mXAxisRectangle;
    GERectangle mYAxisRectangle;
    float mLineOpacity = 0.25f;
    float mCopiedLineOpacity = 0.25f;
    float mZoomIncrement = 1.0f;
    // Each flag starts equal to its twin, so code that reads the copied one before the first copy
    // sees the same default.
    bool mDrawGrid = true, mCopiedDrawGrid = true;
    bool mLabelGrid = true, mCopiedLabelGrid = true;
    bool mLabelXAxis = true, mCopiedLabelXAxis = true;
    bool mLabelYAxis = true, mCopiedLabelYAxis = true;
    bool mLabelGraph = true, mCopiedLabelGraph = true;
};

class UILineGraph : public UIGraph {
public:
    using UIGraph::UIGraph;
    long DrawPolygons() override;
    void FormatYValues(float value, UWideString& out) override;
    void FormatXValues(float value, UWideString& out) override;
    virtual long DrawSeries(const UGraphSeries& series);
};
