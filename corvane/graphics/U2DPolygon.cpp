#include "corvane/graphics/U2DPolygon.h"

template struct U2DPoint<float>;
template class U2DGrahamsAlgorithm<float>;
template class U2DPolygon<float>;
template class U2DConvexHull<float>;
