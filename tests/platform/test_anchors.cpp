// Where an anchored child goes when its parent is resized.
#include "Anchors.h"

#include <QTest>
#include <QWidget>

class TestAnchors : public QObject {
    Q_OBJECT

private slots:
    void places_data();
    void places();
    void followsAHiddenParentOnRelayout();
};

void TestAnchors::places_data()
{
    QTest::addColumn<int>("edges");
    QTest::addColumn<QSize>("parent");
    QTest::addColumn<QRect>("expected");
    // Designed: (10, 20) 100 x 30 in a 200 x 100 parent, so 90 px to the
    // right edge and 50 px to the bottom.
    const QSize wider(300, 150);
    QTest::newRow("top left keeps place and size") << int(Anchors::Left | Anchors::Top) << wider << QRect(10, 20, 100, 30);
    QTest::newRow("no edge is top left") << 0 << wider << QRect(10, 20, 100, 30);
    QTest::newRow("left and right stretch") << int(Anchors::Left | Anchors::Right | Anchors::Top) << wider
                                            << QRect(10, 20, 200, 30);
    QTest::newRow("right alone keeps the right margin") << int(Anchors::Right | Anchors::Top) << wider
                                                        << QRect(110, 20, 100, 30);
    QTest::newRow("top and bottom stretch") << int(Anchors::Left | Anchors::Top | Anchors::Bottom) << wider
                                            << QRect(10, 20, 100, 80);
    QTest::newRow("bottom alone keeps the bottom margin") << int(Anchors::Left | Anchors::Bottom) << wider
                                                          << QRect(10, 70, 100, 30);
    QTest::newRow("all four") << int(Anchors::All) << wider << QRect(10, 20, 200, 80);
    QTest::newRow("designed size gives the designed place") << int(Anchors::All) << QSize(200, 100)
                                                            << QRect(10, 20, 100, 30);
    // A parent smaller than the margins: a stretched child shrinks to nothing,
    // never to a negative size; one anchored right moves past the left edge.
    QTest::newRow("stretched past nothing") << int(Anchors::All) << QSize(50, 40) << QRect(10, 20, 0, 0);
    QTest::newRow("right anchored past the left edge") << int(Anchors::Right | Anchors::Bottom) << QSize(50, 40)
                                                       << QRect(-140, -40, 100, 30);
}

void TestAnchors::places()
{
    QFETCH(int, edges);
    QFETCH(QSize, parent);
    QFETCH(QRect, expected);
    QCOMPARE(Anchors::place(QRect(10, 20, 100, 30), QSize(200, 100), parent, edges), expected);
}

// A hidden parent gets its resize events only when shown: relayout places the
// anchored children, and theirs, at once.
void TestAnchors::followsAHiddenParentOnRelayout()
{
    QWidget parent;
    parent.resize(200, 100);
    auto *child = new QWidget(&parent);
    child->setGeometry(10, 20, 100, 30);
    auto *grandchild = new QWidget(child);
    grandchild->setGeometry(5, 5, 80, 10);
    Anchors::attach(child, Anchors::All);
    Anchors::attach(grandchild, Anchors::Right | Anchors::Top);

    parent.resize(300, 150);
    Anchors::relayout(&parent);
    QCOMPARE(child->geometry(), QRect(10, 20, 200, 80));
    QCOMPARE(grandchild->geometry(), QRect(105, 5, 80, 10));
}

QTEST_MAIN(TestAnchors)
#include "test_anchors.moc"
