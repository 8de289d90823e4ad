// The command lines of the viewer and the installer: the reading itself, and
// both real programs run without a display.
#include "common/CommandLine.h"

#include "support/TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace rure::test {
namespace {

const ProgramDescription sample{
    .executable = QStringLiteral("sample"),
    .name = QStringLiteral("Sample"),
    .version = QStringLiteral("1.2.3 (build 45)"),
    .summary = QStringLiteral("Does one thing."),
    .environment = QStringLiteral("  SAMPLE_LEVEL=debug  say more"),
};

TEST(CommandLine, answersHelpAndVersionLeavesQtItsOptionsAndRefusesTheRest) {
    const struct {
        QStringList arguments;
        bool run;
        int status;
        const char* output;    // the start of standard output
        const char* errorLine; // the whole of standard error
    } cases[] = {
        {{}, true, 0, "", ""},
        {{"--help"}, false, 0, "Usage: sample [OPTION]...\nDoes one thing.\n", ""},
        {{"-h"}, false, 0, "Usage: sample [OPTION]...\n", ""},
        {{"--version"}, false, 0, "Sample 1.2.3 (build 45)\n", ""},
        {{"-v"}, false, 0, "Sample 1.2.3 (build 45)\n", ""},
        {{"-platform", "offscreen", "--version"}, false, 0, "Sample 1.2.3", ""},
        {{"-platform", "xcb", "--display", ":1", "-style=fusion", "-reverse", "-session", "abc"},
         true,
         0,
         "",
         ""},
        {{"--frobnicate"},
         false,
         2,
         "",
         "sample: unknown option '--frobnicate' (see sample --help)\n"},
        {{"-x", "--help"}, false, 2, "", "sample: unknown option '-x' (see sample --help)\n"},
        {{"camera"}, false, 2, "", "sample: unexpected argument 'camera' (see sample --help)\n"},
        {{"-platform"},
         false,
         2,
         "",
         "sample: option '-platform' needs a value (see sample --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLineAnswer answer = readCommandLine(c.arguments, sample);
        EXPECT_EQ(answer.run, c.run);
        EXPECT_EQ(answer.exitStatus, c.status);
        EXPECT_TRUE(answer.standardOutput.startsWith(c.output)) << answer.standardOutput.data();
        EXPECT_EQ(answer.standardError, QByteArray(c.errorLine));
    }
    const QByteArray help = readCommandLine({QStringLiteral("--help")}, sample).standardOutput;
    EXPECT_TRUE(help.contains("  -h, --help"));
    EXPECT_TRUE(help.contains("  -v, --version"));
    EXPECT_TRUE(help.contains("Environment:\n  SAMPLE_LEVEL=debug  say more\n"));
}

TEST(CommandLine, takesOneCameraAddressOfItsSchemesAndNeverRepeatsAnAddressInAnError) {
    ProgramDescription viewer = sample;
    viewer.uses = QStringLiteral("  sample rtsp://ADDRESS  show that camera");
    viewer.addressSchemes = {QStringLiteral("rtsp"), QStringLiteral("rtsps")};
    const QString secret = QStringLiteral("rtsp://admin:s3cret@127.0.0.1:8554/live");
    const struct {
        QStringList arguments;
        bool run;
        const char* address; // what the program is to open
        const char* errorLine;
    } cases[] = {
        {{secret}, true, "rtsp://admin:s3cret@127.0.0.1:8554/live", ""},
        {{"-platform", "xcb", "RTSPS://cam.local/a b"}, true, "RTSPS://cam.local/a b", ""},
        // The viewer's editor judges the address itself.
        {{"rtsp:nonsense"}, true, "rtsp:nonsense", ""},
        {{secret, "rtsp://other:s3cret@cam/"},
         false,
         "",
         "sample: only one address at a time (see sample --help)\n"},
        {{"rtsp://"}, false, "", "sample: the address names no camera (see sample --help)\n"},
        {{"rtsps:"}, false, "", "sample: the address names no camera (see sample --help)\n"},
        {{"http://admin:s3cret@cam/"},
         false,
         "",
         "sample: unexpected address (only rtsp:// and rtsps:// addresses) (see sample --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLineAnswer answer = readCommandLine(c.arguments, viewer);
        EXPECT_EQ(answer.run, c.run);
        EXPECT_EQ(answer.address, QString::fromUtf8(c.address));
        EXPECT_EQ(answer.standardError, QByteArray(c.errorLine));
        EXPECT_FALSE(answer.standardError.contains("s3cret"));
    }
    // A program without schemes takes no address, and says so without it.
    const CommandLineAnswer refused = readCommandLine({secret}, sample);
    EXPECT_FALSE(refused.run);
    EXPECT_EQ(refused.exitStatus, commandLineUsageStatus);
    EXPECT_EQ(refused.standardError,
              QByteArray("sample: unexpected address (see sample --help)\n"));

    const QByteArray help = readCommandLine({QStringLiteral("-h")}, viewer).standardOutput;
    EXPECT_TRUE(help.startsWith("Usage: sample [OPTION]... [rtsp://ADDRESS]\nDoes one thing.\n\n"
                                "Uses:\n  sample rtsp://ADDRESS  show that camera\n\nOptions:\n"))
        << help.data();
}

struct ProgramRun {
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs `program` with no display at all: the answers must not need one.
ProgramRun runWithoutDisplay(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

TEST(CommandLine, bothProgramsAnswerWithoutADisplay) {
    const struct {
        QString program;
        const char* executable;
        const char* name;
    } programs[] = {
        {binaryDirectory() + QStringLiteral("/src/rure"), "rure", "Rure"},
        {binaryDirectory() + QStringLiteral("/src/installer/app/rizezad-aduz"), "rizezad-aduz",
         "Rizezad Aduz"},
    };
    // The viewer's help lists its uses: links, snapshots and starting at login.
    const ProgramRun viewerHelp =
        runWithoutDisplay(programs[0].program, {QStringLiteral("--help")});
    for (const char* use :
         {"Usage: rure [OPTION]... [rtsp://ADDRESS]\n", "\nUses:\n", "  rure rtsp://ADDRESS ",
          "rtsps://", "  Ctrl+S ", "snapshot", "Start at Login"}) {
        EXPECT_TRUE(viewerHelp.output.contains(use)) << use << " missing from:\n"
                                                     << viewerHelp.output.data();
    }

    for (const auto& p : programs) {
        SCOPED_TRACE(p.executable);
        for (const char* help : {"--help", "-h"}) {
            const ProgramRun run = runWithoutDisplay(p.program, {QString::fromLatin1(help)});
            EXPECT_EQ(run.status, 0) << run.errors.data();
            EXPECT_TRUE(run.output.startsWith(QByteArray("Usage: ") + p.executable + " [OPTION]"))
                << run.output.data();
            EXPECT_TRUE(run.output.contains("--version"));
            EXPECT_TRUE(run.errors.isEmpty()) << run.errors.data();
        }

        const ProgramRun version = runWithoutDisplay(p.program, {QStringLiteral("--version")});
        EXPECT_EQ(version.status, 0);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 \\d+\\.\\d+\\.\\d+ \\(build \\d+\\)\\n$")
                                           .arg(QString::fromUtf8(p.name)))
                        .match(QString::fromUtf8(version.output))
                        .hasMatch())
            << version.output.data();
        EXPECT_TRUE(version.errors.isEmpty()) << version.errors.data();

        const ProgramRun unknown = runWithoutDisplay(p.program, {QStringLiteral("--frobnicate")});
        EXPECT_EQ(unknown.status, 2);
        EXPECT_TRUE(unknown.output.isEmpty()) << unknown.output.data();
        EXPECT_EQ(unknown.errors.count('\n'), 1) << unknown.errors.data();
        EXPECT_TRUE(unknown.errors.startsWith(QByteArray(p.executable) + ": unknown option "
                                                                         "'--frobnicate'"))
            << unknown.errors.data();
    }
}

} // namespace
} // namespace rure::test
