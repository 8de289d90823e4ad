// The status line over the picture, on virtual time: what it says in each
// state of playback, its countdown, and that it never names an address.
#include "SupervisorTestFixture.h"

#include <QRegularExpression>
#include <QTcpServer>

namespace rure::test {
namespace {

using Kind = PlaybackEngineEvent::Kind;

class PlaybackStatusLine : public SupervisorTest {
protected:
    void launchPlaying(const QList<Camera>& cameras) {
        start(cameras);
        ASSERT_TRUE(supervisor->hasEngine());
        playFrames(20, 30);
    }
    void playFrames(int count, double rate) {
        for (int frame = 0; frame < count; ++frame) {
            advanceSettling(Seconds(1.0 / rate));
            supervisor->recordRenderedFrame(supervisor->playerGeneration());
        }
    }
    QString shown() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }
    // The texts shown from now on, sampled every `step` for `total`.
    QStringList watch(Seconds total, Seconds step = Seconds(0.25)) {
        QStringList seen;
        for (Seconds done{0}; done < total; done += step) {
            advanceSettling(step);
            seen << shown();
        }
        return seen;
    }
};

TEST_F(PlaybackStatusLine, saysConnectingUntilTheFirstPictureAndNothingWhileLive) {
    start(threeCameras());
    EXPECT_EQ(shown(), QStringLiteral("Connecting to Front Door…"));
    watch(Seconds(2));
    EXPECT_EQ(shown(), QStringLiteral("Connecting to Front Door…"));
    // The first picture takes the line away at once, without waiting for a tick.
    supervisor->recordRenderedFrame(supervisor->playerGeneration());
    EXPECT_EQ(shown(), QString());
    playFrames(60, 30);
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(supervisor->statusText(), QString());
}

TEST_F(PlaybackStatusLine, anOldPictureSaysSinceWhenThenCountsDownToEachAttempt) {
    launchPlaying(threeCameras());
    // The last frame came at 14:03:00 plus the time played (20 frames at 30 a second).
    const QString since = QStringLiteral("No new picture since 14:03:00");
    // Under a second late is still live; two seconds late is old.
    watch(Seconds(1.5));
    EXPECT_EQ(shown(), QString());
    watch(Seconds(0.75));
    EXPECT_EQ(shown(), since);
    // At the ten-second silence limit (the camera may be pausing until then)
    // the reconnection is planned.
    const qsizetype mark = statusTexts.size();
    watch(Seconds(8.5));
    ASSERT_GT(statusTexts.size(), mark);
    EXPECT_EQ(statusTexts.at(mark), since + QStringLiteral("\nReconnecting in 1 s (attempt 1)"))
        << statusTexts.mid(mark).join(QLatin1Char('|')).toStdString();

    // The camera stays silent: attempts on the back-off schedule, each counted
    // down in whole seconds, and the time of the last picture stays.
    watch(Seconds(90));
    QStringList countdowns;
    for (const QString& text : statusTexts.mid(mark)) {
        EXPECT_TRUE(text.startsWith(since)) << text.toStdString();
        countdowns << text.section(QLatin1Char('\n'), -1);
    }
    // The fourth attempt waits 4 to 4.35 seconds: counted down from 5 (or 4)
    // to 1 second, then made.
    const qsizetype fourth = countdowns.indexOf(
        QRegularExpression(QStringLiteral("^Reconnecting in [45] s \\(attempt 4\\)$")));
    ASSERT_GE(fourth, 0) << countdowns.join(QLatin1Char('|')).toStdString();
    const int from = countdowns.at(fourth).section(QLatin1Char(' '), 2, 2).toInt();
    for (int left = from; left >= 1; --left) {
        EXPECT_EQ(countdowns.value(fourth + from - left),
                  QStringLiteral("Reconnecting in %1 s (attempt 4)").arg(left));
    }
    EXPECT_EQ(countdowns.value(fourth + from), QStringLiteral("Reconnecting… (attempt 4)"));
    EXPECT_FALSE(countdowns.join(QLatin1Char('|')).contains(QStringLiteral(" in 0 s")));

    // A picture again: the line goes with it.
    supervisor->recordRenderedFrame(supervisor->playerGeneration());
    EXPECT_EQ(shown(), QString());
}

TEST_F(PlaybackStatusLine, namesWhyTheCameraCannotBePlayedInTheUsersWords) {
    // A camera whose host turns connections away: the preflight fails.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString secret = QStringLiteral("rtsp://admin:hunter2@127.0.0.1:%1/stream").arg(port);
    start({{QStringLiteral("Porch"), secret}});
    advanceSettling(Seconds(0.5));
    EXPECT_TRUE(shown().startsWith(QStringLiteral("The camera cannot be reached.\n")))
        << shown().toStdString();

    // What the engine says outranks the preflight: each problem in its words,
    // through the end of the stream that follows and its reconnection.
    const std::vector<std::pair<CameraProblem, QString>> problems{
        {CameraProblem::credentialsRefused,
         QStringLiteral("The camera did not accept the user name or password.")},
        {CameraProblem::addressNotServed,
         QStringLiteral("The camera has no stream at this address.")},
        {CameraProblem::connectionRefused, QStringLiteral("The camera refused the connection.")},
        {CameraProblem::noAnswer, QStringLiteral("The camera does not answer.")}};
    for (const auto& [problem, words] : problems) {
        SCOPED_TRACE(words.toStdString());
        for (int step = 0; step < 400 && (!supervisor->hasEngine() || supervisor->hasPreflight());
             ++step) {
            advanceSettling(Seconds(0.25));
        }
        ASSERT_TRUE(supervisor->hasEngine());
        ASSERT_TRUE(engine().deliver(PlaybackEngineEvent::problemOfCamera(problem)));
        ASSERT_TRUE(engine().deliver(PlaybackEngineEvent::endFile(EndFileReason::error, -13)));
        settle();
        EXPECT_TRUE(shown().startsWith(words + QStringLiteral("\nReconnecting")))
            << statusTexts.mid(statusTexts.size() - 4).join('|').toStdString();
    }
    // The newest reason wins: the next attempt finds the host turning
    // connections away again.
    for (int step = 0; step < 400 && !shown().startsWith(QStringLiteral("The camera cannot"));
         ++step) {
        advanceSettling(Seconds(0.25));
    }
    EXPECT_TRUE(shown().startsWith(QStringLiteral("The camera cannot be reached.\n")))
        << shown().toStdString();

    // A picture clears the problem: a later stall says nothing of it.
    supervisor->recordRenderedFrame(supervisor->playerGeneration());
    EXPECT_EQ(shown(), QString());

    // No text ever named the address, the user or the password.
    for (const QString& text : statusTexts) {
        EXPECT_FALSE(
            text.contains(QStringLiteral("rtsp")) || text.contains(QStringLiteral("admin")) ||
            text.contains(QStringLiteral("hunter2")) ||
            text.contains(QStringLiteral("127.0.0.1")) || text.contains(QString::number(port)))
            << text.toStdString();
    }
}

// Real cameras lock an account after a few failures: after three refusals in a
// row the camera is asked every five minutes, and the line says when and where
// to correct it. Choosing the camera again starts afresh.
TEST_F(PlaybackStatusLine, aRefusedPasswordIsTriedEveryFiveMinutesAfterThreeRefusals) {
    start(threeCameras());
    const QRegularExpression scheduled(QStringLiteral("Scheduling recovery \\d+ in ([0-9.]+) s"));
    const auto refuse = [this, &scheduled]() -> double {
        for (int step = 0; step < 2000 && (!supervisor->hasEngine() || supervisor->hasPreflight() ||
                                           supervisor->hasPendingRecovery());
             ++step) {
            advanceSettling(Seconds(0.5));
        }
        log.clear();
        EXPECT_TRUE(engine().deliver(
            PlaybackEngineEvent::problemOfCamera(CameraProblem::credentialsRefused)));
        EXPECT_TRUE(engine().deliver(PlaybackEngineEvent::endFile(EndFileReason::error, -13)));
        settle();
        for (const QString& text : log.texts()) {
            if (const QRegularExpressionMatch match = scheduled.match(text); match.hasMatch()) {
                return match.captured(1).toDouble();
            }
        }
        return -1;
    };
    const struct {
        bool chooseAgainFirst;
        bool slowed;
    } refusals[] = {{false, false}, {false, false}, {false, true}, {false, true}, {true, false}};
    for (const auto& refusal : refusals) {
        if (refusal.chooseAgainFirst) {
            supervisor->playNewSelection();
            settle();
        }
        const double delay = refuse();
        ASSERT_GE(delay, 0);
        EXPECT_EQ(delay >= 300, refusal.slowed) << delay;
        const QStringList lines = shown().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.first().startsWith(QStringLiteral(
                      "The camera did not accept the user name or password. Trying again at ")),
                  refusal.slowed)
            << shown().toStdString();
        EXPECT_EQ(lines.last() == QStringLiteral("Correct it in Camera Addresses (Ctrl+,)."),
                  refusal.slowed)
            << shown().toStdString();
    }
}

// Cameras on a segment of their own often have no gateway: a path without a
// default route still reaches a camera whose address has a route, as soon as
// that route appears.
TEST_F(PlaybackStatusLine, aCameraWithARouteIsTriedWithoutADefaultRoute) {
    launchPlaying(threeCameras());
    supervisor->handleNetworkPath({false, false, false, false});
    advanceSettling(Seconds(0.25));
    EXPECT_TRUE(shown().endsWith(QStringLiteral("No network connection"))) << shown().toStdString();
    EXPECT_FALSE(supervisor->hasPendingRecovery());

    // A route to the camera's subnet is added; the desktop still sees no network.
    camerasHaveRoute = true;
    supervisor->handleNetworkPath({false, false, false, false});
    EXPECT_TRUE(supervisor->hasPendingRecovery());
    advanceSettling(Seconds(0.25));
    EXPECT_FALSE(shown().contains(QStringLiteral("No network connection")))
        << shown().toStdString();
    for (int step = 0; step < 40 && !supervisor->hasEngine(); ++step) {
        advanceSettling(Seconds(0.25));
    }
    supervisor->recordRenderedFrame(supervisor->playerGeneration());
    EXPECT_EQ(shown(), QString());
}

TEST_F(PlaybackStatusLine, aNetworkThatIsDownIsSaidAndSleepSaysNothing) {
    launchPlaying(threeCameras());
    supervisor->handleNetworkPath({false, false, false, false});
    advanceSettling(Seconds(0.25));
    EXPECT_EQ(shown(), QStringLiteral("No new picture since 14:03:00\nNo network connection"));
    supervisor->handleNetworkPath({true, true, false, false});
    advanceSettling(Seconds(0.25));
    EXPECT_TRUE(shown().contains(QStringLiteral("Reconnecting"))) << shown().toStdString();
    supervisor->recordRenderedFrame(supervisor->playerGeneration());
    EXPECT_EQ(shown(), QString());

    supervisor->systemWillSleep();
    watch(Seconds(30));
    EXPECT_EQ(shown(), QString());
    // Another camera chosen: its own first picture is awaited, not the old one's.
    supervisor->systemDidWake();
    selection.select(1);
    supervisor->playNewSelection();
    settle();
    advanceSettling(Seconds(0.25));
    EXPECT_EQ(shown(), QStringLiteral("Connecting to Garden…"));
}

TEST_F(PlaybackStatusLine, withNothingPendingItSaysWhatIsWrongNeverACountdown) {
    const QString stopped = QStringLiteral("Playback has stopped. Choose the camera to try again.");
    // An engine that cannot start at launch, and one whose rebuild fails
    // during a recovery: nothing is planned, and the line says so for good.
    for (const bool afterAPicture : {false, true}) {
        SCOPED_TRACE(afterAPicture);
        supervisor.reset();
        if (afterAPicture) {
            launchPlaying(threeCameras());
            engines.failNextCreation = EngineStartError::initialize;
            supervisor->schedulePlaybackRecovery(QStringLiteral("rebuild"), true, true);
        } else {
            engines.failNextCreation = EngineStartError::create;
            start(threeCameras());
        }
        const QStringList seen = watch(Seconds(60));
        EXPECT_FALSE(supervisor->hasEngine());
        EXPECT_FALSE(supervisor->hasPendingRecovery());
        const QString expected = afterAPicture
                                     ? QStringLiteral("No new picture since 14:03:00\n") +
                                           describe(EngineStartError::initialize) + '\n' + stopped
                                     : describe(EngineStartError::create) + '\n' + stopped;
        // From the failure on, the same words: never a countdown or
        // "Connecting…" that cannot end.
        const QStringList after = seen.mid(seen.indexOf(expected));
        EXPECT_EQ(after.size(), after.count(expected)) << after.join('|').toStdString();
        EXPECT_GT(after.size(), 200);
    }
}

TEST(PlaybackStatusText, timesFollowTheLocaleAndAnEarlierDayCarriesItsDate) {
    const SteadyTime now{std::chrono::hours(1000)};
    PlaybackStatus status;
    status.activity = PlaybackActivity::playing;
    status.staleAfterSeconds = 2;
    const QDateTime wallNow{QDate(2026, 12, 9), QTime(9, 30, 0)};
    const QLocale before;
    const struct {
        const char* locale;
        const char* today;
        const char* earlier;
    } cases[] = {
        {"de_DE", "09:29:00", "08.12.26 13:30:00"},
        {"en_US", "9:29:00 AM", "12/8/26 1:30:00 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        status.lastPictureAt = now - std::chrono::minutes(1);
        EXPECT_EQ(playbackStatusText(status, now, wallNow),
                  QStringLiteral("No new picture since ") + QString::fromUtf8(c.today));
        status.lastPictureAt = now - std::chrono::hours(20);
        EXPECT_EQ(playbackStatusText(status, now, wallNow),
                  QStringLiteral("No new picture since ") + QString::fromUtf8(c.earlier));
    }
    QLocale::setDefault(before);
    status.lastPictureAt = now - std::chrono::milliseconds(1999);
    EXPECT_EQ(playbackStatusText(status, now, wallNow), QString());
}

} // namespace
} // namespace rure::test
