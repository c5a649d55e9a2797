// Notifications through the session's org.freedesktop.Notifications
// service (Desktop Notifications Specification 1.2): Notify with actions,
// ActionInvoked for the user's choice, NotificationClosed to forget a
// notice.
#include "platform/desktop/desktop.h"
#include "platform/base/layer_text.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QVariantMap>
#include <map>
#include <memory>

namespace {

const char *const Service = "org.freedesktop.Notifications";
const char *const Path = "/org/freedesktop/Notifications";
const char *const Interface = "org.freedesktop.Notifications";
// A call to the service never holds the program longer than this.
const int CallTimeoutMs = 3000;

struct ActionName {
    DesktopNoticeAction action;
    const char *key;
    LayerTextId label;
};
const ActionName Actions[] = {
    {NoticeSnooze5, "snooze-5", LT_SNOOZE_5},
    {NoticeSnooze10, "snooze-10", LT_SNOOZE_10},
    {NoticeSnooze15, "snooze-15", LT_SNOOZE_15},
    {NoticeOpen, "open", LT_OPEN},
    {NoticeDismiss, "dismiss", LT_CLOSE},
};

// Receives the service's signals and hands each to the notice it names.
class NoticeListener : public QObject {
    Q_OBJECT
public:
    std::map<uint32_t, std::function<void(DesktopNoticeAction)>> shown;

public slots:
    void ActionInvoked(uint id, const QString &key)
    {
        auto it = shown.find(id);
        if (it == shown.end())
            return;
        // Clicking the notice itself ("default") opens the appointment.
        DesktopNoticeAction chosen = NoticeOpen;
        bool known = key == QLatin1String("default");
        for (const ActionName &a : Actions)
            if (key == QLatin1String(a.key))
                chosen = a.action, known = true;
        if (!known)
            return;
        std::function<void(DesktopNoticeAction)> acted = std::move(it->second);
        shown.erase(it);
        acted(chosen);
    }

    void NotificationClosed(uint id, uint reason)
    {
        (void)reason;
        // An action closes its notice too; the close signal may come first,
        // so a notice is forgotten a moment later.
        QMetaObject::invokeMethod(
            this, [this, id] { shown.erase(id); }, Qt::QueuedConnection);
    }
};

NoticeListener *Listener()
{
    static NoticeListener *listener = [] {
        auto *l = new NoticeListener;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(Service, Path, Interface, "ActionInvoked", l, SLOT(ActionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, "NotificationClosed", l, SLOT(NotificationClosed(uint, uint)));
        return l;
    }();
    return listener;
}

// The body as the specification's markup subset reads it: plain text with
// &, < and > escaped.
QString EscapedBody(const std::string &body)
{
    return QString::fromStdString(body).toHtmlEscaped();
}

// Sends a notice that stays until the user closes it (expire timeout 0).
// Returns the service's id, 0 when it was not shown.
uint32_t SendNotice(const std::string &title, const std::string &body, const QStringList &actions,
                    const QString &category, uchar urgency)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(urgency));
    hints.insert(QStringLiteral("category"), category);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("mebirako"));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Notify");
    call << QStringLiteral("Mebirako") << 0u << QStringLiteral("x-office-calendar") << QString::fromStdString(title)
         << EscapedBody(body) << actions << hints << 0;
    QDBusReply<uint> reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    return reply.isValid() ? reply.value() : 0;
}

}  // namespace

bool DesktopNotificationsAvailable(void)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    if (names && names->isServiceRegistered(QString::fromLatin1(Service)).value())
        return true;
    // Not running yet, but the bus may start it.
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "ListActivatableNames");
    QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    return reply.isValid() && reply.value().contains(QString::fromLatin1(Service));
}

bool DesktopWaitForNotifications(std::function<void()> ready)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto once = std::make_shared<std::function<void()>>(std::move(ready));
    auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(Service), bus,
                                            QDBusServiceWatcher::WatchForRegistration);
    auto call = [watcher, once] {
        watcher->deleteLater();
        std::function<void()> run = std::move(*once);
        *once = nullptr;
        if (run)
            run();
    };
    QObject::connect(watcher, &QDBusServiceWatcher::serviceRegistered, watcher, call, Qt::QueuedConnection);
    // Watching first, then asking: a service that came meanwhile is not missed.
    if (DesktopNotificationsAvailable())
        QMetaObject::invokeMethod(watcher, call, Qt::QueuedConnection);
    return true;
}

uint32_t DesktopNotify(const std::string &title, const std::string &body,
                       std::function<void(DesktopNoticeAction)> acted)
{
    NoticeListener *listener = Listener();
    QStringList actions = {QStringLiteral("default"), QString::fromWCharArray(LayerText(LT_OPEN))};
    for (const ActionName &a : Actions)
        actions << QString::fromLatin1(a.key) << QString::fromWCharArray(LayerText(a.label));
    // A reminder stays until the user answers it.
    const uint32_t id = SendNotice(title, body, actions, QStringLiteral("x-mebirako.reminder"), 1);
    if (id != 0)
        listener->shown[id] = std::move(acted);
    return id;
}

uint32_t DesktopNotifyProblem(const std::string &title, const std::string &body)
{
    // Critical: the service keeps it until the user has seen it.
    return SendNotice(title, body, QStringList(), QStringLiteral("x-mebirako.problem"), 2);
}

#include "notify.moc"
