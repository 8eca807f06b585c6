#include "GrabixRect.h"

#include <algorithm>

namespace {

bool inside(const GrabixRect &inner, const GrabixRect &outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool overlaps(const GrabixRect &a, const GrabixRect &b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

double area(const GrabixRect &r)
{
    return double(r.right - r.left + 1) * double(r.bottom - r.top + 1);
}

} // namespace

bool DirtyRectList::Contains(int x, int y) const
{
    for (const GrabixRect &q : mvRects) {
        if (q.left <= x && x <= q.right && q.top <= y && y <= q.bottom)
            return true;
    }
    return false;
}

void DirtyRectList::AddRect(const GrabixRect &n)
{
    for (auto it = mvRects.begin(); it != mvRects.end();) {
        if (inside(n, *it))
            return;
        it = inside(*it, n) ? mvRects.erase(it) : std::next(it);
    }
    for (auto it = mvRects.begin(); it != mvRects.end();) {
        const GrabixRect q = *it;
        if (!overlaps(q, n)) {
            ++it;
            continue;
        }
        it = mvRects.erase(it);
        const int top = std::max(q.top, n.top);
        const int bottom = std::min(q.bottom, n.bottom);
        if (q.top < n.top && n.top <= q.bottom)
            mvRects.insert(it, {q.left, q.top, q.right, n.top - 1});
        if (q.left < n.left && n.left <= q.right)
            mvRects.insert(it, {q.left, top, n.left - 1, bottom});
        if (q.left <= n.right && n.right < q.right)
            mvRects.insert(it, {n.right + 1, top, q.right, bottom});
        if (q.top <= n.bottom && n.bottom < q.bottom)
            mvRects.insert(it, {q.left, n.bottom + 1, q.right, q.bottom});
    }
    mvRects.push_back(n);
}

void DirtyRectList::AddRectMerging(const GrabixRect &rect)
{
    GrabixRect n = rect;
    const double s = mvSlack;
    for (auto it = mvRects.begin(); it != mvRects.end();) {
        const GrabixRect q = *it;
        if (inside(n, q))
            return;
        if (inside(q, n)) {
            it = mvRects.erase(it);
            continue;
        }
        const double separate = 2 * (area(n) + area(q));
        const double separateSlack = 2 * ((n.right - n.left + 1 + s) * (n.bottom - n.top + 1) +
                                          (q.right - q.left + 1 + s) * (q.bottom - q.top + 1));
        GrabixRect u = q;
        if (n.top != -1)
            u = {std::min(n.left, q.left), std::min(n.top, q.top), std::max(n.right, q.right),
                 std::max(n.bottom, q.bottom)};
        const double cost =
            (area(u) / separate) * ((u.right - u.left + 1 + s) * (u.bottom - u.top + 1)) / separateSlack;
        if (cost < 1) {
            n = u;
            mvRects.erase(it);
            it = mvRects.begin();
        } else {
            ++it;
        }
    }
    mvRects.push_back(n);
}

std::vector<GrabixRect> GrabixScanRows(unsigned int *previous, const unsigned int *current, int width,
                                       int height, int bitCount, int rowLengthPixels, int rectDist)
{
    std::vector<GrabixRect> rects;
    const int n = width * bitCount / 32;
    const int stride = rowLengthPixels * bitCount / 32;
    if (n <= 0)
        return rects;
    for (int i = 0; i < height; ++i) {
        unsigned int *a = previous + std::size_t(i) * stride;
        const unsigned int *b = current + std::size_t(i) * stride;
        // A planted mismatch ends each search without a bounds test.
        const unsigned int savedLast = a[n - 1];
        a[n - 1] = ~b[n - 1];
        int d = 0;
        while (a[d] == b[d])
            ++d;
        a[n - 1] = savedLast;
        if (d >= n || (d >= n - 1 && a[n - 1] == b[n - 1]))
            continue;
        const bool joins = !rects.empty() && rects.back().bottom + rectDist >= i;
        int e = n - 1;
        if (joins) {
            const int marker = std::min(bitCount * rects.back().right / 32, n - 1);
            const unsigned int savedMarker = a[marker];
            a[marker] = ~b[marker];
            while (a[e] == b[e])
                --e;
            a[marker] = savedMarker;
        } else {
            while (a[e] == b[e])
                --e;
        }
        const int left = d * 32 / bitCount;
        const int right = std::min((e + 1) * 32 / bitCount - 1, width - 1);
        if (!joins) {
            rects.push_back({left, i, right, i});
        } else {
            GrabixRect &last = rects.back();
            last.bottom = i;
            last.left = std::min(left, last.left);
            last.right = right;
        }
    }
    return rects;
}
