#include "Tacctfrm.h"
#include "ui_Tacctfrm.h"

#include "AccountPageHeight.h"
#include "AfterNavigationRequest.h"
#include "Anchors.h"
#include "ApplicationWindows.h"
#include "BrowserHolder.h"
#include "ErrorReporter.h"
#include "FormFont.h"
#include "PageText.h"
#include "ReturnFreedMemory.h"
#include "WebAddresses.h"
#include "X11Windows.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegion>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

QPointer<Tacctfrm> acctfrm;
std::int32_t GrowStep = 0;
std::int32_t TargetHeight = 0;

namespace {
AccountBar *hostBar = nullptr;
Desktop hostDesktop;
}

Tacctfrm::Tacctfrm(AccountBar &bar, const Desktop &desktop)
    : QWidget(nullptr,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                  | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      m_bar(bar), m_reporter(*desktop.reporter), ui(std::make_unique<Ui::Tacctfrm>())
{
    ui->setupUi(this);
    // Memo1 counts lines in whichever face of the forms' font is in force.
    setFont(formFont());
    ui->Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    // The browser fills its holder, which is larger than the clipping panel
    // around it, so that the browser's border and scroll bar never show.
    m_browser = browserFilling(desktop, ui->WebBrowser1);
    m_browser->onBeforeNavigate = [this](const QString &address, bool &cancel) {
        WebBrowser1BeforeNavigate2(address, cancel);
    };
    m_browser->onDocumentComplete = [this] { WebBrowser1DocumentComplete(); };
    // The cover lies over the browser until the first growth ends.
    ui->Panel4->raise();
    // The page has the keyboard whenever the window has it, from the start: a
    // page that learns it has the focus only from the click into one of its
    // fields may drop the keys typed right after that click.
    m_browser->widget()->setFocus();

    Anchors::attach(ui->Shape1, Anchors::All);
    Anchors::attach(ui->Panel2, Anchors::All);
    Anchors::attach(ui->Panel1, Anchors::All);
    Anchors::attach(ui->WebBrowser1, Anchors::All);
    Anchors::attach(ui->Memo1, Anchors::Left | Anchors::Top);
    Anchors::attach(ui->Panel4, Anchors::All);
    Anchors::attach(ui->Panel3, Anchors::Top | Anchors::Right);
    Anchors::attach(ui->SpeedButton1, Anchors::Left | Anchors::Top);

    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { runGuarded(m_reporter, [this] { SpeedButton1Click(); }); });
    Glow.setInterval(5);
    Glow.setTimerType(Qt::PreciseTimer);
    connect(&Glow, &QTimer::timeout, this, [this] { runGuarded(m_reporter, [this] { GlowTimer(); }); });

    X11Windows::keepOutOfTaskbar(this);
    X11Windows::keepAboveAndFocusOnClick(this);
}

Tacctfrm::~Tacctfrm() = default;

QWidget *Tacctfrm::Panel4() const
{
    return ui->Panel4;
}

QWidget *Tacctfrm::Memo1() const
{
    return ui->Memo1;
}

void Tacctfrm::FormCreate()
{
    GrowStep = 0;
    ui->Panel4->setVisible(true);
    QCoreApplication::processEvents();
}

void Tacctfrm::closeEvent(QCloseEvent *event)
{
    runGuarded(m_reporter, [this] { FormClose(); });
    // Accepted: the window is hidden, its object kept until the program ends,
    // and never shown again, so its page goes.
    event->accept();
    releasePage();
}

void Tacctfrm::FormClose()
{
    m_bar.navigateHome();
}

void Tacctfrm::Close()
{
    // QWidget::close() sends no close event to a window that is hidden.
    FormClose();
    hide();
    releasePage();
}

void Tacctfrm::releasePage()
{
    // Once the page's view is gone, the hidden window gives up its native
    // window and the drawing surface that composed the page into it, which
    // would otherwise stay with the window object until the program ends.
    m_browser->release([this] {
        if (!isVisible())
            destroy();
        returnFreedMemory();
    });
}

void Tacctfrm::SpeedButton1Click()
{
    Close();
}

void Tacctfrm::WebBrowser1BeforeNavigate2(const QString &address, bool &cancel)
{
    if (!containsText(address, QLatin1String(Pattern::FlowEnd)))
        return;
    cancel = true;
    // Closing sends the bar's browser home and hides this browser: not from
    // inside this browser's navigation request.
    runAfterNavigationRequest(this, m_reporter, [this] { Close(); });
}

void Tacctfrm::WebBrowser1DocumentComplete()
{
    const std::optional<QString> text = ReadPageText(*m_browser);
    if (!text)
        return;
    // The box takes CR LF, a lone CR and a lone LF each as one line break.
    QString memoText = accountMemoText(*text);
    memoText.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui->Memo1->setPlainText(memoText);
    TargetHeight = accountHeightForLines(Memo1LineCount());
    // A growth under way goes on from where it is.
    if (!Glow.isActive())
        Glow.start();
}

int Tacctfrm::Memo1LineCount() const
{
    // Memo1 is never shown, so its own layout never learns its width: lay its
    // text out the way it would show it, at the width inside its frame (it
    // has no scroll bars), with its margins, font and wrapping.
    QTextDocument shown;
    shown.setDefaultFont(ui->Memo1->font());
    shown.setDefaultTextOption(ui->Memo1->document()->defaultTextOption());
    shown.setDocumentMargin(ui->Memo1->document()->documentMargin());
    shown.setPlainText(ui->Memo1->toPlainText());
    shown.setTextWidth(ui->Memo1->contentsRect().width());
    shown.documentLayout()->documentSize(); // lays out every block
    int lines = 0;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout()->lineCount());
    if (shown.lastBlock().text().isEmpty())
        --lines;
    return lines;
}

void Tacctfrm::SetHeight(int height)
{
    // The growth's first tick collapses the window to no height. X has no
    // window of height 0: Qt would take it off the screen and put it back a
    // tick later, and a compositor loses track of a window unmapped and mapped
    // again within milliseconds (mutter then gave XWayland's keyboard to
    // nothing, and did not put the pointer on the window). So a collapsed
    // window stays on the screen, 1 px high and masked to nothing: it shows
    // nothing and takes no click, as a window of no height would.
    m_collapsed = height <= 0;
    if (m_collapsed) {
        setMask(QRegion(0, 1, 1, 1));
        resize(width(), 1);
    } else {
        resize(width(), height);
        clearMask();
    }
}

void Tacctfrm::hideCoverOnceLaidOut()
{
    if (!ui->Panel4->isVisible())
        return;
    // The page autofocuses and scrolls while the window is a thin strip; the
    // engine hit-tests a click against its own copy of the layout, which under
    // load is still the strip's, scrolled, and the click lands in another field.
    // So the page takes clicks only once the engine has it at the final height.
    QPointer<Tacctfrm> self(this);
    m_browser->whenLaidOutAtWidgetSize([self] {
        // A growth begun meanwhile hides the cover when it ends.
        if (self && !self->Glow.isActive())
            self->ui->Panel4->setVisible(false);
    });
}

void Tacctfrm::GlowTimer()
{
    // A timeout already on its way when the growth ended (ticks run other
    // handlers in their middle, so one can come late): the window keeps its
    // height instead of jumping to the next step, under the user's click.
    if (!Glow.isActive())
        return;
    // A tick never makes the window taller than its screen: only the page's
    // own height may be more (a later page starts from the step the last one
    // left, which grows with every page the window shows).
    const QScreen *stand = screen();
    const std::int64_t tallestTick = stand ? stand->geometry().height() : kTallestAccountWindow;
    SetHeight(int(std::min(2 * std::int64_t(GrowStep), tallestTick)));
    // Other handlers run here, further growth ticks of other windows among them.
    QCoreApplication::processEvents();
    // The step stops at the tallest window: from there on every growth ends in
    // its first tick, as no target is taller, and the step never overflows.
    GrowStep = std::int32_t(std::min<std::int64_t>(
        std::int64_t(GrowStep) + std::max<std::int32_t>(GrowStep, 1), kTallestAccountWindow));
    if (std::int64_t(Height()) + 2 * std::int64_t(GrowStep) > TargetHeight) {
        SetHeight(TargetHeight);
        Glow.stop();
        hideCoverOnceLaidOut();
    }
}

void accountWindowsOpenUnder(AccountBar &bar, const Desktop &desktop)
{
    hostBar = &bar;
    hostDesktop = desktop;
}

void OpenAccountWindow(const QString &address)
{
    if (!hostBar)
        throw ZorvelError(QStringLiteral("There is no bar to open the account window under"));
    AccountBar &bar = *hostBar;
    if (acctfrm)
        acctfrm->Close();
    auto *window = new Tacctfrm(bar, hostDesktop);
    ApplicationWindows::adopt(window);
    // Stored before FormCreate lets pending events run, so that an account
    // link handled there replaces this window instead of being replaced by it.
    acctfrm = window;
    window->FormCreate();
    if (acctfrm != window)
        return;
    window->WebBrowser1().navigate(address);
    window->SetTop(bar.Height());
    // Each half floored on its own: 810 wide at Left 107 gives 405 + 107 - 173.
    window->SetLeft(bar.Width() / 2 + bar.Left() - window->Width() / 2);
    window->show();
    window->raise();
    // Brought to the front with the keyboard, as a window shown by the user's click is.
    window->activateWindow();
}
