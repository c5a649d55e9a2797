// A session bus of the test's own (dbus-run-session) with Debian's mock
// notification service (python3-dbusmock's notification_daemon template)
// on it, and an XDG_RUNTIME_DIR of the test's own. Needs a
// QCoreApplication before the first call that talks to the bus. The bus,
// the mock and the folders go when the object does.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct MockNotice {
    uint32_t id;
    std::string title, body;
    std::vector<std::string> actions;  // key, label, key, label, ...
};

class NotifyMock {
public:
    // withService false: the bus alone, no notification service on it.
    explicit NotifyMock(bool withService = true)
    {
        // Under TMPDIR, as the temporary-folder helper makes its folders.
        const char *tmp = getenv("TMPDIR");
        std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/mebirako-notify-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr) {
            ADD_FAILURE() << "cannot make " << folder;
            return;
        }
        folder_ = folder;
        const std::string runtime = folder_ + "/runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const std::string address = folder_ + "/address";
        const std::string inner = "echo \"$DBUS_SESSION_BUS_ADDRESS\" > '" + address + ".new' && mv '" + address +
                                  ".new' '" + address + "' && " +
                                  (withService ? "exec /usr/bin/python3 -m dbusmock --session -t notification_daemon -l '" + folder_ + "/mock.log'"
                                               : "exec sleep 600");
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            execlp("dbus-run-session", "dbus-run-session", "--", "sh", "-c", inner.c_str(), (char *)nullptr);
            _exit(127);
        }
        setpgid(pid_, pid_);
        for (int i = 0; i < 500 && !std::filesystem::exists(address); i++)
            QThread::msleep(20);
        std::ifstream in(address);
        std::getline(in, address_);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        if (withService)
            WaitForService();
    }

    // Starts the notification service on a bus made without one (the
    // desktop's coming up after a process that waits for it).
    void StartService()
    {
        servicePid_ = fork();
        if (servicePid_ == 0) {
            setpgid(0, pid_);  // ended with the bus
            const std::string log = folder_ + "/mock.log";
            execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--session", "-t", "notification_daemon", "-l",
                  log.c_str(), (char *)nullptr);
            _exit(127);
        }
        setpgid(servicePid_, pid_);
        WaitForService();
    }

    ~NotifyMock()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (servicePid_ > 0)
            waitpid(servicePid_, nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool Ready() const { return !address_.empty(); }
    const std::string &Folder() const { return folder_; }

    // The notices shown so far, in order.
    std::vector<MockNotice> Notices() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock", "GetCalls");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        std::vector<MockNotice> notices;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return notices;
        const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
        calls.beginArray();
        uint32_t id = 0;
        while (!calls.atEnd()) {
            quint64 stamp;
            QString method;
            QVariantList args;
            calls.beginStructure();
            calls >> stamp >> method >> args;
            calls.endStructure();
            if (method != "Notify")
                continue;
            MockNotice n;
            n.id = ++id;  // the template numbers notices from 1
            n.title = Arg(args, 3).toString().toStdString();
            n.body = Arg(args, 4).toString().toStdString();
            for (const QString &a : Arg(args, 5).toStringList())
                n.actions.push_back(a.toStdString());
            notices.push_back(n);
        }
        calls.endArray();
        return notices;
    }

    // From now on the service answers every Notify with an error, as one
    // does that refuses a notice (too many, or a policy of the desktop).
    void RefuseNotices() const
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                           "/org/freedesktop/Notifications",
                                                           "org.freedesktop.DBus.Mock", "AddMethod");
        call << QString("org.freedesktop.Notifications") << QString("Notify") << QString("susssasa{sv}i")
             << QString("u")
             << QString("raise dbus.exceptions.DBusException('too many notices', "
                        "name='org.freedesktop.Notifications.Error.ExcessNotificationGeneration')");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // The user chooses the action key on notice id.
    void Choose(uint32_t id, const std::string &key) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                           "/org/freedesktop/Notifications",
                                                           "org.freedesktop.DBus.Mock", "EmitSignal");
        call << QString("org.freedesktop.Notifications") << QString("ActionInvoked") << QString("us")
             << QVariantList{QVariant::fromValue(id), QString::fromStdString(key)};
        QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

private:
    void WaitForService() const
    {
        QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
        for (int i = 0; i < 500 && names && !names->isServiceRegistered("org.freedesktop.Notifications").value(); i++)
            QThread::msleep(20);
    }

    static QVariant Arg(const QVariantList &args, int i)
    {
        if (i >= args.size())
            return {};
        QVariant v = args.at(i);
        if (v.canConvert<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        if (v.canConvert<QDBusArgument>()) {
            const QDBusArgument a = v.value<QDBusArgument>();
            QStringList list;
            a >> list;
            return list;
        }
        return v;
    }

    std::string folder_;
    std::string address_;
    pid_t pid_ = -1;
    pid_t servicePid_ = -1;
};
