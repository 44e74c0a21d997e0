/*
 * runCatching turns any exception from a handler into its message, preferring a ZorvelError's own
 * QString over the bytes of what(), and runGuarded passes that message to the reporter.
 */
#include "ErrorReporter.h"

#include <QCoreApplication>
#include <QMessageBox>

QString messageWithFullStop(const QString &message)
{
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

void MessageBoxErrorReporter::report(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    messageWithFullStop(message), QMessageBox::Ok);
    box.exec();
}

std::optional<QString> runCatching(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const ZorvelError &error) {
        // Caught first, because ZorvelError is also a std::exception; its QString avoids decoding
        // what() in the local 8-bit encoding.
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    return std::nullopt;
}

void runGuarded(ErrorReporter &reporter, const std::function<void()> &handler)
{
    if (const std::optional<QString> failure = runCatching(handler))
        reporter.report(*failure);
}
