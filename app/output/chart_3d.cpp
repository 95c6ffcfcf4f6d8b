// The projected chart: rotation matrices, the projection and the tilted drawing primitives.
#include "output/chart_3d.h"
#include "output/gd_library.h"

#include <gd.h>
#include <gdfonts.h>

#include <cmath>
#include <vector>

namespace {

// Turns chart points into tilted image points and draws lines and polygons with them. The two
// angles fill the matrices a and b, UpdateProjection multiplies them into c, and the projecting
// methods read c alone. SetAngleX and SetAngleZ refresh just their own matrix, so UpdateProjection
// has to be called after them and before the next drawing. The drawing methods share point and
// projected1 as scratch space, so one object cannot serve two threads at once.
constexpr double kRadiansPerDegree = 0.017453277777777776;

}  // namespace

CChart3D::CChart3D() {
    radiansX = static_cast<float>(angleX * kRadiansPerDegree);
    radiansZ = static_cast<float>(angleZ * kRadiansPerDegree);
    FillX();
    FillZ();
    // Has to come last, because it multiplies the two matrices filled just above.
    UpdateProjection();
}

CChart3D::~CChart3D() = default;

void CChart3D::FillX() {
    a[0][0] = 1;
    a[1][1] = std::cos(radiansX);
    a[1][2] = std::sin(radiansX);
    a[2][1] = -std::sin(radiansX);
    a[2][2] = std::cos(radiansX);
}

void CChart3D::FillZ() {
    b[0][0] = std::cos(radiansZ);
    b[0][1] = std::sin(radiansZ);
    b[1][0] = -std::sin(radiansZ);
    b[1][1] = std::cos(radiansZ);
    b[2][2] = 1;
}

void CChart3D::SetAngleX(int32_t degrees) {
    if (degrees == angleX) return;
    angleX = degrees;
    radiansX = static_cast<float>(degrees * kRadiansPerDegree);
    FillX();
}

void CChart3D::SetAngleZ(int32_t degrees) {
    if (degrees == angleZ) return;
    angleZ = degrees;
    radiansZ = static_cast<float>(degrees * kRadiansPerDegree);
    FillZ();
}

// In the product a x b a point is turned about z first and about x second; swapping the factors
// would give another tilt.
void CChart3D::UpdateProjection() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += a[i][k] * b[k][j];
            c[i][j] = sum;
        }
}

void CChart3D::ProjectPoint(int32_t out[3]) const {
    for (int i = 0; i < 3; ++i) {
        float sum = 0;
        for (int j = 0; j < 3; ++j) sum += c[i][j] * point[j];
        // The cast drops the fraction towards zero. At the default angles of 15 and 30 the point
        // (100, 0, 0) gives 86.6 and -48.3, stored as 86 and -48.
        out[i] = static_cast<int32_t>(sum);
    }
}

// Takes the three columns of source as three points. The destination must be another array, as
// source is read throughout.
void CChart3D::ProjectMatrix(const int32_t source[3][3], int32_t destination[3][3]) const {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += c[i][k] * source[k][j];
            destination[i][j] = static_cast<int32_t>(sum);
        }
}

void CChart3D::ProjectXY(int x, int y, int* px, int* py) {
    point[0] = x;
    point[1] = y;
    point[2] = 0;
    ProjectPoint(projected1);
    *px = projected1[0];
    *py = projected1[1];
}

void CChart3D::DrawProjectedLine(gdImagePtr im, int x1, int y1, int x2, int y2, int colour) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    ProjectXY(x1, y1, &ax, &ay);
    ProjectXY(x2, y2, &bx, &by);
    // The line's far end is kept here even when there is no image to draw on.
    projected2[0] = bx;
    projected2[1] = by;
    if (im) gdImageLine(im, ax, ay, bx, by, colour);
}

void CChart3D::DrawProjectedPolygon(gdImagePtr im, const gdPoint* points, int count, int colour) {
    // A count below 1 must stop here, since a negative one would turn into a huge size for the
    // vector.
    if (!im || !points || count < 1) return;
    std::vector<gdPoint> projected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ProjectXY(points[i].x, points[i].y, &projected[i].x, &projected[i].y);
    gdImagePolygon(im, projected.data(), count, colour);
}

void CChart3D::DrawProjectedFilledPolygon(gdImagePtr im, const gdPoint* points, int count, int colour) {
    if (!im || !points || count < 1) return;
    std::vector<gdPoint> projected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) ProjectXY(points[i].x, points[i].y, &projected[i].x, &projected[i].y);
    FillChartPolygon(im, projected.data(), count, colour);
}

MemHandle CChart3D::DrawDailyComparisonChart(const int32_t* first, const int32_t* second, int service) {
    return chart.DrawDailyComparisonChart(first, second, service);
}

bool CChart3D::DrawTestChart() {
    gdImagePtr im = gdImageCreate(600, 290);
    if (!im) return false;
    ChartColour(im, 255, 255, 255);
    ChartColour(im, 0, 0, 0);
    chart.DrawAxisCaptions(im, "Hours", "Hits", gdFontGetSmall());
    chart.DrawGrid(im, 7);
    chart.DrawTitle(im, "");
    chart.DrawStamp(im);
    return chart.SavePng(im, "test");
}
