#include "ConfigTestSupport.h"

#include "config/CameraConfiguration.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace rure {

void PrintTo(const Camera& camera, std::ostream* out) {
    *out << "Camera{\"" << camera.name.toStdString() << "\", \"" << camera.url.toStdString()
         << "\"}";
}

} // namespace rure

namespace rure::test {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
}

mode_t permissions(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        ADD_FAILURE() << "nothing at " << path.toStdString();
        return 0;
    }
    return info.st_mode & 07777;
}

QStringList entriesIn(const QString& directory) {
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QList<Camera> sampleCameras() {
    return {
        Camera{QStringLiteral("Lobby Entrance"), QStringLiteral("rtsp://192.0.2.10:554/stream1")},
        Camera{QStringLiteral("Café Ø 東京"),
               QStringLiteral("rtsp://viewer:s3cret@cam-tokyo.example/live")},
    };
}

QList<Camera> otherSampleCameras() {
    return {
        Camera{QStringLiteral("Garage Bay"), QStringLiteral("rtsp://198.51.100.7/h264")},
        Camera{QStringLiteral("Loading Dock"), QStringLiteral("rtsps://dock.example:322/main")},
        Camera{QStringLiteral("Roof"), QStringLiteral("http://roof.example/mjpeg")},
    };
}

void expectNoCameraDetails(const LogCapture& capture, const QList<Camera>& cameras) {
    for (const QString& text : capture.texts()) {
        for (const Camera& camera : cameras) {
            if (camera.name.isEmpty() || camera.url.isEmpty()) {
                continue; // every text "contains" the empty text
            }
            EXPECT_FALSE(text.contains(camera.name))
                << "log line names a camera: " << text.toStdString();
            EXPECT_FALSE(text.contains(camera.url))
                << "log line quotes an address: " << text.toStdString();
        }
    }
}

void expectLogEntries(const LogCapture& capture, const std::vector<ExpectedLogEntry>& expected) {
    const std::vector<RureLogEntry> entries = capture.entries();
    EXPECT_EQ(entries.size(), expected.size()) << capture.texts().join(" | ").toStdString();
    for (std::size_t i = 0; i < std::min(entries.size(), expected.size()); ++i) {
        EXPECT_EQ(entries[i].text, expected[i].text);
        EXPECT_EQ(entries[i].level, expected[i].level) << entries[i].text.toStdString();
        EXPECT_EQ(entries[i].category, RureLogCategory::configuration);
    }
}

void StoreTest::SetUp() {
    ASSERT_TRUE(root_.isValid());
}

void StoreTest::TearDown() {
    QList<Camera> all = sampleCameras();
    all += otherSampleCameras();
    expectNoCameraDetails(log_, all);
}

QByteArray StoreTest::encoded(const QList<Camera>& cameras) {
    const Result<QByteArray> bytes = encodeCameraList(cameras);
    EXPECT_TRUE(bytes.ok());
    return bytes.ok() ? bytes.value() : QByteArray();
}

} // namespace rure::test
