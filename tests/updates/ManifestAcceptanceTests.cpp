#include "updates/ManifestAcceptance.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace rure {

void PrintTo(ManifestVerdict verdict, std::ostream* out) {
    static const char* const names[] = {"accepted",  "wrongScheme", "wrongHost",
                                        "wrongPath", "buildTooLow", "malformedVersion"};
    *out << names[static_cast<int>(verdict)];
}

namespace test {
namespace {

RureUpdateManifest manifestWith(const QString& page, qint64 build = 7,
                                const QString& version = QStringLiteral("1.2.3")) {
    return RureUpdateManifest{version, build, page};
}

TEST(ManifestAcceptance, downloadPageMustBeTheMakersHttpsPageAsWritten) {
    struct Row {
        QString page;
        ManifestVerdict verdict;
    };
    using enum ManifestVerdict;
    const std::vector<Row> rows = {
        {QStringLiteral("https://didirezoror.com/rure"), accepted},
        {QStringLiteral("https://didirezoror.com/rure/"), accepted},
        {QStringLiteral("https://didirezoror.com/rure?from=app"), accepted},
        {QStringLiteral("https://didirezoror.com/rure/?from=app#latest"), accepted},
        // Port and user information are not examined.
        {QStringLiteral("https://someone:secret@didirezoror.com:8443/rure"), accepted},
        {QStringLiteral("https://evil.example@didirezoror.com/rure"), accepted},
        // The path is compared percent-decoded.
        {QStringLiteral("https://didirezoror.com/%72ure"), accepted},

        {QStringLiteral("http://didirezoror.com/rure"), wrongScheme},
        {QStringLiteral("HTTPS://didirezoror.com/rure"), wrongScheme},
        {QStringLiteral("Https://didirezoror.com/rure"), wrongScheme},
        {QStringLiteral("ftp://didirezoror.com/rure"), wrongScheme},
        {QStringLiteral("didirezoror.com/rure"), wrongScheme},
        {QStringLiteral("//didirezoror.com/rure"), wrongScheme},

        {QStringLiteral("https://example.com/rure"), wrongHost},
        {QStringLiteral("https://DIDIREZOROR.com/rure"), wrongHost},
        {QStringLiteral("https://Didirezoror.com/rure"), wrongHost},
        {QStringLiteral("https://www.didirezoror.com/rure"), wrongHost},
        {QStringLiteral("https://didirezoror.com.evil.example/rure"), wrongHost},
        {QStringLiteral("https://didirezoror.com@evil.example/rure"), wrongHost},
        {QStringLiteral("https:didirezoror.com/rure"), wrongHost},
        {QStringLiteral("https://127.0.0.1/rure"), wrongHost},

        {QStringLiteral("https://didirezoror.com/rure/latest"), wrongPath},
        {QStringLiteral("https://didirezoror.com/rure/latest/"), wrongPath},
        {QStringLiteral("https://didirezoror.com/rure//"), wrongPath},
        {QStringLiteral("https://didirezoror.com/Rure"), wrongPath},
        {QStringLiteral("https://didirezoror.com/rures"), wrongPath},
        {QStringLiteral("https://didirezoror.com/other/rure"), wrongPath},
        {QStringLiteral("https://didirezoror.com/"), wrongPath},
        {QStringLiteral("https://didirezoror.com"), wrongPath},
        {QStringLiteral("https://didirezoror.com/rure/../rure"), wrongPath},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page.toStdString());
        EXPECT_EQ(examineManifest(manifestWith(row.page)), row.verdict);
    }
}

TEST(ManifestAcceptance, buildMustBePositive) {
    const QString page = QStringLiteral("https://didirezoror.com/rure");
    EXPECT_EQ(examineManifest(manifestWith(page, 1)), ManifestVerdict::accepted);
    EXPECT_EQ(examineManifest(manifestWith(page, std::numeric_limits<qint64>::max())),
              ManifestVerdict::accepted);
    for (const qint64 build : {qint64{0}, qint64{-1}, std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(build);
        EXPECT_EQ(examineManifest(manifestWith(page, build)), ManifestVerdict::buildTooLow);
    }
}

TEST(ManifestAcceptance, versionIsTwoToFourGroupsOfDecimalDigits) {
    struct Row {
        QString version;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("1.2"), true},
        {QStringLiteral("1.2.3"), true},
        {QStringLiteral("1.2.3.4"), true},
        {QStringLiteral("0.0"), true},
        {QStringLiteral("2024.12.31.99999999999999999999"), true},
        // Any Unicode decimal digit.
        {QString::fromUtf8("١.٢"), true},
        {QString::fromUtf8("１.２.３"), true},
        {QString::fromUtf8("𝟙.𝟚"), true},
        // Numbers that are not decimal digits.
        {QString::fromUtf8("①.1"), false},
        {QString::fromUtf8("1.Ⅻ"), false},
        {QString::fromUtf8("1.²"), false},
        // One line terminator at the very end is allowed.
        {QStringLiteral("1.2\n"), true},
        {QStringLiteral("1.2\r"), true},
        {QStringLiteral("1.2\r\n"), true},
        {QStringLiteral("1.2\x0B"), true},
        {QStringLiteral("1.2\x0C"), true},
        {QString::fromUtf8("1.2\u0085"), true},
        {QString::fromUtf8("1.2\u2028"), true},
        {QString::fromUtf8("1.2\u2029"), true},
        {QStringLiteral("1.2\n\n"), false},
        {QStringLiteral("1.2\n\r"), false},
        {QStringLiteral("1.2\r\r"), false},
        {QStringLiteral("1.2\r\n\n"), false},
        {QStringLiteral("1.2\n3"), false},
        {QStringLiteral("\n1.2"), false},
        {QStringLiteral("1.2\t"), false},
        {QStringLiteral("1.2\x1C"), false},
        {QStringLiteral("1.2 "), false},
        // Group count and separators.
        {QStringLiteral("1"), false},
        {QStringLiteral("1.2.3.4.5"), false},
        {QStringLiteral("1..2"), false},
        {QStringLiteral(".1.2"), false},
        {QStringLiteral("1.2."), false},
        {QString(), false},
        // Anything before or after.
        {QStringLiteral("1.2-beta"), false},
        {QStringLiteral("v1.2"), false},
        {QStringLiteral(" 1.2"), false},
        {QStringLiteral("+1.2"), false},
        {QStringLiteral("1,2"), false},
    };
    const QString page = QStringLiteral("https://didirezoror.com/rure");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version.toStdString());
        EXPECT_EQ(isReleaseVersion(row.version), row.accepted);
        EXPECT_EQ(examineManifest(manifestWith(page, 7, row.version)),
                  row.accepted ? ManifestVerdict::accepted : ManifestVerdict::malformedVersion);
    }
}

TEST(ManifestAcceptance, theFirstFailingRuleDecides) {
    using enum ManifestVerdict;
    EXPECT_EQ(examineManifest({QStringLiteral("1"), 0, QStringLiteral("http://example.com/x")}),
              wrongScheme);
    EXPECT_EQ(examineManifest({QStringLiteral("1"), 0, QStringLiteral("https://example.com/x")}),
              wrongHost);
    EXPECT_EQ(
        examineManifest({QStringLiteral("1"), 0, QStringLiteral("https://didirezoror.com/x")}),
        wrongPath);
    EXPECT_EQ(
        examineManifest({QStringLiteral("1"), 0, QStringLiteral("https://didirezoror.com/rure")}),
        buildTooLow);
}

} // namespace
} // namespace test
} // namespace rure
