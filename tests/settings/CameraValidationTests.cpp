#include "common/RtspAddress.h"
#include "settings/CameraListDraft.h"

#include <gtest/gtest.h>

namespace rure {
namespace {

const CameraAlert addressAlert(const QString& name) {
    return {"Check " + name, "Enter a full RTSP address beginning with rtsp://."};
}

TEST(CameraValidation, HandsOverTrimmedValuesWhileTheDraftKeepsWhatWasTyped) {
    const QList<Camera> typed{
        Camera{"  Front door\t", "\n rtsp://10.0.0.2:554/stream1 "},
        Camera{QStringLiteral("\u2003Yard\u00a0"),
               QStringLiteral("RTSP://user:pw@yard/live\u2028")},
    };
    const CameraListDraft draft(typed);
    const CameraValidation validation = draft.validated();
    ASSERT_TRUE(validation.ok());
    EXPECT_EQ(*validation.cameras,
              (QList<Camera>{Camera{"Front door", "rtsp://10.0.0.2:554/stream1"},
                             Camera{"Yard", "RTSP://user:pw@yard/live"}}));
    EXPECT_EQ(draft.cameras(), typed);
}

TEST(CameraValidation, RefusesAnEmptyDraft) {
    const CameraValidation validation = CameraListDraft().validated();
    EXPECT_FALSE(validation.ok());
    EXPECT_EQ(validation.alert, (CameraAlert{"Add a camera", "Rure needs at least one camera."}));
    EXPECT_EQ(validation.cellToEdit, std::nullopt);
}

TEST(CameraValidation, ReportsOnlyTheFirstFailingCamera) {
    const CameraListDraft draft({Camera{"Door", "rtsp://door"}, Camera{" \t", "rtsp://yard"},
                                 Camera{"Attic", "http://attic"}});
    const CameraValidation validation = draft.validated();
    EXPECT_FALSE(validation.ok());
    EXPECT_EQ(validation.alert,
              (CameraAlert{"Camera name required", "Enter a name for camera 2."}));
    EXPECT_EQ(validation.cellToEdit, (CameraCell{1, CameraField::name}));

    const CameraListDraft addressFirst({Camera{" Attic ", "attic"}, Camera{"", "rtsp://yard"}});
    const CameraValidation second = addressFirst.validated();
    EXPECT_EQ(second.alert, addressAlert("Attic"));
    EXPECT_EQ(second.cellToEdit, (CameraCell{0, CameraField::address}));
}

TEST(CameraValidation, AcceptsRtspAddressesInAnyCaseWithOptionalParts) {
    for (const QString address :
         {"rtsp://cam", "RTSP://CAM", "Rtsp://cam", "rtsp://cam:8554", "rtsp://user@cam/x",
          "rtsp://user:secret@192.168.1.20:554/Streaming/Channels/101?transport=tcp",
          "rtsp://[::1]:8554/live", "rtsp://cam.local/"}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(isRtspAddress(address));
        const CameraValidation validation = CameraListDraft({Camera{"Cam", address}}).validated();
        ASSERT_TRUE(validation.ok());
        EXPECT_EQ(validation.cameras->at(0).url, address);
    }
}

TEST(CameraValidation, RefusesAddressesWithoutSchemeHostOrWithAnotherScheme) {
    for (const QString address :
         {"", "rtsp://", "rtsp:cam", "rtsp:/cam", "cam:554/live", "//cam/live", "cam",
          "http://cam/live", "rtsps://cam", "rtmp://cam", "rtsp://user@:554/x", "rtsp://ca m/live",
          "rtsp ://cam"}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(isRtspAddress(address));
        const CameraValidation validation = CameraListDraft({Camera{"Cam", address}}).validated();
        EXPECT_FALSE(validation.ok());
        EXPECT_EQ(validation.alert, addressAlert("Cam"));
        EXPECT_EQ(validation.cellToEdit, (CameraCell{0, CameraField::address}));
    }
}

// Outside editing the table shows an address's password as dots, whatever its
// length; the user, the host and everything else stay as written.
TEST(CameraValidation, ShowsAPasswordInAnAddressAsDots) {
    const QString dots(8, QChar(0x2022));
    const struct {
        const char* stored;
        QString shown;
    } cases[] = {
        {"rtsp://admin:hunter2@10.0.0.5:554/live", "rtsp://admin:" + dots + "@10.0.0.5:554/live"},
        {"rtsp://admin:p@ss:w0rd@cam.local/a", "rtsp://admin:" + dots + "@cam.local/a"},
        {"rtsp://admin@cam.local/a", "rtsp://admin@cam.local/a"},
        {"rtsp://cam.local:554/a?user=me@home", "rtsp://cam.local:554/a?user=me@home"},
        {"rtsp://:x@cam/", "rtsp://:" + dots + "@cam/"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(addressWithPasswordHidden(QString::fromUtf8(c.stored)), c.shown);
    }
}

} // namespace
} // namespace rure
