/*
 * Ties a movie's reference and redraws to a control; a null movie leaves it an ordinary control.
 */
#include "corvane/ui/UIMovie.h"

#include "corvane/graphics/GEMovie.h"

UIMovie::UIMovie(unsigned long id, GEMovie* movie, const GERectangle& rectangle, UIForm* form, unsigned long index)
    : UIControl(10, id, rectangle, form, index, 0, 0), mMovie(movie)
{
    if (mMovie != nullptr) mMovie->Reference();
}

UIMovie::~UIMovie()
{
    if (mMovie == nullptr) return;
    // Stopping comes first, since the pointer must not be used after Dereference.
    mMovie->Stop();
    mMovie->Dereference();
}

long UIMovie::CopyData()
{
    const long result = UIControl::CopyData();
    if (mMovie != nullptr && mMovie->GetIsPlaying()) SetDirty(true);
    return result;
}

long UIMovie::DrawTextA()
{
    UIControl::DrawTextA();
    return 0;
}
