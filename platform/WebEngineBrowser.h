#pragma once
#include "Browser.h"

#include <QObject>
#include <QPointer>

class ErrorReporter;
class QWebEngineProfile;
class QWebEngineView;
class BrowserPage;

// The browser over QtWebEngine. All browsers share one persistent profile so
// that a login made in one window holds in the others and survives a restart.
class WebEngineBrowser : public QObject, public Browser {
    Q_OBJECT
public:
    // A failing handler of this browser goes to reporter.
    explicit WebEngineBrowser(ErrorReporter &reporter, QWidget *parent = nullptr);
    ~WebEngineBrowser() override;

    QWidget *widget() override;
    void navigate(const QString &address) override;
    std::optional<PageSnapshot> document() const override;
    void repaint() override;
    void release(std::function<void()> gone = {}) override;
    void whenLaidOutAtWidgetSize(std::function<void()> then) override;

    // The profile every browser of the program uses; its storage lives in
    // ${XDG_DATA_HOME:-$HOME/.local/share}/zorvel/.
    static QWebEngineProfile *sharedProfile();

private:
    friend class BrowserPage;
    bool beforeNavigate(const QString &address);
    void takeSnapshotThenComplete();
    // Asks the page for its viewport until it has the widget's size; asked so far.
    void askLayoutSize(std::function<void()> then, int asked);

    // Both go when the browser is released.
    QPointer<QWebEngineView> m_view;
    QPointer<BrowserPage> m_page;
    ErrorReporter &m_reporter;
    std::optional<PageSnapshot> m_document;
};
