#include "platform/host/qt/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include "platform/host/linux/Notice.h"

namespace {
const QByteArray kShow = "show\n";
// How long a second start waits for the first one to listen (it may be starting too).
constexpr int kHandOverMilliseconds = 3000;
}  // namespace

SingleInstance::SingleInstance(const QString& folder)
    : private_(!folder.isEmpty()),
      lockPath_(QDir(folder).filePath(QStringLiteral("slumbrix.lock"))),
      socketPath_(QDir(folder).filePath(QStringLiteral("slumbrix.socket"))) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim() {
    if (!private_) {
        OnceNotice().say("no private runtime folder for the single-instance lock: another Slumbrix may run beside this one");
        return true;
    }
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        serve();
        return true;
    }
    lock_.reset();
    // Another Slumbrix holds the lock; it listens as soon as it has started.
    QDeadlineTimer deadline(kHandOverMilliseconds);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(200)) {
            socket.write(kShow);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::serve() {
    QLocalServer::removeServer(socketPath_);  // left by a Slumbrix that was killed
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine() == kShow && onShow_) onShow_();
                }
            });
        }
    });
    if (!server_->listen(socketPath_))
        OnceNotice().say("cannot listen on " + socketPath_.toStdString() + " (" +
                         server_->errorString().toStdString() + "): a second start cannot show this one");
}
