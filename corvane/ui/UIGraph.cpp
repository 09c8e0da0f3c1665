/*
 * Lays out and draws a graph control with title, axis labels, grid and grid numbers. CopyData
 * measures the live texts, computes the rectangles and copies the graph and its settings; drawing
 * then reads those copies along with the label rectangles and displayed ranges, so CopyData has to
 * run first. UIGraph leaves number formatting to its subclass, and UILineGraph supplies it and
 * draws the series as line segments over the grid.
 */
#include "corvane/ui/UIGraph.h"

#include <cmath>
#include <cstdio>

#include "corvane/graphics/GELine.h"
#include "corvane/ui/UIForm.h"

namespace {
// Distance of the title and axis labels from the control's edge; kGap below separates them from
// the plot area.
constexpr float kMargin = 5.0f;
constexpr float kGap = 10.0f;
} // namespace

// The plot area starts as the full control rectangle and shrinks once CopyData has measured the
// labels.
UIGraph::UIGraph(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index, unsigned long widthBorder,
                 unsigned long heightBorder)
    : UIControl(13, id, r, form, index, widthBorder, heightBorder), mGraphRectangle(r)
{
}

UIGraph::~UIGraph() = default;

// Gives up both captures, because the form sends input to a capturing control before the one at
// the tab stop.
void UIGraph::TabbedFrom()
{
    ReleaseCapturedMouse();
    ReleaseCapturedKeyboard();
    SetDirty(true);
}

// Creates the texts that do not exist yet. Before the first call there are none, so labels measure
// as 0 by 0 and are not drawn.
void UIGraph::SetFont(UIFont* font)
{
    for (std::unique_ptr<UIStyledText>* t : {&mTitleText, &mCopiedTitleText, &mXAxisText, &mCopiedXAxisText,
                                             &mYAxisText, &mCopiedYAxisText, &mGridText}) {
        if (*t)
            (*t)->SetFont(font);
        else
            *t = std::make_unique<UIStyledText>(font);
    }
    SetDirty(true);
}

// The copied texts are not touched here, since CopyData overwrites them from the live ones.
void UIGraph::SetFontColor(const GEColor& c)
{
    for (UIStyledText* t : {mTitleText.get(), mXAxisText.get(), mYAxisText.get(), mGridText.get()})
        if (t != nullptr) t->SetFgColor(c);
}

// Measures by putting the text into mGridText, which keeps it afterwards. Code that draws with
// mGridText must set its own text after measuring.
float UIGraph::Width(const UWideString& text)
{
    if (!mGridText) return 0.0f;
    mGridText->SetText(text);
    const GERectangle& e = mGridText->GetExtent();
    return e.GetRight() - e.GetLeft();
}

float UIGraph::Height(const UWideString& text)
{
    if (!mGridText) return 0.0f;
    mGridText->SetText(text);
    const GERectangle& e = mGridText->GetExtent();
    return e.GetBottom() - e.GetTop();
}

// Divides both ends of the data range by the zoom scale and rounds down. At scale 1.5 a maximum of
// 100 becomes 66; at scale 2 a minimum of -5 becomes -3.
void UIGraph::RecomputeDisplayedRanges()
{
    mDisplayedMinX = static_cast<int32_t>(std::floor(static_cast<float>(mGraph.GetMinX()) / mZoomScale));
    mDisplayedMaxX = static_cast<int32_t>(std::floor(static_cast<float>(mGraph.GetMaxX()) / mZoomScale));
    mDisplayedMinY = static_cast<int32_t>(std::floor(static_cast<float>(mGraph.GetMinY()) / mZoomScale));
    mDisplayedMaxY = static_cast<int32_t>(std::floor(static_cast<float>(mGraph.GetMaxY()) / mZoomScale));
}

void UIGraph::ZoomIn(const GE2DPoint& at)
{
    // The scale stays within 1 to 4: ZoomIn caps the top and ZoomOut the bottom.
    mZoomScale = std::fmin(mZoomScale + mZoomIncrement, 4.0f);
    mZoomLocation = at;
    RecomputeDisplayedRanges();
    SetDirty(true);
}

void UIGraph::ZoomOut()
{
    mZoomScale = std::fmax(mZoomScale - mZoomIncrement, 1.0f);
    RecomputeDisplayedRanges();
    SetDirty(true);
}

// Works out the layout from the outside in: the labels are measured first, and the plot area gets
// what remains. The copies are taken at the end so that they match this layout.
long UIGraph::CopyData()
{
    const GERectangle& R = mRectangle;
    // Half the size is rounded up to keep a whole offset from the edge: a width of 101 gives left
    // + 51.
    const float cx = std::ceil((R.GetRight() - R.GetLeft()) * 0.5f) + R.GetLeft();
    const float cy = std::ceil((R.GetBottom() - R.GetTop()) * 0.5f) + R.GetTop();
    // A missing text measures as 0 by 0, so its label takes no room in the layout.
    auto measure = [](UIStyledText* t, const UWideString& text, float& w, float& h) {
        w = h = 0.0f;
        if (t == nullptr) return;
        t->SetText(text);
        const GERectangle& e = t->GetExtent();
        w = e.GetRight() - e.GetLeft();
        h = e.GetBottom() - e.GetTop();
    };
    float w = 0.0f, h = 0.0f;
    if (mLabelGraph) {
        measure(mTitleText.get(), mGraph.GetTitle(), w, h);
        // Centred on cx: with cx at 100 and a title 51 wide, the left edge is 100 - 26 = 74.
        const float left = cx - std::ceil(w * 0.5f), top = R.GetTop() + kMargin;
        mTitleRectangle = GERectangle(left, top, left + w, top + h);
    } else {
        // An empty rectangle makes the height of a hidden title 0 in the plot area computation
        // below; the axis labels do the same.
        mTitleRectangle = GERectangle(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Room for the grid numbers, estimated from the text of the displayed maximum: height below
    // the plot, width plus a gap at its sides. Both stay 0 when the grid is not labelled.
    float hx = 0.0f, wy = 0.0f;
    if (mLabelGrid) {
        UWideString text;
        FormatXValues(static_cast<float>(mDisplayedMaxX), text);
        hx = Height(text);
        FormatYValues(static_cast<float>(mDisplayedMaxY), text);
        wy = Width(text) + kGap;
    }
    if (mLabelYAxis) {
        measure(mYAxisText.get(), mGraph.GetYLabel(), w, h);
        const float left = R.GetLeft() + kMargin, top = cy - std::ceil(h * 0.5f);
        mYAxisRectangle = GERectangle(left, top, left + w, top + h);
    } else {
        mYAxisRectangle = GERectangle(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (mLabelXAxis) {
        measure(mXAxisText.get(), mGraph.GetXLabel(), w, h);
        const float left = cx - std::ceil(w * 0.5f), bottom = R.GetBottom() - kMargin;
        mXAxisRectangle = GERectangle(left, bottom - h, left + w, bottom);
    } else {
        mXAxisRectangle = GERectangle(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Grid lines take the title's colour, so SetFontColor changes them too at the next copy.
    if (mTitleText) mGridColor = mTitleText->GetFgColor();
    // With a control of 400 by 300 at the origin, a y label 20 wide, wy 40, title and x label 15
    // high and hx 12, the plot runs from 70 to 350 across and from 25 to 263 down.
    mGraphRectangle = GERectangle(R.GetLeft() + mYAxisRectangle.GetWidth() + kGap + wy, R.GetTop() + mTitleRectangle.GetHeight() + kGap,
                                  R.GetRight() - (kGap + wy), R.GetBottom() - (mXAxisRectangle.GetHeight() + kGap + hx));
    SetBgRectangle(mGraphRectangle);
    // While the scale is below 2 its floor is 1, and the displayed range is the graph's full
    // range, read afresh so that changed data shows up.
    if (std::floor(mZoomScale) == 1.0f) {
        mDisplayedMinX = mGraph.GetMinX();
        mDisplayedMaxX = mGraph.GetMaxX();
        mDisplayedMinY = mGraph.GetMinY();
        mDisplayedMaxY = mGraph.GetMaxY();
    }
    // The copies belong to drawing, so the live texts can be changed between copies without
    // affecting what is on screen.
    if (mTitleText && mCopiedTitleText) *mCopiedTitleText = *mTitleText;
    if (mXAxisText && mCopiedXAxisText) *mCopiedXAxisText = *mXAxisText;
    if (mYAxisText && mCopiedYAxisText) *mCopiedYAxisText = *mYAxisText;
    mCopiedGraph = mGraph;
    mCopiedGraphRectangle = mGraphRectangle;
    mCopiedZoomScale = mZoomScale;
    mCopiedLineOpacity = mLineOpacity;
    mCopiedDrawGrid = mDrawGrid;
    mCopiedLabelGrid = mLabelGrid;
    mCopiedLabelXAxis = mLabelXAxis;
    mCopiedLabelYAxis = mLabelYAxis;
    mCopiedLabelGraph = mLabelGraph;
    return UIControl::CopyData();
}

// Draws the control's base, then borders, then the grid. The value returned is that of the last
// draw made, so an earlier result is overwritten.
long UIGraph::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    if (mForm == nullptr) return result;
    const GERectangle& P = mCopiedGraphRectangle;
    // The border around the plot is one thinner than the control's: thickness 3 gives 2, and
    // thickness 1 gives none.
    if (mWidthBorderThickness > 1) result = DrawWidthBorder(P, mWidthBorderThickness - 1);
    if (mHeightBorderThickness > 1) result = DrawHeightBorder(P, mHeightBorderThickness - 1);
    if (mCopiedDrawGrid) {
        const bool apply = !mIsNotAffectedByTransition;
        GELine line(GE2DPoint(0.0f, 0.0f), GE2DPoint(0.0f, 0.0f), mGridColor, mGridColor, mCopiedLineOpacity);
        // Zooming in lowers the number of grid cells, rounded up: 10 divisions at scale 4 give
        // 2.5, so 3 cells.
        const float nx = std::ceil(static_cast<float>(mNumberOfGridDivisionsX) / mCopiedZoomScale);
        const float sx = (P.GetRight() - P.GetLeft()) / nx;
        // Runs up to and including nx, as 3 cells need 4 lines; the first and last fall on the
        // plot's edges.
        for (long i = 0; i <= static_cast<long>(nx); ++i) {
            const float x = P.GetLeft() + static_cast<float>(i) * sx;
            line.SetStartPoint(GE2DPoint(x, P.GetTop()));
            line.SetEndPoint(GE2DPoint(x, P.GetBottom()));
            result = mForm->Draw(line, apply);
        }
        const float ny = std::ceil(static_cast<float>(mNumberOfGridDivisionsY) / mCopiedZoomScale);
        const float sy = (P.GetBottom() - P.GetTop()) / ny;
        for (long j = 0; j <= static_cast<long>(ny); ++j) {
            const float y = P.GetTop() + static_cast<float>(j) * sy;
            line.SetStartPoint(GE2DPoint(P.GetLeft(), y));
            line.SetEndPoint(GE2DPoint(P.GetRight(), y));
            result = mForm->Draw(line, apply);
        }
    }
    return result;
}

// Returns the result of the last label drawn, or 0 when no label is switched on; the base class
// result is not passed on.
long UIGraph::DrawTextA()
{
    UIControl::DrawTextA();
    long result = 0;
    if (mCopiedLabelGraph) result = DrawTitleText();
    if (mCopiedLabelXAxis) result = DrawXAxisText();
    if (mCopiedLabelYAxis) result = DrawYAxisText();
    if (mCopiedLabelGrid) result = DrawGridText();
    return result;
}

namespace {
// Moves the text to the rectangle CopyData computed for it and clips it there. A missing form or
// text draws nothing and returns 0.
long DrawLabel(UIForm* form, UIStyledText* text, const GERectangle& r, UIControl* owner)
{
    if (form == nullptr || text == nullptr) return 0;
    text->SetLocation(r.GetTopLeft());
    return form->DrawClippedText(r, *text, owner);
}
} // namespace

long UIGraph::DrawTitleText() { return DrawLabel(mForm, mCopiedTitleText.get(), mTitleRectangle, this); }
long UIGraph::DrawXAxisText() { return DrawLabel(mForm, mCopiedXAxisText.get(), mXAxisRectangle, this); }
long UIGraph::DrawYAxisText() { return DrawLabel(mForm, mCopiedYAxisText.get(), mYAxisRectangle, this); }

// Writes the x numbers under the plot and the y numbers to its left. Both passes share mGridText,
// which is refilled before each draw.
long UIGraph::DrawGridText()
{
    if (mForm == nullptr || !mGridText) return 0;
    long result = 0;
    const GERectangle& P = mCopiedGraphRectangle;
    const float z = mCopiedZoomScale;
    UWideString text;
    {
        const float range = static_cast<float>(mDisplayedMaxX - mDisplayedMinX);
        FormatXValues(range, text);
        const float wR = Width(text);
        const float nx = std::ceil(static_cast<float>(mNumberOfGridDivisionsX) / z);
        const float pixelStep = (P.GetRight() - P.GetLeft()) / nx;
        // Uses the unrounded number of divisions, unlike pixelStep. A range of 100 with 10
        // divisions at scale 4 steps by 100 / 2.5 = 40.
        const float valueStep = range / (static_cast<float>(mNumberOfGridDivisionsX) / z);
        float end = 0.0f;
        for (long i = 0; i <= static_cast<long>(nx); ++i) {
            float value = static_cast<float>(mDisplayedMinX) + static_cast<float>(i) * valueStep;
            // Rounding nx up can carry the last value past the maximum: steps of 40 from 0 reach
            // 120, which is shown as 100.
            if (value > static_cast<float>(mDisplayedMaxX)) value = static_cast<float>(mDisplayedMaxX);
            FormatXValues(value, text);
            const float x = P.GetLeft() + static_cast<float>(i) * pixelStep;
            // Thins out crowded numbers. With grid lines at 70, 100 and 130 and wR at 40, the
            // number at 70 sets end to 110, so 100 is skipped and 130 is drawn.
            if (x <= end) continue;
            end = x + wR;
            const float w = Width(text);
            mGridText->SetText(text);
            // Centred under its grid line. The first and last numbers reach beyond the plot's
            // sides, so clipping uses the form's rectangle.
            mGridText->SetLocation(GE2DPoint(x - std::ceil(w * 0.5f), P.GetBottom()));
            result = mForm->DrawClippedText(mForm->GetRectangle(), *mGridText, this);
        }
    }
    {
        const float range = static_cast<float>(mDisplayedMaxY - mDisplayedMinY);
        const float ny = std::ceil(static_cast<float>(mNumberOfGridDivisionsY) / z);
        const float pixelStep = (P.GetBottom() - P.GetTop()) / ny;
        const float valueStep = range / (static_cast<float>(mNumberOfGridDivisionsY) / z);
        // Counts down from the maximum at the top edge and stops before the bottom edge. A range
        // of 0 to 100 with 10 divisions at scale 1 gives 100, 90 and so on to 10.
        for (long j = 0; j < static_cast<long>(ny); ++j) {
            float value = static_cast<float>(mDisplayedMaxY) - static_cast<float>(j) * valueStep;
            if (value > static_cast<float>(mDisplayedMaxY)) value = static_cast<float>(mDisplayedMaxY);
            FormatYValues(value, text);
            const float w = Width(text), h = Height(text);
            const float top = P.GetTop() + static_cast<float>(j) * pixelStep;
            // The right side sits on the plot's left edge, which right-aligns the numbers; the top
            // sits on the grid line.
            const GERectangle r(P.GetLeft() - w, top, P.GetLeft(), top + h);
            mGridText->SetText(text);
            mGridText->SetLocation(r.GetTopLeft());
            result = mForm->DrawClippedText(r, *mGridText, this);
        }
    }
    return result;
}

// ====================================================================== UILineGraph

void UILineGraph::FormatYValues(float value, UWideString& out)
{
    // 64 bytes are enough for the largest float, which has 39 digits before the point.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    out = buffer;
}

void UILineGraph::FormatXValues(float value, UWideString& out)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    out = buffer;
}

// The series come after the base class has drawn the grid, so they lie on top of it. A series
// needs at least two points to give a segment.
long UILineGraph::DrawPolygons()
{
    long result = UIGraph::DrawPolygons();
    for (uint32_t i = 0; i < mCopiedGraph.GetSeriesCount(); ++i) {
        const UGraphSeries& s = mCopiedGraph.GetSeries(i);
        if (s.GetIsEnabled() && s.GetDataPointCount() > 1) result = DrawSeries(s);
    }
    return result;
}

// Maps data to pixels linearly. With x from 0 to 10 and a plot from 70 to 350, xs is 28 and x = 5
// lands at 210. The y value is subtracted from the bottom edge, because screen coordinates grow
// downwards.
long UILineGraph::DrawSeries(const UGraphSeries& s)
{
    if (mForm == nullptr) return 0;
    const float minX = static_cast<float>(mCopiedGraph.GetMinX()), minY = static_cast<float>(mCopiedGraph.GetMinY());
    float dx = static_cast<float>(mCopiedGraph.GetMaxX()) - minX;
    float dy = static_cast<float>(mCopiedGraph.GetMaxY()) - minY;
    // With equal minimum and maximum the division below would be by zero; a span of 1 puts such
    // points on the left or bottom edge.
    if (dx == 0.0f) dx = 1.0f;
    if (dy == 0.0f) dy = 1.0f;
    const GERectangle& P = mGraphRectangle;
    const float xs = (P.GetRight() - P.GetLeft()) / dx, ys = (P.GetBottom() - P.GetTop()) / dy;
    GELine line(GE2DPoint(0.0f, 0.0f), GE2DPoint(0.0f, 0.0f), s.GetColor(), s.GetColor(), 1.0f);
    long result = 0;
    // Written as i + 1 < count because count - 1 would wrap around for an empty series.
    for (uint32_t i = 0; i + 1 < s.GetDataPointCount(); ++i) {
        const UGraphPoint& a = s.GetDataPoint(i);
        const UGraphPoint& b = s.GetDataPoint(i + 1);
        // Vertical segments at the series' smallest x are left out; those further right are drawn.
        if (a.x == b.x && a.x <= s.GetMinX()) continue;
        line.SetStartPoint(GE2DPoint(P.GetLeft() + (static_cast<float>(a.x) - minX) * xs,
                                     P.GetBottom() - (static_cast<float>(a.y) - minY) * ys));
        line.SetEndPoint(GE2DPoint(P.GetLeft() + (static_cast<float>(b.x) - minX) * xs,
                                   P.GetBottom() - (static_cast<float>(b.y) - minY) * ys));
        result = mForm->Draw(line, !mIsNotAffectedByTransition);
    }
    return result;
}
