// The bar's Configure and Add Budget Types buttons, and the dialog's Apply on
// the real bar, with fake browsers, screen and shell.
#include "ApplicationWindows.h"
#include "FakeDesktop.h"
#include "TForm1.h"
#include "TPreferences.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

class TestPreferencesFromBar : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    FakeDesktop m_fakes;

    std::unique_ptr<TForm1> makeBar()
    {
        auto bar = std::make_unique<TForm1>(m_fakes.desktop(), MouseHookCalls{[] {}, [] {}});
        // Points the global Form1 at the new bar, so code that reaches the bar through that global
        // finds this one; the returned pointer owns the bar.
        Form1 = bar.get();
        return bar;
    }

    // Lists every top-level TPreferences, hidden ones included, since
    // QApplication::topLevelWidgets also returns hidden windows; the tests use it to count dialogs
    // and to tell new ones from old.
    static QList<TPreferences *> dialogs()
    {
        QList<TPreferences *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TPreferences *>(w))
                found << d;
        return found;
    }

    // Finds the bar's tool button by object name and clicks it, which emits clicked as a user's
    // click would.
    static void press(TForm1 &bar, const char *button)
    {
        bar.findChild<QToolButton *>(QLatin1String(button))->click();
    }

private slots:
    void init()
    {
        // Points XDG_CONFIG_HOME at the temporary folder and deletes any config.ini an earlier
        // test left there, so every test starts with no saved settings.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QFile::remove(m_config.filePath(QStringLiteral("zorvel/config.ini")));
        // The expected positions below are worked out for a fake screen 1280 wide.
        m_fakes.screen.width = 1280;
    }

    // Destroys the program's windows, dialogs included, so none of them shows up in the next
    // test's dialogs().
    void cleanup() { ApplicationWindows::destroyAll(); }

    void eachClickOpensAFreshDialog()
    {
        auto bar = makeBar();
        press(*bar, "SpeedButton3");
        press(*bar, "SpeedButton3");
        // Two presses must give two dialogs, each visible at the same place and on the first tab,
        // not one dialog shown twice.
        const QList<TPreferences *> opened = dialogs();
        QCOMPARE(opened.size(), 2);
        for (TPreferences *d : opened) {
            QVERIFY(d->isVisible());
            QCOMPARE(d->pos(), QPoint(669, 260));
            QCOMPARE(d->Tabs()->currentIndex(), 0);
        }
        // Closed, a dialog stays in memory until the program's windows go.
        QPointer<TPreferences> closed(opened[0]);
        closed->close();
        // QPointer turns null once its dialog is deleted, so being non-null and hidden here shows
        // that close only hid it.
        QVERIFY(closed && closed->isHidden());
        ApplicationWindows::destroyAll();
        QVERIFY(!closed);
        QVERIFY(dialogs().isEmpty());
    }

    void addBudgetTypesOpensOnTheBudgetTypesPage()
    {
        auto bar = makeBar();
        press(*bar, "SpeedButton3");
        TPreferences *other = dialogs().value(0);
        // Moving the first dialog to page 3 shows that SpeedButton4 opens a second dialog instead
        // of changing the open one.
        other->Tabs()->setCurrentIndex(3);
        press(*bar, "SpeedButton4");
        QList<TPreferences *> opened = dialogs();
        QCOMPARE(opened.size(), 2);
        // Dropping the older dialog leaves only the one SpeedButton4 opened.
        opened.removeOne(other);
        QCOMPARE(opened[0]->Tabs()->currentWidget()->objectName(), QStringLiteral("BudgetTypes"));
        QCOMPARE(other->Tabs()->currentIndex(), 3);
    }

    void defaultsPlaceTheBarCentred()
    {
        auto bar = makeBar();
        // Width 1000, left 0 and TopPos 0 all differ from what Defaults sets, so each check below
        // sees a change.
        bar->SetWidth(1000);
        bar->SetLeft(0);
        ::TopPos = 0;
        press(*bar, "SpeedButton3");
        TPreferences *d = dialogs().value(0);
        d->findChild<QPushButton *>(QStringLiteral("Defaults"))->click();
        // On the 1280-wide screen, centring the default 810 by 62 bar gives a left edge of 640 -
        // 405 = 235, at the top.
        QCOMPARE(bar->geometry(), QRect(1280 / 2 - 810 / 2, 0, 810, 62));
        QCOMPARE(::Sensitivity, 50);
        QCOMPARE(::TopPos, 1);
        // Defaults leaves the dialog open.
        QVERIFY(d->isVisible());
    }

    void applyPlacesTheBarByTheChoice()
    {
        auto bar = makeBar();
        ::TopPos = 5;
        press(*bar, "SpeedButton3");
        TPreferences *d = dialogs().value(0);
        d->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("1000"));
        d->findChild<QPushButton *>(QStringLiteral("Button4"))->click();
        // With 1000 typed into Edit2 on the 1280-wide screen, Apply puts the left edge at 280 and
        // changes TopPos from 5 to 2.
        QCOMPARE(bar->Left(), 280);
        QCOMPARE(::TopPos, 2);
        // With no choice marked the bar's left edge stays where it is.
        ::TopPos = -3;
        bar->SetLeft(17);
        press(*bar, "SpeedButton3");
        QList<TPreferences *> opened = dialogs();
        opened.removeOne(d);
        d = opened.value(0);
        // A TopPos of -3 leaves the dialog's radio group with no item marked.
        QCOMPARE(d->RadioGroup1ItemIndex(), -1);
        d->findChild<QPushButton *>(QStringLiteral("Button4"))->click();
        QCOMPARE(bar->Left(), 17);
        // Apply then stores -1 for TopPos, and Left stays at 17.
        QCOMPARE(::TopPos, -1);
    }
};

QTEST_MAIN(TestPreferencesFromBar)
#include "test_preferences_from_bar.moc"
