// A chart with a true 3D projection: chart points rotated about the x and z axes and projected onto
// the image, so that lines and polygons can be drawn tilted.
#pragma once
#include <cstdint>

#include "output/chart.h"

class CChart3D {
public:
    CChart3D();
    virtual ~CChart3D();

    void SetAngleX(int32_t degrees);
    void SetAngleZ(int32_t degrees);
    void UpdateProjection();
    void ProjectPoint(int32_t out[3]) const;
    void ProjectMatrix(const int32_t source[3][3], int32_t destination[3][3]) const;
    void DrawProjectedLine(gdImagePtr im, int x1, int y1, int x2, int y2, int colour);
    void DrawProjectedPolygon(gdImagePtr im, const gdPoint* points, int count, int colour);
    void DrawProjectedFilledPolygon(gdImagePtr im, const gdPoint* points, int count, int colour);
    MemHandle DrawDailyComparisonChart(const int32_t* first, const int32_t* second, int service);
    bool DrawTestChart();

    CChart chart;
    int32_t angleX = 15;
    int32_t angleZ = 30;
    float radiansX = 0;
    float radiansZ = 0;
    float a[3][3] = {};  // rotation about the x axis
    float b[3][3] = {};  // rotation about the z axis
    float c[3][3] = {};  // projection a x b
    int32_t point[3] = {};
    int32_t projected1[3] = {};
    int32_t projected2[3] = {};

private:
    void FillX();
    void FillZ();
    void ProjectXY(int x, int y, int* px, int* py);
};
