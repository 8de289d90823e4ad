// Starting Rure while it already runs: the second launch hands over to the
// running viewer, which comes to the front and goes on playing, and ends. Real
// viewer processes, the test camera, a private runtime folder, and the X
// server's own view of the windows (stacking, keyboard focus and pixels).
#include "support/TestCamera.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRect>
#include <QRgb>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace rure::test {
namespace {

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The X server as the user's desktop sees it.
class Screen {
public:
    Screen() : display_(XOpenDisplay(nullptr)) {
        if (display_ != nullptr) {
            XSetErrorHandler(ignoreXError);
            root_ = DefaultRootWindow(display_);
        }
    }
    ~Screen() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    // The largest viewable top-level window of process `pid`.
    std::optional<Window> windowOf(qint64 pid) {
        std::optional<Window> found;
        int largest = 0;
        for (const Window window : topLevelWindows()) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, window, &attributes) ||
                attributes.map_state != IsViewable || ownerOf(window) != pid) {
                continue;
            }
            if (attributes.width * attributes.height > largest) {
                largest = attributes.width * attributes.height;
                found = window;
            }
        }
        return found;
    }

    // How many top-level windows of process `pid` are on the screen.
    int viewableWindowsOf(qint64 pid) {
        int count = 0;
        for (const Window window : topLevelWindows()) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, window, &attributes) &&
                attributes.map_state == IsViewable && ownerOf(window) == pid) {
                ++count;
            }
        }
        return count;
    }

    QRect frameOf(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) {
            return {};
        }
        return {attributes.x, attributes.y, attributes.width, attributes.height};
    }

    // A plain white window over `frame`, in front of every other, with the keyboard.
    Window cover(const QRect& frame) {
        const Window window = XCreateSimpleWindow(
            display_, root_, frame.x(), frame.y(), static_cast<unsigned>(frame.width()),
            static_cast<unsigned>(frame.height()), 0, 0, WhitePixel(display_, 0));
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        XChangeWindowAttributes(display_, window, CWOverrideRedirect, &attributes);
        XMapRaised(display_, window);
        XSync(display_, False);
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        return window;
    }

    // Whether `upper` lies in front of `lower`.
    bool isInFront(Window upper, Window lower) {
        const QList<Window> order = topLevelWindows(); // back to front
        return order.indexOf(upper) > order.indexOf(lower) && order.contains(lower);
    }

    // The process whose window has the keyboard.
    qint64 focusOwner() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        // Focus may rest on a child of the top-level window.
        for (Window window = focus; window != 0 && window != root_;) {
            if (const qint64 owner = ownerOf(window); owner > 0) {
                return owner;
            }
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) {
                break;
            }
            if (children != nullptr) {
                XFree(children);
            }
            window = parent;
        }
        return -1;
    }

    std::optional<QRgb> pixelAt(QPoint at) {
        XImage* image = XGetImage(display_, root_, at.x(), at.y(), 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return std::nullopt;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        auto channel = [pixel](unsigned long mask) {
            int shift = 0;
            while (mask != 0 && ((mask >> shift) & 1) == 0) {
                ++shift;
            }
            return mask == 0 ? 0
                             : static_cast<int>(((pixel & mask) >> shift) * 255 / (mask >> shift));
        };
        const QRgb colour =
            qRgb(channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask));
        XDestroyImage(image);
        return colour;
    }

private:
    QList<Window> topLevelWindows() {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        QList<Window> windows;
        if (XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                windows << children[i];
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return windows;
    }

    qint64 ownerOf(Window window) {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        qint64 owner = -1;
        if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &remaining, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            owner = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return owner;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
};

bool isDark(QRgb colour) {
    return qRed(colour) < 40 && qGreen(colour) < 40 && qBlue(colour) < 40;
}

bool isBright(QRgb colour) {
    return qRed(colour) > 200 && qGreen(colour) > 200 && qBlue(colour) > 200;
}

// One user's viewer: camera list, settings and runtime folder of its own.
class ViewerHome {
public:
    // A list of "Porch" at `cameraUrl`, and "Yard" at `secondUrl` when there is one.
    explicit ViewerHome(const QString& cameraUrl, const QString& secondUrl = {}) {
        const QString store = home_.path() + QStringLiteral("/data/rure");
        QDir().mkpath(store);
        QFile list(store + QStringLiteral("/cameras.json"));
        if (list.open(QIODevice::WriteOnly)) {
            QString cameras = QStringLiteral(R"({"name":"Porch","url":"%1"})").arg(cameraUrl);
            if (!secondUrl.isEmpty()) {
                cameras += QStringLiteral(R"(,{"name":"Yard","url":"%1"})").arg(secondUrl);
            }
            list.write(QStringLiteral(R"({"cameras":[%1]})").arg(cameras).toUtf8());
        }
        QDir().mkpath(runtime());
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
    }

    QString runtime() const { return home_.path() + QStringLiteral("/runtime"); }
    QString socket() const { return runtime() + QStringLiteral("/rure/viewer.socket"); }

    std::unique_ptr<QProcess> start(const QStringList& arguments = {}) const {
        auto viewer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home_.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.remove(QStringLiteral("JOURNAL_STREAM"));
        environment.insert(QStringLiteral("RURE_UPDATE_SERVER"),
                           QStringLiteral("https://127.0.0.1:9"));
        viewer->setProcessEnvironment(environment);
        viewer->setProcessChannelMode(QProcess::SeparateChannels);
        viewer->start(binaryDirectory() + QStringLiteral("/src/rure"), arguments);
        viewer->waitForStarted(10000);
        return viewer;
    }

private:
    QTemporaryDir home_;
};

// Reads the viewer's standard error until `line` appears.
bool waitForLine(QProcess& viewer, QByteArray& log, const QString& line, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!log.contains(line.toUtf8())) {
        if (deadline.hasExpired() || viewer.state() != QProcess::Running) {
            return false;
        }
        viewer.waitForReadyRead(50);
        log += viewer.readAllStandardError();
    }
    return true;
}

const QString playing = QStringLiteral("Live video frames resumed for player generation 1.");

TEST(SecondLaunch, bringsTheRunningViewerToTheFrontWhereItGoesOnPlayingAndEnds) {
    Screen screen;
    ASSERT_TRUE(screen.isOpen()) << "no X display";
    TestCamera camera;
    ASSERT_TRUE(camera.start());
    const ViewerHome home(camera.url());

    std::unique_ptr<QProcess> first = home.start();
    QByteArray firstLog;
    ASSERT_TRUE(waitForLine(*first, firstLog, playing)) << firstLog.toStdString();
    std::optional<Window> viewerWindow;
    ASSERT_TRUE(waitFor(
        [&] { return (viewerWindow = screen.windowOf(first->processId())).has_value(); }, 10000));
    const QRect frame = screen.frameOf(*viewerWindow);
    const QPoint middle = frame.center();

    // Another window hides the viewer and has the keyboard.
    const Window other = screen.cover(frame);
    ASSERT_TRUE(screen.isInFront(other, *viewerWindow));
    ASSERT_TRUE(
        waitFor([&] { return screen.pixelAt(middle).value_or(0) == qRgb(255, 255, 255); }, 5000));

    // The second launch ends at once, and well.
    std::unique_ptr<QProcess> second = home.start();
    ASSERT_TRUE(second->waitForFinished(30000));
    const QString secondLog = QString::fromUtf8(second->readAllStandardError());
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << secondLog.toStdString();
    EXPECT_TRUE(secondLog.contains(
        QStringLiteral("Rure is already running; its window was brought to the front.")))
        << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains(QStringLiteral("Rure is launching.")));

    // The first viewer came to the front, with the keyboard.
    EXPECT_TRUE(waitFor([&] { return screen.isInFront(*viewerWindow, other); }, 10000));
    EXPECT_TRUE(waitFor([&] { return screen.focusOwner() == first->processId(); }, 10000));
    EXPECT_TRUE(waitForLine(*first, firstLog,
                            QStringLiteral("A later launch of Rure asked for its window.")));

    // And it still plays the camera: its picture follows the camera's.
    ASSERT_TRUE(camera.showBlack());
    EXPECT_TRUE(
        waitFor([&] { return isDark(screen.pixelAt(middle).value_or(qRgb(255, 0, 0))); }, 15000));
    ASSERT_TRUE(camera.showWhite());
    EXPECT_TRUE(waitFor([&] { return isBright(screen.pixelAt(middle).value_or(0)); }, 15000));

    ASSERT_EQ(first->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
    firstLog += first->readAllStandardError();
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(firstLog.count("Loading camera index"), 1) << firstLog.toStdString();
    EXPECT_FALSE(firstLog.contains("Scheduling recovery")) << firstLog.toStdString();
    // The socket went with the viewer.
    EXPECT_FALSE(QFile::exists(home.socket()));
}

TEST(SecondLaunch, aFirstLaunchWithALinkShowsTheCameraOfThatAddress) {
    TestCamera camera;
    ASSERT_TRUE(camera.start());
    const ViewerHome home(camera.url(), camera.secondUrl());

    // Started from a click on a link to the second camera, with none running.
    std::unique_ptr<QProcess> viewer = home.start({camera.secondUrl()});
    QByteArray log;
    EXPECT_TRUE(
        waitForLine(*viewer, log, QStringLiteral("A link names camera index 1, which is shown.")))
        << log.toStdString();
    EXPECT_TRUE(waitForLine(*viewer, log, QStringLiteral("Loading camera index 1 ")))
        << log.toStdString();
    EXPECT_TRUE(waitForLine(*viewer, log, QStringLiteral("Live video frames resumed")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(camera.secondUrl().toUtf8())) << "addresses are never logged";

    ::kill(static_cast<pid_t>(viewer->processId()), SIGTERM);
    ASSERT_TRUE(viewer->waitForFinished(15000));
    EXPECT_EQ(viewer->exitCode(), 0);
    log += viewer->readAllStandardError();
    // The linked camera is the last one loaded.
    EXPECT_GT(log.lastIndexOf("Loading camera index 1 "),
              log.lastIndexOf("Loading camera index 0 "))
        << log.toStdString();
}

TEST(SecondLaunch, aSocketLeftByACrashedViewerDoesNotStopTheNextOne) {
    TestCamera camera;
    ASSERT_TRUE(camera.start());
    const ViewerHome home(camera.url());

    std::unique_ptr<QProcess> crashing = home.start();
    QByteArray crashingLog;
    ASSERT_TRUE(waitForLine(*crashing, crashingLog, playing)) << crashingLog.toStdString();
    ::kill(static_cast<pid_t>(crashing->processId()), SIGKILL);
    ASSERT_TRUE(crashing->waitForFinished(15000));
    ASSERT_TRUE(QFile::exists(home.socket())) << "a killed viewer leaves its socket";

    // The next viewer starts, plays, and is the one later launches hand over to.
    std::unique_ptr<QProcess> next = home.start();
    QByteArray nextLog;
    EXPECT_TRUE(waitForLine(*next, nextLog, playing)) << nextLog.toStdString();
    std::unique_ptr<QProcess> later = home.start();
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(waitForLine(*next, nextLog,
                            QStringLiteral("A later launch of Rure asked for its window.")));

    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    ASSERT_TRUE(next->waitForFinished(15000));
    EXPECT_EQ(next->exitCode(), 0);
}

// The command line as every user of the machine reads it, without its trailing zeros.
QByteArray commandLineOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray line = file.readAll();
    while (line.endsWith('\0')) {
        line.chop(1);
    }
    return line;
}

TEST(SecondLaunch, anAddressGivenOnTheCommandLineIsGoneFromTheProcessList) {
    const QString address = QStringLiteral("rtsp://admin:s3cret@127.0.0.1:9/stream");
    const QStringList arguments{address, QStringLiteral("-platform"), QStringLiteral("xcb")};
    const QByteArray expected = QFile::encodeName(binaryDirectory() + QStringLiteral("/src/rure")) +
                                QByteArray("\0-platform\0xcb", 14);
    const struct {
        const char* what;
        bool viewerRuns;
    } cases[] = {
        {"the first viewer, for its whole life", false},
        {"a launch that hands the address to the running viewer", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewerHome home(QStringLiteral("rtsp://127.0.0.1:9/porch"));
        // The running viewer, played by the test: it holds its answer until the
        // launch's command line has been read.
        QLocalServer running;
        if (c.viewerRuns) {
            ASSERT_TRUE(QDir().mkpath(home.runtime() + QStringLiteral("/rure")));
            ASSERT_TRUE(running.listen(home.socket()));
        }
        std::unique_ptr<QProcess> launch = home.start(arguments);
        QByteArray log;
        QByteArray handedOver;
        QLocalSocket* peer = nullptr;
        if (c.viewerRuns) {
            ASSERT_TRUE(running.waitForNewConnection(30000));
            peer = running.nextPendingConnection();
            ASSERT_TRUE(waitFor(
                [&] {
                    peer->waitForReadyRead(50);
                    return peer->canReadLine();
                },
                30000));
            handedOver = peer->readLine();
        } else {
            // It goes on to use the address: the camera editor gets it.
            ASSERT_TRUE(waitForLine(*launch, log,
                                    QStringLiteral("A link names an address that is not in the "
                                                   "camera list")))
                << log.toStdString();
        }

        const QByteArray commandLine = commandLineOf(launch->processId());
        EXPECT_EQ(commandLine, expected) << QString::fromUtf8(commandLine).toStdString();
        EXPECT_FALSE(commandLine.contains("s3cret"));

        if (c.viewerRuns) {
            EXPECT_EQ(handedOver, QByteArray("open ") + address.toUtf8() + '\n');
            peer->write("ok\n");
            peer->waitForBytesWritten(5000);
            ASSERT_TRUE(launch->waitForFinished(30000));
            EXPECT_EQ(launch->exitCode(), 0) << launch->readAllStandardError().toStdString();
        } else {
            ::kill(static_cast<pid_t>(launch->processId()), SIGTERM);
            ASSERT_TRUE(launch->waitForFinished(15000));
            EXPECT_EQ(launch->exitCode(), 0);
        }
    }
}

// Sends `line` to the running viewer as a later launch would, and returns its answer.
QByteArray askViewer(const QString& socket, const QByteArray& line) {
    QLocalSocket peer;
    peer.connectToServer(socket);
    if (!peer.waitForConnected(10000)) {
        return "not connected";
    }
    peer.write(line);
    while (!peer.canReadLine() && peer.waitForReadyRead(10000)) {
    }
    return peer.readLine();
}

TEST(SecondLaunch, addressesTheEditorRefusesBringOneAlertAtATime) {
    Screen screen;
    ASSERT_TRUE(screen.isOpen()) << "no X display";
    const ViewerHome home(QStringLiteral("rtsp://127.0.0.1:9/porch"));
    std::unique_ptr<QProcess> viewer = home.start();
    QByteArray log;
    ASSERT_TRUE(waitForLine(*viewer, log, QStringLiteral("Rure is launching.")))
        << log.toStdString();
    ASSERT_TRUE(waitFor([&] { return screen.windowOf(viewer->processId()).has_value(); }, 10000));
    const int viewerWindows = screen.viewableWindowsOf(viewer->processId());

    // Ten addresses in a row that the camera editor refuses, each handed over
    // by a launch of its own: the editor and one alert, which shows the last.
    const struct {
        const char* what;
        int opens;
    } rounds[] = {{"the first", 1}, {"nine more", 9}};
    int opened = 0;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        for (int i = 0; i < round.opens; ++i, ++opened) {
            EXPECT_EQ(
                askViewer(home.socket(),
                          QStringLiteral("open file:///tmp/camera-%1\n").arg(opened).toUtf8()),
                QByteArray("ok\n"));
        }
        ASSERT_TRUE(waitFor(
            [&] {
                viewer->waitForReadyRead(50);
                log += viewer->readAllStandardError();
                return log.count("A link names an address that is not in the camera list") ==
                       opened;
            },
            30000))
            << log.toStdString();
        // Once it has answered this, it has shown what it was asked before.
        EXPECT_EQ(askViewer(home.socket(), "activate\n"), QByteArray("ok\n"));
        EXPECT_TRUE(waitFor(
            [&] { return screen.viewableWindowsOf(viewer->processId()) >= viewerWindows + 2; },
            10000));
        EXPECT_EQ(screen.viewableWindowsOf(viewer->processId()), viewerWindows + 2);
    }

    ::kill(static_cast<pid_t>(viewer->processId()), SIGTERM);
    ASSERT_TRUE(viewer->waitForFinished(15000));
    EXPECT_EQ(viewer->exitCode(), 0);
}

} // namespace
} // namespace rure::test
