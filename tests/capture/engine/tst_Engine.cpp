#include "EngineFixture.h"
#include "GrabixPixels.h"
#include "GrabixRect.h"
#include "TempDir.h"

#include <QTest>

#include <numeric>

Q_DECLARE_METATYPE(GrabixRect)

namespace {

std::vector<GrabixRect> rects(const DirtyRectList &list)
{
    return std::vector<GrabixRect>(list.Rects().begin(), list.Rects().end());
}

// Two 32-bit frames of w x h; the rows listed get one changed word at the given column.
struct FramePair
{
    int width, height, bits;
    std::vector<unsigned int> previous, current;
    FramePair(int w, int h, int b = 32) : width(w), height(h), bits(b)
    {
        const int words = (w * b / 8 + 3) / 4 * h;
        previous.assign(std::size_t(words), 0x11111111u);
        current = previous;
    }
    int rowLength() const { return ((bits / 8 * width + 3) / 4) * 32 / bits; }
    void change(int row, int word) { current[std::size_t(row * rowLength() * bits / 32 + word)] ^= 0xFFu; }
    std::vector<GrabixRect> scan(int distance)
    {
        return GrabixScanRows(previous.data(), current.data(), width, height, bits, rowLength(), distance);
    }
};

} // namespace

class EngineTest : public QObject
{
    Q_OBJECT

private slots:
    void slotLengthsAddUpToOneSecond();
    void rotationMapsRectangles_data();
    void rotationMapsRectangles();
    void settersClampAndLog();
    void addRectKeepsRectanglesApart();
    void addRectMergingJoinsCheapNeighbours_data();
    void addRectMergingJoinsCheapNeighbours();
    void dirtyScan_data();
    void dirtyScan();
    void dirtyScanLeavesThePreviousFrameAsItWas();
    void nv12Pairs_data();
    void nv12Pairs();
    void nv12OddSizesStayInsideTheirPlanes();
    void grabRectIsClippedToTheSource_data();
    void grabRectIsClippedToTheSource();
};

void EngineTest::slotLengthsAddUpToOneSecond()
{
    std::vector<int> lengths;
    for (int slot = 0; slot < 30; ++slot)
        lengths.push_back(GrabixSlotLength(slot, 30));
    QCOMPARE(lengths[0], 33);
    QCOMPARE(lengths[1], 33);
    QCOMPARE(lengths[2], 34);
    QCOMPARE(std::accumulate(lengths.begin(), lengths.end(), 0), 1000);
    QCOMPARE(GrabixSlotLength(0, 1), 1000);
}

void EngineTest::rotationMapsRectangles_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<GrabixRect>("in");
    QTest::addColumn<GrabixRect>("out");
    QTest::newRow("0") << 0 << GrabixRect{0, 0, 9, 9} << GrabixRect{0, 0, 9, 9};
    QTest::newRow("1") << 1 << GrabixRect{0, 0, 9, 9} << GrabixRect{1070, 0, 1079, 9};
    QTest::newRow("2") << 2 << GrabixRect{0, 0, 9, 9} << GrabixRect{1910, 1070, 1919, 1079};
    QTest::newRow("3") << 3 << GrabixRect{0, 0, 9, 9} << GrabixRect{0, 1910, 9, 1919};
    QTest::newRow("4 as 0") << 4 << GrabixRect{5, 6, 7, 8} << GrabixRect{5, 6, 7, 8};
}

void EngineTest::rotationMapsRectangles()
{
    QFETCH(int, rotation);
    QFETCH(GrabixRect, in);
    QFETCH(GrabixRect, out);
    QCOMPARE(GrabixRotateRect(in, rotation, 1920, 1080), out);
}

void EngineTest::settersClampAndLog()
{
    TempDir dir;
    EngineLogFolder folder(dir.path());
    FakeSession session;
    CGrabix engine;
    engine.SetMaxFPS(0);
    engine.SetRotation(9);
    QCOMPARE(engine.SetMaxMouseFPS(200), 14);
    QCOMPARE(engine.SetMaxMouseFPS(50), 20);
    QCOMPARE(engine.SetMaxMouseFPS(0), 1000);
    QCOMPARE(engine.SetMaxMouseFPS(-5), 1000);
    engine.SetBitCount(4);
    const QString log = folder.text();
    QVERIFY(log.contains("| SetMaxFPS 1.\n"));
    QVERIFY(log.contains("| SetRotation 0.\n"));
    QVERIFY(log.contains("| SetBitCount ColorFormat=3 BitCount=32 RGB565=0.\n"));
    QVERIFY(log.contains("| Initialized.\n"));
}

void EngineTest::addRectKeepsRectanglesApart()
{
    DirtyRectList list;
    list.AddRect({50, 50, 149, 149});
    list.AddRect({0, 0, 99, 99});
    const std::vector<GrabixRect> expected{{100, 50, 149, 99}, {50, 100, 149, 149}, {0, 0, 99, 99}};
    QCOMPARE(rects(list), expected);

    list.AddRect({10, 10, 20, 20}); // inside one already there
    QCOMPARE(list.Count(), 3);
    list.AddRect({0, 0, 200, 200}); // covers all
    QCOMPARE(rects(list), (std::vector<GrabixRect>{{0, 0, 200, 200}}));
}

void EngineTest::addRectMergingJoinsCheapNeighbours_data()
{
    QTest::addColumn<GrabixRect>("first");
    QTest::addColumn<GrabixRect>("second");
    QTest::addColumn<int>("count");
    QTest::newRow("side by side joins") << GrabixRect{0, 0, 9, 9} << GrabixRect{10, 0, 19, 9} << 1;
    QTest::newRow("near rows join") << GrabixRect{0, 0, 99, 0} << GrabixRect{0, 2, 99, 2} << 1;
    QTest::newRow("far corners stay apart") << GrabixRect{0, 0, 9, 9} << GrabixRect{500, 500, 509, 509} << 2;
    QTest::newRow("inside is dropped") << GrabixRect{0, 0, 99, 99} << GrabixRect{10, 10, 20, 20} << 1;
}

void EngineTest::addRectMergingJoinsCheapNeighbours()
{
    QFETCH(GrabixRect, first);
    QFETCH(GrabixRect, second);
    QFETCH(int, count);
    DirtyRectList list;
    list.AddRectMerging(first);
    list.AddRectMerging(second);
    QCOMPARE(list.Count(), count);
    if (count == 1) {
        const GrabixRect joined{std::min(first.left, second.left), std::min(first.top, second.top),
                                std::max(first.right, second.right), std::max(first.bottom, second.bottom)};
        QCOMPARE(list.Rects().front(), joined);
    }
}

void EngineTest::dirtyScan_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QList<QPoint>>("changes"); // (word, row)
    QTest::addColumn<QList<GrabixRect>>("expected");
    QTest::newRow("equal frames") << 32 << 32 << QList<QPoint>{} << QList<GrabixRect>{};
    QTest::newRow("distance 10000 joins all")
        << 32 << 10000 << QList<QPoint>{{5, 1}, {60, 40}, {2, 90}} << QList<GrabixRect>{{2, 1, 60, 90}};
    QTest::newRow("32 joins a 32-row gap")
        << 32 << 32 << QList<QPoint>{{5, 1}, {5, 33}} << QList<GrabixRect>{{5, 1, 5, 33}};
    QTest::newRow("33-row gap starts anew")
        << 32 << 32 << QList<QPoint>{{5, 1}, {5, 34}} << QList<GrabixRect>{{5, 1, 5, 1}, {5, 34, 5, 34}};
    QTest::newRow("last word only") << 32 << 32 << QList<QPoint>{{63, 7}}
                                    << QList<GrabixRect>{{63, 7, 63, 7}};
    QTest::newRow("16-bit pairs") << 16 << 32 << QList<QPoint>{{3, 0}} << QList<GrabixRect>{{6, 0, 7, 0}};
    QTest::newRow("16-bit last pair")
        << 16 << 32 << QList<QPoint>{{31, 4}} << QList<GrabixRect>{{62, 4, 63, 4}};
}

void EngineTest::dirtyScan()
{
    QFETCH(int, bits);
    QFETCH(int, distance);
    QFETCH(QList<QPoint>, changes);
    QFETCH(QList<GrabixRect>, expected);
    FramePair frames(64, 100, bits);
    for (const QPoint &change : changes)
        frames.change(change.y(), change.x());
    const auto found = frames.scan(distance);
    QCOMPARE(QList<GrabixRect>(found.begin(), found.end()), expected);
}

void EngineTest::dirtyScanLeavesThePreviousFrameAsItWas()
{
    FramePair frames(16, 8);
    frames.change(3, 15);
    frames.change(4, 2);
    const auto before = frames.previous;
    frames.scan(32);
    QVERIFY(frames.previous == before);
}

void EngineTest::nv12Pairs_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::newRow("white") << QColor(255, 255, 255) << 255 << 128 << 128;
    QTest::newRow("blue") << QColor(0, 0, 255) << 29 << 253 << 107;
    QTest::newRow("black") << QColor(0, 0, 0) << 0 << 128 << 128;
}

void EngineTest::nv12Pairs()
{
    QFETCH(QColor, colour);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(colour);
    std::vector<std::uint8_t> nv12(6, 0xEE);
    GrabixRGBtoNV12(image.constBits(), nv12.data(), nv12.data() + 4, 2, 2, 2);
    QCOMPARE(std::vector<int>(nv12.begin(), nv12.end()), (std::vector<int>{y, y, y, y, u, v}));
}

void EngineTest::nv12OddSizesStayInsideTheirPlanes()
{
    // Exact-size buffers: any write past a plane trips the address checker.
    for (const QSize size : {QSize(3, 3), QSize(5, 2), QSize(1, 1), QSize(4, 5)}) {
        const int w = size.width(), h = size.height();
        std::vector<std::uint8_t> source(std::size_t(w * h * 4), 0xFF);
        std::vector<std::uint8_t> y(std::size_t(w * h)), uv(std::size_t(w * h / 2), 0x55);
        GrabixRGBtoNV12(source.data(), y.data(), uv.data(), w, h, w);
        QVERIFY(std::all_of(y.begin(), y.end(), [](std::uint8_t v) { return v == 255; }));
        // Rows of pairs hold U, V = 128; a lone last column is left alone.
        for (int row = 0; row < h / 2; ++row)
            for (int x = 0; x + 1 < w; ++x)
                QCOMPARE(int(uv[std::size_t(row * w + x)]), 128);
    }
}

void EngineTest::grabRectIsClippedToTheSource_data()
{
    QTest::addColumn<GrabixRect>("predicted");
    QTest::addColumn<GrabixRect>("read");
    QTest::newRow("inside") << GrabixRect{10, 10, 19, 19} << GrabixRect{10, 10, 19, 19};
    QTest::newRow("left of 0") << GrabixRect{-5, 2, 9, 9} << GrabixRect{0, 2, 9, 9};
    QTest::newRow("past right and bottom") << GrabixRect{90, 40, 120, 80} << GrabixRect{90, 40, 99, 49};
    QTest::newRow("far right start") << GrabixRect{95, 0, 99, 0} << GrabixRect{95, 0, 99, 0};
}

void EngineTest::grabRectIsClippedToTheSource()
{
    QFETCH(GrabixRect, predicted);
    QFETCH(GrabixRect, read);
    QCOMPARE(GrabixClipToSource(predicted, 100, 50), read);
}

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_Engine.moc"
