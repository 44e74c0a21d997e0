#pragma once
// A browser without a page: records navigations and lets a test complete
// documents with the text it chooses.
#include "Browser.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

class FakeBrowser : public Browser {
public:
    explicit FakeBrowser(QWidget *parent) : m_widget(new QWidget(parent)) {}

    QWidget *widget() override { return m_widget; }
    void navigate(const QString &address) override
    {
        navigations << address;
        if (log)
            log->append(QStringLiteral("navigate ") + address);
        // A real browser asks before it goes anywhere, also when told to go.
        bool cancel = false;
        if (onBeforeNavigate)
            onBeforeNavigate(address, cancel);
        if (cancel)
            cancelled << address;
    }
    std::optional<PageSnapshot> document() const override { return snapshot; }
    void repaint() override { ++repaints; }
    void release(std::function<void()> gone = {}) override
    {
        released = true;
        // Later, as an engine's view goes only once whatever runs now has returned.
        if (gone)
            QTimer::singleShot(0, m_widget, std::move(gone));
    }
    // At once, unless the test holds the layout back; then when it lets it go.
    void whenLaidOutAtWidgetSize(std::function<void()> then) override
    {
        if (layoutLags)
            layoutWaiters.push_back(std::move(then));
        else
            then();
    }
    void layoutCatchesUp()
    {
        layoutLags = false;
        for (auto waiters = std::exchange(layoutWaiters, {}); auto &then : waiters)
            then();
    }

    // Simulates the page, or a frame, finishing its load with this text.
    void complete(const QString &text, bool isHtml = true, bool hasBody = true)
    {
        snapshot = PageSnapshot{isHtml, hasBody, text};
        if (onDocumentComplete)
            onDocumentComplete();
    }
    // Simulates a navigation the page itself starts (a link, a frame, a form post).
    bool pageNavigates(const QString &address)
    {
        bool cancel = false;
        if (onBeforeNavigate)
            onBeforeNavigate(address, cancel);
        if (!cancel)
            navigations << address;
        return !cancel;
    }

    QStringList navigations;
    QStringList cancelled;
    std::optional<PageSnapshot> snapshot;
    int repaints = 0;
    bool released = false;
    bool layoutLags = false;
    std::vector<std::function<void()>> layoutWaiters;
    QStringList *log = nullptr;

private:
    QWidget *m_widget;
};
