// The status line over the picture with the real engine and the test camera:
// what a user sees when the camera cannot be reached, refuses the login, or
// stops sending pictures, and that the line reads well over any picture.
#include "LiveViewerFixture.h"

#include "support/TextContrast.h"
#include "window/StatusLine.h"
#include "window/ViewerOverlay.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTime>

namespace rure::test {
namespace {

class LiveStatusLine : public LiveViewerTest {
protected:
    const StatusLine& line() const { return *delegate->overlay().statusLine(); }
    QString shown() const { return line().isVisible() ? line().text() : QString(); }

    // The contrast on screen between the line's text and its plate (inside
    // the rounded corners, where the picture shows through).
    TextContrast contrastOnScreen() const {
        const QRect frame(line().mapToGlobal(QPoint(0, 0)), line().size());
        const QImage shot = line()
                                .screen()
                                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                                .toImage();
        return measureTextContrast(shot, shot.rect().adjusted(6, 6, -6, -6));
    }
};

TEST_F(LiveStatusLine, aClosedPortIsSaidWithinTwoSecondsOfLaunchWithoutTheAddress) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    launch({{QStringLiteral("Porch"),
             QStringLiteral("rtsp://admin:hunter2@127.0.0.1:%1/stream").arg(port)}});
    const QRegularExpression unreachable(
        QStringLiteral("^The camera (cannot be reached|refused the connection)\\."));
    EXPECT_TRUE(waitFor([&] { return shown().contains(unreachable); }, 2000))
        << shown().toStdString();
    for (const QString& secret : {QStringLiteral("admin"), QStringLiteral("hunter2"),
                                  QStringLiteral("127.0.0.1"), port, QStringLiteral("rtsp")}) {
        EXPECT_FALSE(shown().contains(secret)) << shown().toStdString();
    }
}

TEST_F(LiveStatusLine, aRefusedLoginAndAPathTheCameraDoesNotServeAreSaidInWords) {
    ASSERT_TRUE(
        camera.start({.user = QStringLiteral("viewer"), .password = QStringLiteral("right")}));
    QString wrongPassword = camera.url();
    wrongPassword.replace(QStringLiteral("rtsp://"), QStringLiteral("rtsp://viewer:wrong@"));
    launch({{QStringLiteral("Gate"), wrongPassword}});
    EXPECT_TRUE(waitFor([&] {
        return shown().startsWith(
            QStringLiteral("The camera did not accept the user name or password.\n"));
    })) << shown().toStdString();
    EXPECT_FALSE(shown().contains(QStringLiteral("wrong")));

    delegate.reset();
    ASSERT_TRUE(camera.start());
    QString noSuchPath = camera.url();
    noSuchPath.replace(camera.options().path, QStringLiteral("/no-such-stream"));
    launch({{QStringLiteral("Gate"), noSuchPath}});
    EXPECT_TRUE(waitFor([&] {
        return shown().startsWith(QStringLiteral("The camera has no stream at this address.\n"));
    })) << shown().toStdString();
}

TEST_F(LiveStatusLine, aStallSaysSinceWhenAndTheLineGoesWithTheFirstNewPicture) {
    ASSERT_TRUE(camera.start());
    launch({{QStringLiteral("Porch"), camera.url()}});
    ASSERT_TRUE(waitFor([this] { return isPlaying(); }));
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(shown(), QString());

    ASSERT_TRUE(camera.stall());
    const QTime stalledAt = QTime::currentTime();
    ASSERT_TRUE(
        waitFor([&] { return shown().startsWith(QStringLiteral("No new picture since ")); }, 10000))
        << shown().toStdString();
    // The time of the last picture, which came just before the stall.
    const QTime since = QTime::fromString(shown().section(QLatin1Char('\n'), 0, 0).mid(21, 8),
                                          QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(since.isValid()) << shown().toStdString();
    const int secondsBeforeStall = since.secsTo(stalledAt);
    EXPECT_GE(secondsBeforeStall, -1);
    EXPECT_LE(secondsBeforeStall, 2);
    // The picture stays on screen while the line says it is old.
    EXPECT_FALSE(isBlack(centreColour()));

    ASSERT_TRUE(camera.resume());
    const auto resumed = std::chrono::steady_clock::now();
    const auto newPicture = [&] {
        const auto last = supervisor().lastFrameRenderedAt();
        return last && *last >= resumed;
    };
    // Checked together with every event: no moment shows a new picture under the old line.
    bool lineOverNewPicture = false;
    ASSERT_TRUE(waitFor(
        [&] {
            if (newPicture() && line().isVisible()) {
                lineOverNewPicture = true;
            }
            return newPicture();
        },
        30000));
    EXPECT_FALSE(lineOverNewPicture);
    EXPECT_EQ(shown(), QString());
}

TEST_F(LiveStatusLine, theLineReadsWellOverAWhiteAndOverABlackPicture) {
    ASSERT_TRUE(camera.start());
    launch({{QStringLiteral("Porch"), camera.url()}});
    ASSERT_TRUE(waitFor([this] { return isPlaying(); }));
    for (const bool white : {true, false}) {
        SCOPED_TRACE(white ? "white" : "black");
        ASSERT_TRUE(white ? camera.showWhite() : camera.showBlack());
        ASSERT_TRUE(waitFor([&] {
            const QColor centre = centreColour();
            return white ? centre.isValid() && centre.lightness() > 220 : isBlack(centre);
        }));
        ASSERT_TRUE(camera.stall());
        ASSERT_TRUE(waitFor([&] { return !shown().isEmpty(); }, 10000));
        waitFor([] { return false; }, 300);
        const TextContrast contrast = contrastOnScreen();
        EXPECT_GE(contrast.ratio, readableTextContrast) << contrast.describe().toStdString();
        ASSERT_TRUE(camera.resume());
        ASSERT_TRUE(waitFor([&] { return isPlaying() && shown().isEmpty(); }, 30000));
    }
}

} // namespace
} // namespace rure::test
