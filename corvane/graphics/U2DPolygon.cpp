/*
 * Instantiates the polygon templates for float and long once, matching the extern template
 * declarations in the header.
 */
#include "corvane/graphics/U2DPolygon.h"

template struct U2DPoint<float>;
template class U2DGrahamsAlgorithm<float>;
template class U2DPolygon<float>;
template class U2DConvexHull<float>;

template struct U2DPoint<long>;
template struct U2DRectangle<long>;
template class U2DGrahamsAlgorithm<long>;
template class U2DPolygon<long>;
template class U2DConvexHull<long>;
