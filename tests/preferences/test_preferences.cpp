// The preferences dialog through its handlers, with a recording bar, fake
// browsers and shell, and config.ini in a temporary configuration folder.
#include "FakeDesktop.h"
#include "FakePreferencesBar.h"
#include "TPreferences.h"
#include "UpdaterLaunch.h"
#include "WebAddresses.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The calls an Apply with the default settings makes on the bar, in order: the four setters, then
// placing the bar, sending it home and the glow. Tests compare the whole log against this list.
const QStringList ApplyOrder{"sensitivity 50", "height 62", "width 810", "toppos 1", "place 1", "home", "glow"};
}

// Every test opens dialogs on the one FakePreferencesBar and FakeDesktop. init points
// XDG_CONFIG_HOME at the temporary folder, so config.ini is read and written there.
class TestPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    FakeDesktop m_fakes;
    FakePreferencesBar m_bar;
    // Points into m_fakes, so it lives as long as the test object; messages collects each error
    // text the dialog reports.
    RecordingReporter *m_reporter = &m_fakes.reporter;
    // Owns every dialog a test opens. cleanup destroys them, so hidden or still-open dialogs don't
    // reach the next test.
    std::vector<std::unique_ptr<TPreferences>> m_dialogs;

    QString configPath() const { return m_config.filePath(QStringLiteral("zorvel/config.ini")); }

    // Shows a new dialog, then clears the bar's log, so the log holds only what happens after
    // opening.
    TPreferences *openDialog()
    {
        m_dialogs.push_back(std::make_unique<TPreferences>(m_bar, m_fakes.desktop()));
        TPreferences *dialog = m_dialogs.back().get();
        dialog->show();
        m_bar.log.clear();
        return dialog;
    }

    // Finds a child by type and object name. A missing one ends the run through qFatal instead of
    // failing later on a null pointer.
    template <typename T>
    static T *control(TPreferences *dialog, const char *name)
    {
        T *found = dialog->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    static QLineEdit *edit(TPreferences *d, const char *name) { return control<QLineEdit>(d, name); }
    static QSlider *slider(TPreferences *d, const char *name) { return control<QSlider>(d, name); }
    static void click(TPreferences *d, const char *name) { control<QPushButton>(d, name)->click(); }

    // Reads config.ini as Latin-1 and drops carriage returns, so CRLF line ends compare equal. It
    // also drops the empty piece after a final newline. A file that can't be opened gives an empty
    // list.
    QStringList configLines() const
    {
        QFile file(configPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromLatin1(file.readAll());
        text.remove(QLatin1Char('\r'));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Makes the subfolder first, since config.ini lives one folder below the temporary
    // configuration folder.
    void writeConfig(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(configPath()).path());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    // Runs before each test, so every test starts with no config.ini, a bar at default settings
    // and empty fakes.
    void init()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // Gives the owner read and write again before removing, since
        // failedWriteKeepsTheFileAndStopsApply leaves the file read-only.
        QFile(configPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(configPath());
        // Resetting the bar clears configPath too, so it is set again on the next line.
        m_bar = FakePreferencesBar{};
        m_bar.configPath = configPath();
        m_fakes.browsers.clear();
        m_fakes.shell.programs.clear();
        m_fakes.shell.urls.clear();
        m_reporter->messages.clear();
    }

    void cleanup()
    {
        m_dialogs.clear();
    }

    void windowAndControlsAsDesigned()
    {
        TPreferences *d = openDialog();
        QCOMPARE(d->objectName(), QStringLiteral("Preferences"));
        QCOMPARE(d->windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(d->size(), QSize(356, 375));
        // Equal minimum and maximum sizes keep the dialog from being resized.
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->pos(), QPoint(669, 260));
        const Qt::WindowFlags flags = d->windowFlags();
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(flags & Qt::WindowCloseButtonHint);

        struct Placed {
            const char *name, *parent;
            QRect rect;
        };
        // Each control by object name, with the name of its parent widget and its geometry within
        // that parent.
        const Placed layout[] = {
            {"Tabs", "Preferences", {6, 8, 343, 313}},       {"Defaults", "Preferences", {8, 328, 75, 25}},
            {"Button2", "Preferences", {112, 328, 75, 25}},  {"Button3", "Preferences", {192, 328, 75, 25}},
            {"Button4", "Preferences", {272, 328, 75, 25}},  {"SensBox", "Application", {8, 8, 321, 97}},
            {"TrackBar1", "SensBox", {8, 16, 297, 22}},       {"Label3", "SensBox", {13, 62, 284, 26}},
            {"UpdatesBox", "Application", {8, 112, 321, 81}}, {"Label4", "UpdatesBox", {14, 17, 194, 52}},
            {"Button1", "UpdatesBox", {232, 32, 75, 25}},     {"DimBox", "Application", {8, 200, 233, 79}},
            {"Edit1", "DimBox", {50, 21, 41, 21}},            {"TrackBar2", "DimBox", {110, 24, 115, 17}},
            {"Edit2", "DimBox", {50, 45, 41, 21}},            {"TrackBar3", "DimBox", {110, 48, 115, 17}},
            {"RadioGroup1", "Application", {248, 200, 81, 79}}, {"WebBrowser1", "BudgetTypes", {0, 0, 335, 285}},
            {"WebBrowser2", "User", {0, 0, 335, 285}},        {"Image1", "About", {8, 8, 128, 128}},
            {"Label13", "About", {8, 144, 321, 129}},
        };
        for (const Placed &p : layout) {
            QWidget *w = control<QWidget>(d, p.name);
            QCOMPARE(w->parentWidget()->objectName(), QLatin1String(p.parent));
            QCOMPARE(w->geometry(), p.rect);
        }
        struct Text {
            const char *name, *parent;
            QPoint at;
            const char *text;
        };
        const Text labels[] = {
            {"Label1", "SensBox", {13, 41}, "More Sensitive"},
            {"Label2", "SensBox", {229, 41}, "Less Sensitive"},
            {"Label3", "SensBox", {13, 62},
             "This option controls how long you have to 'stroke' the top of the screen to active the Zorvel window."},
            {"Label4", "UpdatesBox", {14, 17},
             "By default Zorvel checks the internet for program updates once a day.  If you want to manually check "
             "for a recent update, click the Check Now button."},
            {"Label5", "DimBox", {13, 24}, "Height:"},
            {"Label7", "DimBox", {93, 24}, "px"},
            {"Label6", "DimBox", {16, 48}, "Width:"},
            {"Label8", "DimBox", {93, 48}, "px"},
            {"Label9", "About", {144, 8}, "Zorvel"},
            {"Label10", "About", {144, 40}, "The tiny Web-Powered budget system."},
            {"Label12", "About", {144, 64}, nullptr},
            {"Label11", "About", {144, 80}, nullptr},
        };
        for (const Text &t : labels) {
            auto *label = control<QLabel>(d, t.name);
            QCOMPARE(label->parentWidget()->objectName(), QLatin1String(t.parent));
            QCOMPARE(label->pos(), t.at);
            if (t.text)
                QCOMPARE(label->text(), QLatin1String(t.text));
            // A label must be at least as wide as its text needs unless it wraps, so no text is
            // cut off.
            QVERIFY2(label->width() >= label->sizeHint().width() || label->wordWrap(), t.name);
        }
        // The maker's address label is drawn like a link: pointing-hand cursor and underlined
        // text.
        QCOMPARE(control<QLabel>(d, "Label11")->text(), QStringLiteral(ZORVEL_MAKER_URL));
        QCOMPARE(control<QLabel>(d, "Label11")->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(control<QLabel>(d, "Label11")->font().underline());
        QCOMPARE(control<QLabel>(d, "Label9")->font().pixelSize(), 27);
        QVERIFY(control<QLabel>(d, "Label9")->font().bold());

        QCOMPARE(control<QGroupBox>(d, "SensBox")->title(), QStringLiteral("Activation Sensitivity"));
        QCOMPARE(control<QGroupBox>(d, "UpdatesBox")->title(), QStringLiteral("Updates"));
        QCOMPARE(control<QGroupBox>(d, "DimBox")->title(), QStringLiteral(" Dimentions"));
        QCOMPARE(control<QGroupBox>(d, "RadioGroup1")->title(), QStringLiteral("Position"));
        const char *buttons[][2] = {{"Defaults", "Defaults"}, {"Button2", "OK"}, {"Button3", "Cancel"},
                                    {"Button4", "Apply"},     {"Button1", "Check Now"}};
        for (auto &b : buttons) {
            auto *button = control<QPushButton>(d, b[0]);
            QCOMPARE(button->text(), QLatin1String(b[1]));
            // None of the buttons may act as the dialog's default button.
            QVERIFY2(!button->isDefault() && !button->autoDefault(), b[0]);
        }
        const QList<QRadioButton *> choices = control<QGroupBox>(d, "RadioGroup1")->findChildren<QRadioButton *>();
        QCOMPARE(choices.size(), 3);
        QCOMPARE(choices[0]->text(), QStringLiteral("Left"));
        QCOMPARE(choices[1]->text(), QStringLiteral("Center"));
        QCOMPARE(choices[2]->text(), QStringLiteral("Right"));
        // The three choices are stacked top to bottom in the order Left, Center, Right, which
        // RadioGroup1ItemIndex 0, 1 and 2 follow.
        QVERIFY(choices[0]->y() < choices[1]->y() && choices[1]->y() < choices[2]->y());

        QTabWidget *tabs = d->Tabs();
        QCOMPARE(tabs->objectName(), QStringLiteral("Tabs"));
        QCOMPARE(tabs->count(), 4);
        const char *pages[][2] = {{"Application", "Application"}, {"BudgetTypes", "Budget Types"},
                                  {"User", "User"}, {"About", "About"}};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), QLatin1String(pages[i][0]));
            QCOMPARE(tabs->tabText(i), QLatin1String(pages[i][1]));
        }
        QCOMPARE(tabs->currentIndex(), 0);

        const QPixmap emblem = control<QLabel>(d, "Image1")->pixmap();
        QCOMPARE(emblem.size(), QSize(128, 128));
        // Blue and green cylinders: both colours are there in quantity.
        const QImage picture = emblem.toImage();
        // A pixel counts as blue when its blue exceeds red by more than 60 and green by more than
        // 40, and likewise for green. More than 500 of each must appear among the 128 x 128 =
        // 16384 pixels.
        int blue = 0, green = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                blue += c.blue() > c.red() + 60 && c.blue() > c.green() + 40;
                green += c.green() > c.red() + 60 && c.green() > c.blue() + 40;
            }
        QVERIFY2(blue > 500 && green > 500, qPrintable(QStringLiteral("%1 blue, %2 green").arg(blue).arg(green)));
    }

    void slidersAndFocusOrder()
    {
        TPreferences *d = openDialog();
        struct Range {
            const char *name;
            int maximum, interval, thumb;
        };
        // Maximum, tick interval and thumb thickness for the sensitivity, height and width
        // sliders; all start at 0, step by 1 and page by 2.
        for (const Range &r : {Range{"TrackBar1", 100, 5, 15}, Range{"TrackBar2", 300, 10, 10},
                               Range{"TrackBar3", 1280, 64, 10}}) {
            QSlider *s = slider(d, r.name);
            QCOMPARE(s->orientation(), Qt::Horizontal);
            QCOMPARE(s->minimum(), 0);
            QCOMPARE(s->maximum(), r.maximum);
            QCOMPARE(s->tickPosition(), QSlider::TicksBelow);
            QCOMPARE(s->tickInterval(), r.interval);
            QCOMPARE(s->singleStep(), 1);
            QCOMPARE(s->pageStep(), 2);
            QCOMPARE(s->style()->pixelMetric(QStyle::PM_SliderThickness, nullptr, s), r.thumb);
        }
        // The arrow keys move by 1, the page keys by 2.
        QSlider *height = slider(d, "TrackBar2");
        // TrackBar2 starts at the bar's height of 62, so Right gives 63 and PageUp then gives 65;
        // Edit1 follows the slider.
        QTest::keyClick(height, Qt::Key_Right);
        QCOMPARE(height->value(), 63);
        QTest::keyClick(height, Qt::Key_PageUp);
        QCOMPARE(height->value(), 65);
        QCOMPARE(edit(d, "Edit1")->text(), QStringLiteral("65"));

        // The window's own controls take the focus in this order.
        const QStringList order{"Tabs", "Button2", "Button3", "Button4", "Defaults"};
        QStringList seen;
        QWidget *w = d->Tabs();
        // Walks the focus chain from Tabs for at most 100 steps, noting each listed control the
        // first time it appears. The cap ends the loop even if the chain cycles without reaching
        // them all.
        for (int i = 0; i < 100 && seen.size() < order.size(); ++i, w = w->nextInFocusChain())
            if (order.contains(w->objectName()) && !seen.contains(w->objectName()))
                seen << w->objectName();
        QCOMPARE(seen, order);
    }

    void browsersShowTheTwoPages()
    {
        TPreferences *d = openDialog();
        // Each dialog creates two fake browsers when it opens: the first shows the type management
        // page, the second the user page.
        QCOMPARE(m_fakes.browsers.size(), size_t(2));
        QCOMPARE(&d->WebBrowser1(), static_cast<Browser *>(m_fakes.browsers[0]));
        QCOMPARE(m_fakes.browsers[0]->navigations, QStringList{pageUrl(Page::ManageTypes)});
        QCOMPARE(m_fakes.browsers[1]->navigations, QStringList{pageUrl(Page::ModUser)});
        for (FakeBrowser *browser : m_fakes.browsers) {
            QVERIFY(!browser->onBeforeNavigate && !browser->onDocumentComplete);
            QCOMPARE(browser->widget()->parentWidget()->size(), QSize(335, 285));
        }
        QCOMPARE(m_fakes.browsers[0]->widget()->parentWidget()->objectName(), QStringLiteral("WebBrowser1"));
        QCOMPARE(m_fakes.browsers[1]->widget()->parentWidget()->objectName(), QStringLiteral("WebBrowser2"));
    }

    // The rows expect values outside a slider's range to be clamped in both slider and edit box:
    // height 0 to 300, width 0 to 1280, sensitivity 0 to 100. The position choice is clamped to 2
    // above and shown as -1 (none) below.
    void fillsFromTheSettingsInForce_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<int>("topPos");
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QList<int>>("sliders");
        QTest::addColumn<int>("choice");
        QTest::newRow("defaults") << 62 << 810 << 50 << 1 << "62" << "810" << QList<int>{50, 62, 810} << 1;
        QTest::newRow("within ranges") << 300 << 64 << 0 << 0 << "300" << "64" << QList<int>{0, 300, 64} << 0;
        QTest::newRow("above ranges") << 500 << 2000 << 500 << 5 << "300" << "1280" << QList<int>{100, 300, 1280}
                                      << 2;
        QTest::newRow("below ranges") << -5 << -7 << -20 << -3 << "0" << "0" << QList<int>{0, 0, 0} << -1;
        QTest::newRow("no choice") << 61 << 811 << 100 << -1 << "61" << "811" << QList<int>{100, 61, 811} << -1;
    }

    void fillsFromTheSettingsInForce()
    {
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(int, sensitivity);
        QFETCH(int, topPos);
        m_bar.height = height;
        m_bar.width = width;
        m_bar.sensitivity = sensitivity;
        m_bar.topPos = topPos;
        TPreferences *d = openDialog();
        QTEST(edit(d, "Edit1")->text(), "edit1");
        QTEST(edit(d, "Edit2")->text(), "edit2");
        QTEST((QList<int>{slider(d, "TrackBar1")->value(), slider(d, "TrackBar2")->value(),
                          slider(d, "TrackBar3")->value()}),
              "sliders");
        QTEST(d->RadioGroup1ItemIndex(), "choice");
        // Filling the dialog changes nothing in the bar.
        QVERIFY(m_bar.log.isEmpty());
        QCOMPARE(m_bar.height, height);
    }

    // The rows expect the height text to be read as an integer that may start with blanks and may
    // be hexadecimal (0x12C = 256 + 32 + 12 = 300), but may not end with a blank. Button4 is Apply
    // and Button2 is OK.
    void appliesTheHeightText_data()
    {
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("log");
        const QStringList done{"sensitivity 40", "height 300", "width 810", "toppos 1", "place 1", "home", "glow"};
        QTest::newRow("300") << "300" << "810" << "Button4" << "" << done;
        QTest::newRow("blank before") << " 300" << "810" << "Button4" << "" << done;
        QTest::newRow("hexadecimal") << "0x12C" << "810" << "Button4" << "" << done;
        QTest::newRow("OK") << "300" << "810" << "Button2" << "" << done;
        // A bad height stops the apply after the sensitivity was already set, so the log keeps
        // only that line and nothing is saved.
        QTest::newRow("blank after") << "300 " << "810" << "Button4" << "'300 ' is not a valid integer value"
                                     << QStringList{"sensitivity 40"};
        QTest::newRow("blank after, OK") << "300 " << "810" << "Button2" << "'300 ' is not a valid integer value"
                                         << QStringList{"sensitivity 40"};
        // An empty width fails after the height has been set, so the log ends at height 300.
        QTest::newRow("empty width") << "300" << "" << "Button4" << "'' is not a valid integer value"
                                     << QStringList{"sensitivity 40", "height 300"};
        QTest::newRow("empty width, OK") << "300" << "" << "Button2" << "'' is not a valid integer value"
                                         << QStringList{"sensitivity 40", "height 300"};
    }

    void appliesTheHeightText()
    {
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        QFETCH(QString, button);
        QFETCH(QString, error);
        TPreferences *d = openDialog();
        slider(d, "TrackBar1")->setValue(40);
        edit(d, "Edit1")->setText(edit1);
        edit(d, "Edit2")->setText(edit2);
        click(d, qPrintable(button));
        QTEST(m_bar.log, "log");
        if (error.isEmpty()) {
            QVERIFY(m_reporter->messages.isEmpty());
            QCOMPARE(m_bar.height, 300);
            QVERIFY2(m_bar.savedBeforeHome, "the settings are saved before the bar goes home");
            QVERIFY(configLines().contains(QStringLiteral("Height=300")));
            // OK hides the dialog after a good apply, while Apply leaves it open.
            QCOMPARE(d->isVisible(), button == QLatin1String("Button4"));
        } else {
            QCOMPARE(m_reporter->messages, QStringList{error});
            QVERIFY(!QFile::exists(configPath()));
            QVERIFY2(d->isVisible(), "the dialog stays open after a failed Apply");
        }
        // The dialog's controls keep what the user left in them.
        QCOMPARE(edit(d, "Edit1")->text(), edit1);
        QCOMPARE(edit(d, "Edit2")->text(), edit2);
    }

    void firstApplyWritesFiveLines()
    {
        QVERIFY(!QFile::exists(configPath()));
        TPreferences *d = openDialog();
        click(d, "Button4");
        QCOMPARE(m_bar.log, ApplyOrder);
        // With no config.ini, Apply writes a [Config] section with its four keys in this order.
        QCOMPARE(configLines(), (QStringList{"[Config]", "Width=810", "Height=62", "Sensitivity=50", "TopPos=1"}));
    }

    void aNewDialogShowsTheValuesInForce()
    {
        TPreferences *first = openDialog();
        edit(first, "Edit1")->setText(QStringLiteral("500"));
        click(first, "Button4");
        QCOMPARE(m_bar.height, 500);
        QVERIFY(configLines().contains(QStringLiteral("Height=500")));
        TPreferences *second = openDialog();
        // The second dialog clamps the bar's 500 to the height slider's maximum of 300 and shows
        // that, so applying it brings the bar down to 300.
        QCOMPARE(edit(second, "Edit1")->text(), QStringLiteral("300"));
        click(second, "Button4");
        QCOMPARE(m_bar.height, 300);
        QVERIFY(configLines().contains(QStringLiteral("Height=300")));
        // The first dialog still shows what was typed into it.
        QCOMPARE(edit(first, "Edit1")->text(), QStringLiteral("500"));
    }

    void sizeSlidersFeedTheEditBoxesOnly()
    {
        TPreferences *d = openDialog();
        QSlider *width = slider(d, "TrackBar3");
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            // Each single step moves the width slider by 1 from 810, and Edit2 follows it.
            width->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            shown << edit(d, "Edit2")->text();
        }
        QCOMPARE(shown, (QStringList{"811", "812", "813"}));
        QLineEdit *widthText = edit(d, "Edit2");
        widthText->selectAll();
        QTest::keyClicks(widthText, QStringLiteral("900"));
        // Typing into Edit2 leaves the slider at 813; Apply then takes the width from the text,
        // 900.
        QCOMPARE(width->value(), 813);
        click(d, "Button4");
        QCOMPARE(m_bar.width, 900);
        QCOMPARE(width->value(), 813);
        QVERIFY(configLines().contains(QStringLiteral("Width=900")));
    }

    void positionOutsideTheChoices_data()
    {
        QTest::addColumn<int>("topPos");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("5 marks Right") << 5 << 2 << "TopPos=2";
        QTest::newRow("-3 marks none") << -3 << -1 << "TopPos=-1";
    }

    void positionOutsideTheChoices()
    {
        QFETCH(int, topPos);
        QFETCH(int, marked);
        m_bar.topPos = topPos;
        TPreferences *d = openDialog();
        QCOMPARE(d->RadioGroup1ItemIndex(), marked);
        click(d, "Button4");
        QCOMPARE(m_bar.topPos, marked);
        QVERIFY(m_bar.log.contains(QStringLiteral("place %1").arg(marked)));
        // value(4) is the fifth line, TopPos, after [Config] and three keys; value gives an empty
        // string if the file is shorter.
        QTEST(configLines().value(4), "stored");
    }

    void sensitivityAboveTheRange()
    {
        m_bar.sensitivity = 500;
        TPreferences *d = openDialog();
        // The bar's 500 shows as the slider's maximum of 100. Cancel then leaves the bar and the
        // file untouched, and a later Apply saves the clamped 100.
        QCOMPARE(slider(d, "TrackBar1")->value(), 100);
        click(d, "Button3");
        QVERIFY(d->isHidden());
        QCOMPARE(m_bar.sensitivity, 500);
        QVERIFY(m_bar.log.isEmpty());
        QVERIFY(!QFile::exists(configPath()));
        click(openDialog(), "Button4");
        QCOMPARE(m_bar.sensitivity, 100);
        QVERIFY(configLines().contains(QStringLiteral("Sensitivity=100")));
    }

    void defaultsFromAWideBarAtTheLeft()
    {
        m_bar.width = 1000;
        m_bar.height = 80;
        m_bar.sensitivity = 20;
        m_bar.topPos = 0;
        TPreferences *d = openDialog();
        // Defaults applies the default settings at once, in the same order as Apply, refills the
        // controls and leaves the dialog open.
        click(d, "Defaults");
        QCOMPARE(m_bar.log, ApplyOrder);
        QCOMPARE(configLines(), (QStringList{"[Config]", "Width=810", "Height=62", "Sensitivity=50", "TopPos=1"}));
        QVERIFY(d->isVisible());
        QCOMPARE(edit(d, "Edit1")->text(), QStringLiteral("62"));
        QCOMPARE(edit(d, "Edit2")->text(), QStringLiteral("810"));
        QCOMPARE(slider(d, "TrackBar3")->value(), 810);
        QCOMPARE(d->RadioGroup1ItemIndex(), 1);
    }

    void twoDialogsKeepTheirOwnControls()
    {
        TPreferences *first = openDialog();
        TPreferences *second = openDialog();
        QVERIFY(first != second);
        slider(first, "TrackBar3")->setValue(1000);
        edit(first, "Edit1")->setText(QStringLiteral("99"));
        first->SetRadioGroup1ItemIndex(0);
        QCOMPARE(edit(second, "Edit2")->text(), QStringLiteral("810"));
        QCOMPARE(edit(second, "Edit1")->text(), QStringLiteral("62"));
        QCOMPARE(second->RadioGroup1ItemIndex(), 1);
        // Each of the two dialogs made its own two browsers, so there are four in all.
        QCOMPARE(m_fakes.browsers.size(), size_t(4));
    }

    void cancelAndTheCloseBoxOnlyHide()
    {
        TPreferences *d = openDialog();
        slider(d, "TrackBar1")->setValue(5);
        slider(d, "TrackBar2")->setValue(200);
        slider(d, "TrackBar3")->setValue(100);
        QVERIFY(!static_cast<FakeBrowser &>(d->WebBrowser1()).released);
        click(d, "Button3");
        QVERIFY(d->isHidden());
        // Never shown again: its pages go.
        QVERIFY(static_cast<FakeBrowser &>(d->WebBrowser1()).released);
        QVERIFY(static_cast<FakeBrowser &>(d->WebBrowser2()).released);
        // And once they have gone, the native window that showed them.
        QVERIFY(d->windowHandle());
        // The native window goes only once pending events have run, so the handle is checked
        // before and after.
        QCoreApplication::processEvents();
        QVERIFY(!d->windowHandle());
        QVERIFY(m_bar.log.isEmpty());
        QVERIFY(!QFile::exists(configPath()));
        TPreferences *next = openDialog();
        QCOMPARE(edit(next, "Edit1")->text(), QStringLiteral("62"));
        QCOMPARE(slider(next, "TrackBar1")->value(), 50);
        // QPointer turns null if the dialog is deleted. Closing must hide the dialog and drop its
        // native window without deleting it.
        QPointer<TPreferences> alive(next);
        QVERIFY(next->close());
        QCoreApplication::processEvents();
        QVERIFY(alive && next->isHidden() && !next->windowHandle());
    }

    void failedWriteKeepsTheFileAndStopsApply()
    {
        const QByteArray before = "[Config]\nWidth=700\nHeight=40\n[Other]\nKey=1\n";
        writeConfig(before);
        // Read-only for everyone, so the save fails. The extra [Other] section must also survive
        // untouched.
        QVERIFY(QFile(configPath()).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        TPreferences *d = openDialog();
        edit(d, "Edit1")->setText(QStringLiteral("90"));
        click(d, "Button2");
        QCOMPARE(m_reporter->messages, QStringList{QStringLiteral("Unable to write to ") + configPath()});
        // In memory and on screen the new values are in force; nothing after the save ran.
        QCOMPARE(m_bar.log, (QStringList{"sensitivity 50", "height 90", "width 810", "toppos 1", "place 1"}));
        QVERIFY(d->isVisible());
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void checkNowAndTheMakersPage()
    {
        TPreferences *d = openDialog();
        // Button1 (Check Now) must start the updater once, owned by the dialog, with /checknow,
        // and must leave the bar alone.
        click(d, "Button1");
        QCOMPARE(m_fakes.shell.programs.size(), size_t(1));
        QCOMPARE(m_fakes.shell.programs[0].owner, static_cast<QWidget *>(d));
        QCOMPARE(m_fakes.shell.programs[0].file, checkNowUpdaterPath());
        QCOMPARE(m_fakes.shell.programs[0].parameter, QStringLiteral("/checknow"));
        QVERIFY(m_bar.log.isEmpty());

        // Switches to the About tab, index 3, which holds Label11, before clicking that label to
        // open the maker's address through the shell.
        d->Tabs()->setCurrentIndex(3);
        QTest::mouseClick(control<QLabel>(d, "Label11"), Qt::LeftButton);
        QCOMPARE(m_fakes.shell.urls, QStringList{QStringLiteral(ZORVEL_MAKER_URL)});
        QVERIFY(m_bar.log.isEmpty() && m_reporter->messages.isEmpty());
    }
};

QTEST_MAIN(TestPreferences)
#include "test_preferences.moc"
