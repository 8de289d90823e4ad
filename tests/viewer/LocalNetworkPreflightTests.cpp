#include "ControllerTestFixture.h"

#include "viewer/LocalNetworkPreflightTarget.h"

#include <QTcpSocket>

namespace rure::test {
namespace {

using State = PlaybackSupervisorState;

QString loadCall(const QString& url) {
    return QStringLiteral("loadfile ") + url + QStringLiteral(" replace");
}

TEST(LocalNetworkPreflightTargetTest, takesHostAndPortFromTheAddress) {
    using Target = LocalNetworkPreflightTarget;
    const struct {
        const char* address;
        std::optional<Target> expected;
    } cases[] = {
        {"rtsp://192.168.1.20:8554/stream", Target{"192.168.1.20", 8554}},
        {"rtsp://192.168.1.20/stream", Target{"192.168.1.20", 554}},
        {"rtsp://user:p%40ss@cam.local/live", Target{"cam.local", 554}},
        {"RTSP://[::1]:9000/x", Target{"::1", 9000}},
        {"rtsp://127.0.0.1:0/x", Target{"127.0.0.1", 0}},
        {"rtsp://127.0.0.1:65535/x", Target{"127.0.0.1", 65535}},
        {"rtsp://127.0.0.1:70000/x", std::nullopt},
        {"rtsp:///no-host", std::nullopt},
        {"not an address", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localNetworkPreflightTarget(QString::fromLatin1(c.address)), c.expected)
            << c.address;
    }
    // IPv6 zones, even ones no interface has (found by fuzzing), are taken
    // decoded, as a socket takes them.
    EXPECT_EQ(localNetworkPreflightTarget(QString::fromUtf8("RTSP://[::%25\xef\xbf\xbd"
                                                            "eth0]")),
              (Target{QString::fromUtf8("::%\xef\xbf\xbd"
                                        "eth0"),
                      554}));
}

class Preflight : public ControllerTest {
protected:
    // Launches without letting the posted start run.
    void launchPaused(const QList<Camera>& cameras) {
        saveCameras(cameras);
        makeDelegate();
        delegate->applicationDidFinishLaunching();
    }
};

TEST_F(Preflight, aReachableCameraIsProbedWithoutABytePassingThenPlayed) {
    launchPaused(threeCameras());
    scheduler.runPosted();
    ASSERT_TRUE(supervisor().hasPreflight());
    EXPECT_EQ(engines.journal().enginesCreated, 0);

    // The camera's side sees a connection that closes without sending anything.
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    QTcpSocket* accepted = listener.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    // The camera closes it at once, before the answer is handled: it answered
    // all the same, and no failure is logged.
    accepted->close();
    settle();
    EXPECT_FALSE(supervisor().hasPreflight());
    ASSERT_TRUE(supervisor().hasEngine());
    EXPECT_FALSE(log.contains(QStringLiteral("The local-network preflight failed.")));
    EXPECT_EQ(engines.journal().calls.last(), loadCall(threeCameras()[0].url));
    EXPECT_TRUE(pumpUntil([&] {
        return accepted->state() != QAbstractSocket::ConnectedState ||
               accepted->waitForDisconnected(10);
    }));
    EXPECT_EQ(accepted->bytesAvailable(), 0);
    EXPECT_EQ(accepted->readAll(), QByteArray());

    // With an engine, a reachable camera is reloaded into it.
    delegate->playback().schedulePlaybackRecovery(QStringLiteral("test"), false, false);
    engines.clearJournal();
    scheduler.advance(Seconds(0.5));
    ASSERT_TRUE(supervisor().hasPreflight());
    settle();
    EXPECT_EQ(engines.journal().calls, QStringList{loadCall(threeCameras()[0].url)});
    EXPECT_EQ(supervisor().playerGeneration(), 1);
}

TEST_F(Preflight, anUnreachableCameraStartsTheEngineAnywayOrSchedulesOneRecovery) {
    const QString closed = QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(TestCamera::freePort());
    launchPaused({{QStringLiteral("Closed"), closed}});
    scheduler.runPosted();
    settle();
    EXPECT_TRUE(log.contains(QStringLiteral("The local-network preflight failed.")));
    ASSERT_TRUE(supervisor().hasEngine()) << "without an engine the engine starts anyway";
    log.clear();

    delegate->playback().schedulePlaybackRecovery(QStringLiteral("test"), false, false);
    engines.clearJournal();
    scheduler.advance(Seconds(0.5));
    settle();
    EXPECT_TRUE(engines.journal().calls.isEmpty());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Scheduling recovery 2 in 1.000000 seconds; recreate=false; "
                                    "reason=local-network preflight failed.")));
    EXPECT_TRUE(supervisor().hasPendingRecovery());
    expectNoCameraDetailsInLog({{QStringLiteral("Closed"), closed}});
}

TEST_F(Preflight, addressesWithoutAUsablePortAreNeitherProbedNorPlayed) {
    // Not an RTSP address at all: the port is outside the range.
    const QString badPort = QStringLiteral("rtsp://127.0.0.1:70000/cam");
    launchPaused({{QStringLiteral("Odd"), badPort}});
    scheduler.runPosted();
    EXPECT_FALSE(supervisor().hasPreflight());
    EXPECT_FALSE(supervisor().hasEngine());
    EXPECT_FALSE(engines.journal().calls.contains(loadCall(badPort)));
    EXPECT_FALSE(log.contains(
        QStringLiteral("Beginning private local-network preflight for camera index 0.")));
}

TEST_F(Preflight, anAddressWithoutAPortProbesTheRtspPort) {
    QTcpServer rtspPort;
    if (!rtspPort.listen(QHostAddress::LocalHost, 554)) {
        GTEST_SKIP() << "port 554 cannot be bound here: " << rtspPort.errorString().toStdString();
    }
    launchPaused({{QStringLiteral("Default"), QStringLiteral("rtsp://127.0.0.1/cam")}});
    scheduler.runPosted();
    ASSERT_TRUE(supervisor().hasPreflight());
    EXPECT_TRUE(rtspPort.waitForNewConnection(5000));
    settle();
    EXPECT_FALSE(log.contains(QStringLiteral("The local-network preflight failed.")));
    EXPECT_TRUE(supervisor().hasEngine());
}

TEST_F(Preflight, theFallbackContinuesAndTheLateAnswerChangesNothing) {
    launchPaused(threeCameras());
    scheduler.runPosted();
    ASSERT_TRUE(supervisor().hasPreflight());
    // No socket events are processed: the connection cannot answer in time.
    scheduler.advance(Seconds(1.2));
    EXPECT_TRUE(supervisor().hasPreflight());
    scheduler.advance(Seconds(0.1));
    EXPECT_FALSE(supervisor().hasPreflight());
    EXPECT_TRUE(log.contains(QStringLiteral(
        "The local-network preflight fallback elapsed; continuing with playback recovery.")));
    ASSERT_TRUE(supervisor().hasEngine());
    const QStringList calls = engines.journal().calls;

    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(engines.journal().calls, calls);
    EXPECT_EQ(engines.journal().enginesCreated, 1);
}

TEST_F(Preflight, aSelectionDuringAPreflightCancelsItAndASecondRequestWaits) {
    engines.failNextCreation = EngineStartError::create;
    saveCameras(threeCameras());
    launch();
    ASSERT_FALSE(supervisor().hasEngine());
    alerts.clear();

    delegate->selectCamera(1);
    ASSERT_TRUE(supervisor().hasPreflight());
    // A second request while one runs does nothing.
    delegate->playback().requestLocalNetworkAccessAndStart();
    EXPECT_EQ(
        log.count(QStringLiteral("Beginning private local-network preflight for camera index 1.")),
        1);

    delegate->selectCamera(2);
    ASSERT_TRUE(supervisor().hasPreflight());
    EXPECT_EQ(
        log.count(QStringLiteral("Beginning private local-network preflight for camera index 2.")),
        1);
    settle();
    ASSERT_TRUE(supervisor().hasEngine());
    EXPECT_EQ(engines.journal().enginesCreated, 1);
    EXPECT_EQ(engines.journal().calls.filter(QStringLiteral("loadfile")),
              QStringList{loadCall(threeCameras()[2].url)});
    scheduler.advance(Seconds(2));
    EXPECT_EQ(engines.journal().enginesCreated, 1);
}

TEST_F(Preflight, sleepAndALostPathAbandonAPreflight) {
    for (const bool sleep : {true, false}) {
        SCOPED_TRACE(sleep ? "sleep" : "path lost");
        delegate.reset();
        launchPaused(threeCameras());
        scheduler.runPosted();
        ASSERT_TRUE(supervisor().hasPreflight());
        if (sleep) {
            delegate->playback().systemWillSleep();
        } else {
            delegate->playback().handleNetworkPath({false, false, false, false});
        }
        EXPECT_FALSE(supervisor().hasPreflight());
        pumpUntil([] { return false; }, 200);
        scheduler.advance(Seconds(3));
        EXPECT_FALSE(supervisor().hasEngine());
        // And no new preflight starts while either holds.
        delegate->playback().requestLocalNetworkAccessAndStart();
        EXPECT_FALSE(supervisor().hasPreflight());
    }
}

} // namespace
} // namespace rure::test
