#pragma once

#include <list>
#include <vector>

// Inclusive edges.
struct GrabixRect
{
    int left, top, right, bottom;
    bool operator==(const GrabixRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The rectangles of one frame, kept apart from each other, in insertion order.
class DirtyRectList
{
public:
    explicit DirtyRectList(int mergeBase = 1024) : mvSlack(mergeBase / 128) {}

    // Adds the rectangle; rectangles it overlaps keep only their parts outside it.
    void AddRect(const GrabixRect &rect);
    // Adds the rectangle, joining it with any neighbour where one bounding box costs less than two.
    void AddRectMerging(const GrabixRect &rect);
    void Clear() { mvRects.clear(); }
    int Count() const { return static_cast<int>(mvRects.size()); }
    bool Contains(int x, int y) const;
    const std::list<GrabixRect> &Rects() const { return mvRects; }

private:
    std::list<GrabixRect> mvRects;
    int mvSlack;
};

// Compares two frames of equal layout row by row in 32-bit words and answers the changed
// rectangles; rows at most rectDist apart join one rectangle. Words of previous are changed and
// put back during the scan.
std::vector<GrabixRect> GrabixScanRows(unsigned int *previous, const unsigned int *current, int width,
                                       int height, int bitCount, int rowLengthPixels, int rectDist);
