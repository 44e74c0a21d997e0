#include "WebEngineBrowser.h"

#include "ErrorReporter.h"
#include "UserDirectories.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdlib>

namespace {

// How deep the program is inside before-navigate callbacks of any browser.
int navigationRequestDepth = 0;

// A document's load is reported as a console message carrying this run's
// token, which no page can guess.
const QString &documentLoadToken()
{
    static const QString token = QStringLiteral("zorvel-document-loaded-%1")
                                     .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return token;
}

// Reads the top-level document the way the page-text rule needs it: walk up
// from the body to the top element and take its rendered text.
const char *const snapshotScript = R"((function () {
  var d = window.document;
  var html = (typeof HTMLDocument !== 'undefined') && (d instanceof HTMLDocument);
  if (!html || !d.body) return { isHtml: html, hasBody: false, text: '' };
  var e = d.body;
  while (e.parentElement) e = e.parentElement;
  return { isHtml: true, hasBody: true, text: e.innerText };
})())";
}

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QWebEngineProfile *profile, WebEngineBrowser *owner)
        : QWebEnginePage(profile, owner), m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return m_owner->beforeNavigate(url.toString(QUrl::FullyEncoded));
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (message == documentLoadToken())
            m_owner->takeSnapshotThenComplete();
    }

private:
    WebEngineBrowser *m_owner;
};

QWebEngineProfile *WebEngineBrowser::sharedProfile()
{
    static QWebEngineProfile *profile = [] {
        auto *p = new QWebEngineProfile(QStringLiteral("zorvel"), QCoreApplication::instance());
        const QString root = userDataDirectory() + QStringLiteral("/zorvel/browser");
        p->setPersistentStoragePath(root + QStringLiteral("/storage"));
        p->setCachePath(root + QStringLiteral("/cache"));
        // Session cookies are kept too: the web application's login is one.
        p->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);

        QWebEngineScript documentLoaded;
        documentLoaded.setName(QStringLiteral("zorvel-document-loaded"));
        documentLoaded.setWorldId(QWebEngineScript::ApplicationWorld);
        documentLoaded.setInjectionPoint(QWebEngineScript::DocumentReady);
        documentLoaded.setRunsOnSubFrames(true);
        // Every document that finishes loading, the page's and each frame's, says
        // so once its load event has run (at once when it already has). This is
        // the one completion signal: the engine's own load signals merge a
        // navigation started while another still loads into one, and then
        // report neither the right document nor its end. The browser's own
        // error pages (server unreachable) run the script as well; a refused
        // navigation loads no document and so completes nothing.
        documentLoaded.setSourceCode(QStringLiteral(
            "(function () { function loaded() { console.info('%1'); }"
            " if (document.readyState === 'complete') loaded();"
            " else window.addEventListener('load', loaded); })();").arg(documentLoadToken()));
        p->scripts()->insert(documentLoaded);
        return p;
    }();
    return profile;
}

WebEngineBrowser::WebEngineBrowser(ErrorReporter &reporter, QWidget *parent)
    : QObject(parent), m_view(new QWebEngineView(parent)), m_page(new BrowserPage(sharedProfile(), this)),
      m_reporter(reporter)
{
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
}

WebEngineBrowser::~WebEngineBrowser() = default;

QWidget *WebEngineBrowser::widget()
{
    return m_view;
}

void WebEngineBrowser::navigate(const QString &address)
{
    if (!m_page)
        return;
    // Starting a load while the engine waits for a navigation decision
    // destroys the request under its feet; such a load starts right after.
    if (navigationRequestDepth > 0) {
        QTimer::singleShot(0, this, [this, address] {
            if (m_page)
                m_page->load(QUrl(address));
        });
        return;
    }
    m_page->load(QUrl(address));
}

void WebEngineBrowser::release(std::function<void()> gone)
{
    // The page and its view go with all the engine holds for them (the
    // document, the page's share of the renderer, its surface): discarding
    // the page alone would keep most of that. Later, when whatever runs now
    // has returned: this may run inside one of the page's own events.
    if (m_page)
        m_page->deleteLater();
    if (!m_view) {
        if (gone)
            QTimer::singleShot(0, this, std::move(gone));
        return;
    }
    if (gone) {
        // Told once the view's destruction has run to its end: its surface
        // still reaches into the window while the view is being destroyed.
        connect(m_view, &QObject::destroyed, this,
                [this, gone = std::move(gone)] { QTimer::singleShot(0, this, gone); });
    }
    m_view->deleteLater();
}

std::optional<PageSnapshot> WebEngineBrowser::document() const
{
    return m_document;
}

void WebEngineBrowser::repaint()
{
    if (!m_view)
        return;
    m_view->update();
    if (QWidget *surface = m_view->focusProxy())
        surface->update();
}

void WebEngineBrowser::whenLaidOutAtWidgetSize(std::function<void()> then)
{
    askLayoutSize(std::move(then), 0);
}

void WebEngineBrowser::askLayoutSize(std::function<void()> then, int asked)
{
    if (!m_page || !m_view)
        return;
    // Reading the layout brings it up to date with every resize the renderer
    // has received; one still on its way shows as a viewport of another size.
    static const QString viewportScript = QStringLiteral(
        "document.documentElement && document.documentElement.getBoundingClientRect(),"
        " [window.innerWidth, window.innerHeight]");
    QPointer<WebEngineBrowser> self(this);
    m_page->runJavaScript(viewportScript, QWebEngineScript::ApplicationWorld,
                          [self, then = std::move(then), asked](const QVariant &result) mutable {
        if (!self || !self->m_page || !self->m_view)
            return;
        const QVariantList viewport = result.toList();
        const QSizeF widget = QSizeF(self->m_view->size()) / self->m_page->zoomFactor();
        const bool behind = viewport.size() == 2
                            && (std::abs(viewport[0].toInt() - int(widget.width())) > 1
                                || std::abs(viewport[1].toInt() - int(widget.height())) > 1);
        // A page that runs no scripts (the engine's own error pages) cannot
        // tell; nor is a page that never catches up waited for without end.
        constexpr int lastAsk = 400;
        if (behind && asked < lastAsk) {
            QTimer::singleShot(5, self, [self, then = std::move(then), asked]() mutable {
                if (self)
                    self->askLayoutSize(std::move(then), asked + 1);
            });
            return;
        }
        then();
    });
}

bool WebEngineBrowser::beforeNavigate(const QString &address)
{
    bool cancel = false;
    ++navigationRequestDepth;
    // An error box would run its own event loop inside the engine's navigation
    // decision: the failure is reported right after it instead.
    if (onBeforeNavigate) {
        if (std::optional<QString> failure = runCatching([&] { onBeforeNavigate(address, cancel); }))
            QTimer::singleShot(0, this, [this, message = *failure] { m_reporter.report(message); });
    }
    --navigationRequestDepth;
    return !cancel;
}

void WebEngineBrowser::takeSnapshotThenComplete()
{
    QPointer<WebEngineBrowser> self(this);
    m_page->runJavaScript(QString::fromLatin1(snapshotScript), QWebEngineScript::ApplicationWorld,
                          [self](const QVariant &result) {
        if (!self)
            return;
        PageSnapshot snapshot;
        const QVariantMap map = result.toMap();
        if (map.isEmpty()) {
            // The browser's own error pages run no scripts: an HTML page without text.
            snapshot.isHtml = snapshot.hasBody = true;
        } else {
            snapshot.isHtml = map.value(QStringLiteral("isHtml")).toBool();
            snapshot.hasBody = map.value(QStringLiteral("hasBody")).toBool();
            // Rendered line breaks are CR LF pairs, as the page-height rule counts them.
            snapshot.topElementText = map.value(QStringLiteral("text")).toString()
                                          .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                          .replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        }
        self->m_document = snapshot;
        if (self->onDocumentComplete)
            runGuarded(self->m_reporter, [&] { self->onDocumentComplete(); });
    });
}
