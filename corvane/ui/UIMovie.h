#pragma once
// A place on a form for a video: the movie decodes and renders itself; the
// control keeps its rectangle dirty while the movie plays so that the form
// redraws the area every frame. It takes no input.
#include "corvane/ui/UIControl.h"

class GEMovie;

class UIMovie : public UIControl {
public:
    // Holds one reference on the movie.
    UIMovie(unsigned long id, GEMovie* movie, const GERectangle& rectangle, UIForm* form, unsigned long index);
    // Stops the movie and lets it go.
    ~UIMovie() override;

    long CopyData() override;
    long DrawPolygons() override { return UIControl::DrawPolygons(); }
    long DrawTextA() override;
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseMove(const GE2DPoint&) override { return 0; }
    long MouseRButtonDown() override { return 0; }
    long MouseRButtonUp() override { return 0; }
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }
    GEMovie* GetMovie() const { return mMovie; }

private:
    GEMovie* mMovie;
};
