// rtsp:// links: a later `rure rtsp://...` hands its address to the running
// viewer (here with the real engine, the test camera and a real launch
// socket), which shows the camera of that address or opens the camera editor
// with it.
#include "LiveViewerFixture.h"

#include "platform/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QAbstractItemView>
#include <QProcess>

namespace rure::test {
namespace {

class LiveCameraLink : public LiveViewerTest {
protected:
    // Launches the viewer as main does: one running copy per user, listening
    // in the test's runtime folder and handing requests to the controller.
    void launchListening(const QList<Camera>& cameras) {
        ASSERT_TRUE(QDir().mkpath(runtime()));
        ASSERT_TRUE(QFile::setPermissions(runtime(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        instance =
            std::make_unique<SingleInstance>(runtime() + QStringLiteral("/rure/viewer.socket"));
        const Result<SingleInstance::Role> claimed = instance->claim(LaunchRequest{});
        ASSERT_TRUE(claimed.ok()) << claimed.error().description.toStdString();
        ASSERT_EQ(claimed.value(), SingleInstance::Role::first);
        launch(cameras);
        instance->requestReceived = [this](const LaunchRequest& request) {
            delegate->handleLaunchRequest(request);
        };
    }

    QString runtime() const { return directory.path() + QStringLiteral("/runtime"); }

    struct LaterLaunch {
        int exitCode = -1;
        QByteArray errors;
    };

    // `rure <address>` as a second process of the same user; this thread keeps
    // serving the running viewer meanwhile.
    LaterLaunch openInRure(const QString& address) {
        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           directory.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           directory.path() + QStringLiteral("/config"));
        environment.remove(QStringLiteral("JOURNAL_STREAM"));
        later.setProcessEnvironment(environment);
        later.start(binaryDirectory() + QStringLiteral("/src/rure"), {address});
        LaterLaunch outcome;
        if (!waitFor([&later] { return later.state() == QProcess::NotRunning; }, 30000)) {
            later.kill();
            later.waitForFinished();
            return outcome;
        }
        outcome.exitCode = later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -1;
        outcome.errors = later.readAllStandardError();
        return outcome;
    }

    void expectNoAddressLogged(const LaterLaunch& later, const QString& address) const {
        EXPECT_FALSE(later.errors.contains(address.toUtf8())) << later.errors.toStdString();
        EXPECT_FALSE(later.errors.contains("s3cret")) << later.errors.toStdString();
        for (const QString& text : log.texts()) {
            EXPECT_FALSE(text.contains(address) || text.contains(QStringLiteral("s3cret")))
                << text.toStdString();
        }
    }

    std::unique_ptr<SingleInstance> instance;
};

TEST_F(LiveCameraLink, theCameraWithThatAddressIsShownAndTheLaterLaunchEndsWell) {
    ASSERT_TRUE(camera.start()); // colour bars, and a blue second path
    const QList<Camera> cameras{{QStringLiteral("Bars"), camera.url()},
                                {QStringLiteral("Blue"), camera.secondUrl()}};
    launchListening(cameras);
    ASSERT_TRUE(waitFor([this] { return isPlaying(); }));
    ASSERT_FALSE(isSecondPattern(centreColour()));

    const LaterLaunch later = openInRure(camera.secondUrl());
    EXPECT_EQ(later.exitCode, 0) << later.errors.toStdString();
    EXPECT_TRUE(later.errors.contains("Rure is already running; the address was handed to it."))
        << later.errors.toStdString();
    EXPECT_TRUE(waitFor([this] { return delegate->cameraSelection().selectedIndex() == 1; }));
    EXPECT_TRUE(waitFor([this] { return isSecondPattern(centreColour()); }))
        << centreColour().name().toStdString();
    EXPECT_EQ(delegate->cameraSettings(), nullptr) << "a known camera needs no editor";
    EXPECT_EQ(store.load().value(), cameras);
    expectNoAddressLogged(later, camera.secondUrl());
}

TEST_F(LiveCameraLink, anUnknownAddressOpensTheEditorWithItAndNothingIsSavedBeforeSave) {
    ASSERT_TRUE(camera.start());
    const QList<Camera> cameras{{QStringLiteral("Bars"), camera.url()}};
    launchListening(cameras);
    ASSERT_TRUE(waitFor([this] { return isPlaying(); }));

    // The second path, with a password, is not in the list.
    QString address = camera.secondUrl();
    address.replace(QStringLiteral("rtsp://"), QStringLiteral("rtsp://viewer:s3cret@"));
    const LaterLaunch later = openInRure(address);
    EXPECT_EQ(later.exitCode, 0) << later.errors.toStdString();
    ASSERT_TRUE(waitFor([this] { return delegate->cameraSettings() != nullptr; }));
    CameraSettingsController* editor = delegate->cameraSettings();
    EXPECT_TRUE(editor->window()->isVisible());
    ASSERT_EQ(editor->draftCameras().size(), 2);
    EXPECT_EQ(editor->draftCameras()[1], (Camera{QStringLiteral("New Camera"), address}));
    EXPECT_EQ(editor->selectedRow(), 1);
    EXPECT_EQ(store.load().value(), cameras) << "nothing is saved before Save";
    EXPECT_EQ(delegate->cameraSelection().selectedIndex(), 0);
    expectNoAddressLogged(later, address);

    // An address the editor refuses brings its own alert, in the open editor.
    QList<CameraAlert> editorAlerts;
    editor->setAlertPresenter([&editorAlerts](const CameraAlert& alert) { editorAlerts << alert; });
    const LaterLaunch refused = openInRure(QStringLiteral("rtsps://viewer:s3cret@127.0.0.1/live"));
    EXPECT_EQ(refused.exitCode, 0) << refused.errors.toStdString();
    ASSERT_TRUE(waitFor([&editorAlerts] { return !editorAlerts.isEmpty(); }));
    EXPECT_EQ(editorAlerts,
              (QList<CameraAlert>{
                  {QStringLiteral("Check New Camera"),
                   QStringLiteral("Enter a full RTSP address beginning with rtsp://.")}}));
    ASSERT_EQ(editor->draftCameras().size(), 3);
    EXPECT_EQ(editor->selectedRow(), 2);
    EXPECT_EQ(store.load().value(), cameras);

    // Named, the refused row dropped, and saved: the viewer lists the new camera.
    auto* table = editor->window()->findChild<QAbstractItemView*>();
    ASSERT_NE(table, nullptr);
    editor->removeCamera();
    ASSERT_TRUE(
        table->model()->setData(table->model()->index(1, 1), QStringLiteral("Blue"), Qt::EditRole));
    editor->save();
    EXPECT_EQ(delegate->cameraSettings(), nullptr);
    const QList<Camera> saved{cameras[0], {QStringLiteral("Blue"), address}};
    EXPECT_EQ(store.load().value(), saved);
    EXPECT_EQ(delegate->overlay().cameraPicker()->items(), QStringList({"Bars", "Blue"}));
    // ... and shows it: the link asked for this camera.
    EXPECT_EQ(delegate->cameraSelection().selectedIndex(), 1);
    EXPECT_TRUE(waitFor([this] { return isPlaying(); }));
}

} // namespace
} // namespace rure::test
