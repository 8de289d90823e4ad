// One running viewer per user, over real local sockets in a temporary runtime
// folder. A later launch blocks while it waits for the answer, as the second
// process does; here it runs on a thread of its own while this thread serves
// the first copy.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rure::test {
namespace {

using Role = SingleInstance::Role;
using Failure = SingleInstance::Failure;

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A later launch: claims on another thread while this one keeps serving.
Result<Role> claimAsLaterLaunch(const QString& path, SingleInstance::Limits limits = {},
                                const LaunchRequest& request = {}) {
    std::optional<Result<Role>> outcome;
    QThread* launch = QThread::create([&outcome, &path, limits, &request] {
        SingleInstance later(path, limits);
        outcome = later.claim(request);
    });
    launch->start();
    pumpUntil([launch] { return launch->isFinished(); }, 60000);
    launch->wait();
    delete launch;
    return *outcome;
}

bool failedWith(const Result<Role>& result, Failure failure) {
    return !result.ok() && result.error().code == static_cast<int>(failure);
}

// What a viewer that crashed leaves: a socket file nobody listens on.
bool leaveStaleSocket(const QString& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    const bool bound =
        ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

// Sends `bytes` as a peer would and returns the answer line ("" when the
// viewer closed the connection without one).
QByteArray answerTo(const QString& path, const QByteArray& bytes) {
    QLocalSocket peer;
    peer.connectToServer(path);
    if (!peer.waitForConnected(5000)) {
        return "not connected";
    }
    peer.write(bytes);
    pumpUntil(
        [&peer] { return peer.canReadLine() || peer.state() == QLocalSocket::UnconnectedState; });
    return peer.canReadLine() ? peer.readLine() : QByteArray();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    const QString folder = runtime.path() + QStringLiteral("/rure");
    const QString path = folder + QStringLiteral("/viewer.socket");
};

TEST_F(SingleInstanceTest, laterLaunchesHandTheirRequestToTheFirstCopyUntilItEnds) {
    {
        SingleInstance first(path);
        QList<LaunchRequest> requests;
        first.requestReceived = [&requests](const LaunchRequest& request) { requests << request; };
        const Result<Role> claimed = first.claim(LaunchRequest{});
        ASSERT_TRUE(claimed.ok()) << claimed.error().description.toStdString();
        EXPECT_EQ(claimed.value(), Role::first);
        EXPECT_TRUE(first.isListening());
        // The socket's folder is the user's alone.
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);

        for (int launch = 0; launch < 2; ++launch) {
            const Result<Role> later = claimAsLaterLaunch(path);
            ASSERT_TRUE(later.ok()) << later.error().description.toStdString();
            EXPECT_EQ(later.value(), Role::handedOver);
        }
        EXPECT_EQ(requests, QList<LaunchRequest>(2, LaunchRequest{}));
        EXPECT_TRUE(first.isListening());
    }
    // The copy that ended took its socket with it: the next launch is the first.
    EXPECT_FALSE(QFile::exists(path));
    const Result<Role> next = claimAsLaterLaunch(path);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.value(), Role::first);
}

TEST_F(SingleInstanceTest, aSocketLeftByACrashedCopyIsReplacedAndNothingElseIsTouched) {
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(leaveStaleSocket(path));
    {
        SingleInstance first(path);
        const Result<Role> claimed = first.claim(LaunchRequest{});
        ASSERT_TRUE(claimed.ok()) << claimed.error().description.toStdString();
        EXPECT_EQ(claimed.value(), Role::first);
        const Result<Role> later = claimAsLaterLaunch(path);
        ASSERT_TRUE(later.ok());
        EXPECT_EQ(later.value(), Role::handedOver);
    }

    // Whatever else is in the way stays; the viewer runs without the socket.
    const QString elsewhere = runtime.path() + QStringLiteral("/elsewhere");
    const auto writeMine = [](const QString& at) {
        QFile file(at);
        return file.open(QIODevice::WriteOnly) && file.write("mine") == 4;
    };
    const auto isMine = [](const QString& at) {
        QFile file(at);
        return file.open(QIODevice::ReadOnly) && file.readAll() == "mine";
    };
    const struct {
        const char* what;
        QString socketPath;
        std::function<bool()> place;
        std::function<bool()> stillThere;
    } inTheWay[] = {
        {"a folder at the socket's place", path,
         [this] { return QDir().mkpath(path + QStringLiteral("/inside")); },
         [this] { return QFileInfo(path + QStringLiteral("/inside")).isDir(); }},
        {"a file at the socket's place", path, [&] { return writeMine(path); },
         [&] { return isMine(path); }},
        {"a file at the folder's place", elsewhere + QStringLiteral("/viewer.socket"),
         [&] { return writeMine(elsewhere); }, [&] { return isMine(elsewhere); }},
    };
    for (const auto& c : inTheWay) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.place());
        SingleInstance viewer(c.socketPath);
        EXPECT_TRUE(failedWith(viewer.claim(LaunchRequest{}), Failure::cannotListen));
        EXPECT_FALSE(viewer.isListening());
        EXPECT_TRUE(c.stillThere());
    }
    EXPECT_TRUE(
        failedWith(SingleInstance(QString()).claim(LaunchRequest{}), Failure::cannotListen));
}

TEST_F(SingleInstanceTest, aCopyThatDoesNotAnswerOrRefusesEndsTheLaterLaunchWithItsReason) {
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* what;
        std::optional<QByteArray> answer; // none: never answers
        Failure failure;
        const char* reason;
    } copies[] = {
        {"silent", std::nullopt, Failure::noAnswer, "does not answer"},
        {"refusing", QByteArray("error unknown request\n"), Failure::refused, "unknown request"},
        {"babbling", QByteArray("hello\n"), Failure::refused, "unreadable answer"},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.what);
        QLocalServer running;
        ASSERT_TRUE(running.listen(path));
        QObject::connect(&running, &QLocalServer::newConnection, [&running, &copy] {
            QLocalSocket* peer = running.nextPendingConnection();
            if (copy.answer) {
                QObject::connect(peer, &QLocalSocket::readyRead, [peer, &copy] {
                    if (peer->canReadLine()) {
                        peer->write(*copy.answer);
                    }
                });
            }
        });
        SingleInstance::Limits limits;
        limits.answerTimeout = std::chrono::milliseconds(500);
        const Result<Role> later = claimAsLaterLaunch(path, limits);
        EXPECT_TRUE(failedWith(later, copy.failure));
        if (!later.ok()) {
            EXPECT_TRUE(later.error().description.contains(QString::fromUtf8(copy.reason)))
                << later.error().description.toStdString();
        }
        // The later launch did not take the running copy's socket.
        EXPECT_TRUE(running.isListening());
        running.close();
    }
}

TEST_F(SingleInstanceTest, peersThatSayNothingOrNonsenseAreDroppedAndTheViewerGoesOn) {
    SingleInstance::Limits limits;
    limits.peerTimeout = std::chrono::milliseconds(300);
    limits.maximumPeers = 3;
    SingleInstance first(path, limits);
    int requests = 0;
    first.requestReceived = [&requests](const LaunchRequest&) { ++requests; };
    ASSERT_TRUE(first.claim(LaunchRequest{}).ok());

    // A peer that says nothing holds up nobody, and is dropped after a while.
    QLocalSocket silent;
    silent.connectToServer(path);
    ASSERT_TRUE(silent.waitForConnected(5000));
    const Result<Role> meanwhile = claimAsLaterLaunch(path);
    ASSERT_TRUE(meanwhile.ok());
    EXPECT_EQ(meanwhile.value(), Role::handedOver);
    EXPECT_TRUE(pumpUntil([&silent] { return silent.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(requests, 1);

    const struct {
        const char* what;
        QByteArray bytes;
    } nonsense[] = {
        {"an unknown request", "open-everything\n"},
        {"an argument where none belongs", "activate now\n"},
        {"an empty line", "\n"},
        {"a control character", QByteArray("activ\x01"
                                           "ate\n")},
        {"bytes that are not UTF-8", QByteArray("\xff\xfe\n")},
        {"a line without end", QByteArray(5000, 'a')},
    };
    for (const auto& c : nonsense) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = answerTo(path, c.bytes);
        EXPECT_TRUE(answer.startsWith("error ")) << answer.toStdString();
        EXPECT_TRUE(answer.endsWith('\n'));
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(answerTo(path, "activate\n"), QByteArray("ok\n"));
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(first.isListening());
}

// Connections to the viewer's socket, opened by another part of the same user's
// session and held, each after sending `bytes`.
class HeldConnections {
public:
    ~HeldConnections() {
        for (const int descriptor : descriptors_) {
            ::close(descriptor);
        }
    }

    // Blocks until all are connected: call it off the thread that serves them.
    void open(const QString& path, int count, const QByteArray& bytes) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), name.size());
        for (int i = 0; i < count; ++i) {
            const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                ::write(descriptor, bytes.constData(), bytes.size()) != bytes.size()) {
                ::close(descriptor);
                continue;
            }
            descriptors_.push_back(descriptor);
        }
    }

    int connected() const { return static_cast<int>(descriptors_.size()); }

    // How many the viewer still holds open.
    int stillOpen() const {
        int open = 0;
        for (const int descriptor : descriptors_) {
            char byte = 0;
            if (::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN) {
                ++open;
            }
        }
        return open;
    }

private:
    std::vector<int> descriptors_;
};

TEST_F(SingleInstanceTest, aLaterLaunchIsServedWhileConnectionsThatSayNothingAreHeld) {
    const struct {
        const char* what;
        QByteArray bytes;
    } floods[] = {
        {"silent connections", QByteArray()},
        {"connections with half a line", QByteArray("activ")},
    };
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.what);
        SingleInstance::Limits limits;
        // Held for the whole test unless something makes room.
        limits.peerTimeout = std::chrono::minutes(5);
        SingleInstance first(path, limits);
        int requests = 0;
        first.requestReceived = [&requests](const LaunchRequest&) { ++requests; };
        ASSERT_TRUE(first.claim(LaunchRequest{}).ok());

        HeldConnections held;
        QThread* holder = QThread::create([&] { held.open(path, 200, flood.bytes); });
        holder->start();
        ASSERT_TRUE(pumpUntil([holder] { return holder->isFinished(); }, 60000));
        holder->wait();
        delete holder;
        ASSERT_EQ(held.connected(), 200);

        const Result<Role> later = claimAsLaterLaunch(path);
        ASSERT_TRUE(later.ok()) << later.error().description.toStdString();
        EXPECT_EQ(later.value(), Role::handedOver);
        EXPECT_EQ(requests, 1);
        // And the viewer holds no more of them than it serves at once.
        EXPECT_LE(held.stillOpen(), limits.maximumPeers);
        EXPECT_TRUE(first.isListening());
    }
}

TEST_F(SingleInstanceTest, anAddressWithAControlCharacterIsRefusedWholeAndNothingIsOpened) {
    SingleInstance first(path);
    QList<LaunchRequest> requests;
    first.requestReceived = [&requests](const LaunchRequest& request) { requests << request; };
    ASSERT_TRUE(first.claim(LaunchRequest{}).ok());
    const QString camera = QStringLiteral("rtsp://viewer:s3cret@127.0.0.1:8554/camera");
    const struct {
        const char* what;
        QString address;
    } addresses[] = {
        {"a line feed", camera + QStringLiteral("\nrtsp://127.0.0.1:8554/camera2")},
        {"a carriage return and a line feed", camera + QStringLiteral("\r\n")},
        {"a tab", QStringLiteral("rtsp://viewer:s3cret@127.0.0.1\t:8554/camera")},
        {"an escape sequence", camera + QStringLiteral("\x1b[2J")},
        {"a delete", camera + QChar(0x7f)},
    };
    for (const auto& c : addresses) {
        SCOPED_TRACE(c.what);
        const LaunchRequest request{LaunchRequest::Kind::openAddress, c.address};
        // A later launch sends nothing and ends with the reason.
        const Result<Role> later = claimAsLaterLaunch(path, {}, request);
        ASSERT_TRUE(failedWith(later, Failure::unfitRequest));
        EXPECT_TRUE(later.error().description.contains(QStringLiteral("control characters")))
            << later.error().description.toStdString();
        EXPECT_FALSE(later.error().description.contains(QStringLiteral("s3cret")));
        // So does a first launch, which does not become the running copy.
        QTemporaryDir elsewhere;
        SingleInstance alone(elsewhere.path() + QStringLiteral("/viewer.socket"));
        EXPECT_TRUE(failedWith(alone.claim(request), Failure::unfitRequest));
        EXPECT_FALSE(alone.isListening());
        // A sender that writes the address as it is gets a refusal.
        const QByteArray answer = answerTo(path, "open " + c.address.toUtf8() + '\n');
        EXPECT_TRUE(answer.startsWith("error ")) << answer.toStdString();
        EXPECT_FALSE(answer.contains("s3cret"));
    }
    EXPECT_EQ(requests, QList<LaunchRequest>());
    EXPECT_TRUE(first.isListening());
}

TEST_F(SingleInstanceTest, aPeerOfAnotherUserIsNotHeard) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    SingleInstance first(path);
    int requests = 0;
    first.requestReceived = [&requests](const LaunchRequest&) { ++requests; };
    ASSERT_TRUE(first.claim(LaunchRequest{}).ok());
    // Open the way, so that only the viewer's own check stands between them.
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x7777)));

    const QByteArray socketName = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // As "nobody": connect, ask, and report what came back.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(10);
        }
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketName.constData(), socketName.size());
        if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(11);
        }
        [[maybe_unused]] const ssize_t sent = ::write(descriptor, "activate\n", 9);
        pollfd wait{descriptor, POLLIN, 0};
        char answer[16] = {};
        if (::poll(&wait, 1, 10000) != 1) {
            ::_exit(12);
        }
        // Closed without a word (or reset, with the request unread).
        ::_exit(::read(descriptor, answer, sizeof answer) > 0 ? 13 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(
        pumpUntil([child, &status] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user change, 11: no connection, 12: held open, "
                                         "13: answered";
    EXPECT_EQ(requests, 0);
}

TEST(LaunchRequestLines, readBackAsWrittenAndRefuseAnythingElse) {
    EXPECT_EQ(launchRequestLine(LaunchRequest{}).value(), QByteArray("activate\n"));
    const Result<LaunchRequest> activate = parseLaunchRequestLine("activate");
    ASSERT_TRUE(activate.ok());
    EXPECT_EQ(activate.value(), LaunchRequest{});
    for (const char* refused : {"", "Activate", "activate ", "activate x", "activate\r", "ok"}) {
        EXPECT_FALSE(parseLaunchRequestLine(refused).ok()) << refused;
    }
    EXPECT_FALSE(parseLaunchRequestLine(QByteArray(maximumLaunchLineBytes, 'a')).ok());

    // "open" carries an address, spaces and all, and nothing of it comes back in a refusal.
    const LaunchRequest open{LaunchRequest::Kind::openAddress,
                             QStringLiteral("rtsp://user:s3cret word@127.0.0.1:8554/cam")};
    EXPECT_EQ(launchRequestLine(open).value(),
              QByteArray("open rtsp://user:s3cret word@127.0.0.1:8554/cam\n"));
    const Result<LaunchRequest> opened =
        parseLaunchRequestLine(launchRequestLine(open).value().chopped(1));
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), open);
    for (const char* refused : {"open", "open ", "open rtsp://user:s3cret@host/\x01"}) {
        const Result<LaunchRequest> parsed = parseLaunchRequestLine(refused);
        ASSERT_FALSE(parsed.ok()) << refused;
        EXPECT_FALSE(parsed.error().description.contains(QStringLiteral("s3cret")));
    }

    EXPECT_TRUE(parseLaunchReplyLine(launchAcceptedLine().chopped(1)).ok());
    const Result<void> refused =
        parseLaunchReplyLine(launchRefusedLine(QStringLiteral("unknown\nrequest")).chopped(1));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().description, QStringLiteral("unknown request"));
    for (const char* unreadable : {"", "okay", "error", "errorless"}) {
        EXPECT_FALSE(parseLaunchReplyLine(unreadable).ok()) << unreadable;
    }
}

} // namespace
} // namespace rure::test
