#include "SettingsEditorFixture.h"
#include "common/RtspAddress.h"
#include "common/RurePalette.h"
#include "settings/CameraTableModel.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace rure {
namespace {

using test::SettingsEditorFixture;

const QList<Camera> xyz{Camera{"X", "rtsp://x"}, Camera{"Y", "rtsp://y"}, Camera{"Z", "rtsp://z"}};

class CameraSettingsWindowTest : public SettingsEditorFixture {};

QLineEdit* cellEditor(CameraTableView& table) {
    return qobject_cast<QLineEdit*>(table.indexWidget(table.currentIndex()));
}

TEST_F(CameraSettingsWindowTest, TableShowsTheDraftInThreeColumns) {
    open(xyz);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    EXPECT_EQ(window().windowTitle(), "Cameras");
    EXPECT_EQ(model().columnCount(), 4);
    EXPECT_TRUE(table().isColumnHidden(CameraTableModel::subStreamColumn))
        << "no camera has a small stream";
    EXPECT_EQ(model().rowCount(), 3);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(model().headerData(1, Qt::Horizontal).toString(), "Camera Name");
    EXPECT_EQ(model().headerData(2, Qt::Horizontal).toString(), "RTSP Address");
    EXPECT_EQ(cell(0, 0), QStringLiteral("\u2261"));
    EXPECT_EQ(model().index(0, 0).data(Qt::ToolTipRole).toString(), "Drag to reorder");
    EXPECT_EQ(cell(1, 1), "Y");
    EXPECT_EQ(cell(2, 2), "rtsp://z");
    EXPECT_EQ(table().rowHeight(1), 38);

    QHeaderView* header = table().horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 28);
    EXPECT_EQ(header->sectionSize(1), 205);
    const int addressWidth = header->sectionSize(2);
    EXPECT_GE(addressWidth, 330);

    // Only the address column follows the window's width.
    window().resize(window().width() + 120, window().height());
    QCoreApplication::processEvents();
    EXPECT_EQ(header->sectionSize(0), 28);
    EXPECT_EQ(header->sectionSize(1), 205);
    EXPECT_EQ(header->sectionSize(2), addressWidth + 120);

    editor().addCamera();
    EXPECT_EQ(model().rowCount(), 4);
    EXPECT_EQ(cell(3, 1), "New Camera");
    EXPECT_EQ(cell(3, 2), "rtsp://");
}

TEST_F(CameraSettingsWindowTest, InvisibleCharactersShowInTheTableAndAreSavedAsStored) {
    const QString disguisedName = QStringLiteral("Yard\u200B\u202Eroom");
    open({Camera{disguisedName, "rtsp://yard/live"}, Camera{"Porch", "rtsp://porch\u2066/live"}});

    EXPECT_EQ(cell(0, 1), QStringLiteral("Yard[U+200B][U+202E]room"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("rtsp://porch[U+2066]/live"));
    EXPECT_EQ(model().index(0, 1).data(Qt::EditRole).toString(), disguisedName);
    ASSERT_TRUE(model().setData(model().index(1, 2), "rtsp://porch/live", Qt::EditRole));
    editor().save();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first().name, disguisedName);
}

TEST_F(CameraSettingsWindowTest, AddressesTheViewerDoesNotPlayAreMarkedWithTheReason) {
    const struct {
        const char* address;
        bool marked;
    } rows[] = {
        {"rtsp://192.0.2.4/live", false}, {" RTSP://192.0.2.5/live ", false},
        {"av://lavfi:testsrc", true},     {"file:///home/someone/video.mkv", true},
        {"rtsps://192.0.2.6/live", true}, {"rtsp://", true},
    };
    QList<Camera> cameras;
    for (const auto& row : rows) {
        cameras.append(Camera{"Camera", row.address});
    }
    open(cameras);
    const QString reason = unplayableAddressText() + " " + enterRtspAddressText;
    for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
        SCOPED_TRACE(rows[row].address);
        const QModelIndex address = model().index(row, 2);
        EXPECT_EQ(!address.data(Qt::DecorationRole).value<QIcon>().isNull(), rows[row].marked);
        EXPECT_EQ(address.data(Qt::ToolTipRole).toString(), rows[row].marked ? reason : QString());
        EXPECT_TRUE(model().index(row, 1).data(Qt::DecorationRole).isNull());
    }
    // Corrected, the mark goes.
    ASSERT_TRUE(model().setData(model().index(2, 2), "rtsp://192.0.2.7/live", Qt::EditRole));
    EXPECT_TRUE(model().index(2, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(CameraSettingsWindowTest, SmallStreamsShowInTheirColumnAndAreEditedLikeTheAddress) {
    const int small = CameraTableModel::subStreamColumn;
    open({Camera{"Gate", "rtsp://gate", "rtsp://admin:pw@gate/sub"}, Camera{"Door", "rtsp://d"}});
    editor().showAndActivate();
    if (!QTest::qWaitForWindowActive(&window())) {
        GTEST_SKIP() << "typing needs an active window";
    }
    QCheckBox& shown = *window().subStreamsToggle();
    EXPECT_TRUE(shown.isChecked()) << "a camera has a small stream";
    EXPECT_FALSE(table().isColumnHidden(small));
    EXPECT_EQ(cell(0, small), QString::fromUtf8("rtsp://admin:••••••••@gate/sub"));

    // Tab goes on from the address to the small stream; Return ends the edit.
    table().editCell(1, CameraField::address);
    ASSERT_NE(cellEditor(table()), nullptr);
    QTest::keyClick(cellEditor(table()), Qt::Key_Tab);
    ASSERT_EQ(table().currentIndex(), model().index(1, small));
    QTest::keyClicks(cellEditor(table()), " rtsp://d/sub ");
    QTest::keyClick(cellEditor(table()), Qt::Key_Return);
    EXPECT_FALSE(table().isEditing());

    // Hidden, the column keeps the small streams; Save shows a bad one where it is.
    QTest::mouseClick(&shown, Qt::LeftButton, {}, QPoint(8, shown.height() / 2));
    EXPECT_TRUE(table().isColumnHidden(small));
    ASSERT_TRUE(model().setData(model().index(0, small), "http://gate/sub", Qt::EditRole));
    editor().save();
    EXPECT_EQ(alerts, (std::vector<CameraAlert>{{"Check the small stream of Gate",
                                                 "Enter a full RTSP address beginning with "
                                                 "rtsp://."}}));
    EXPECT_FALSE(table().isColumnHidden(small));
    EXPECT_EQ(table().currentIndex(), model().index(0, small));
    ASSERT_NE(cellEditor(table()), nullptr);
    cellEditor(table())->setText("rtsp://gate/sub");
    editor().save();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QList<Camera>{Camera{"Gate", "rtsp://gate", "rtsp://gate/sub"},
                                       Camera{"Door", "rtsp://d", "rtsp://d/sub"}}));
}

TEST_F(CameraSettingsWindowTest, OpensWithTheGivenRowSelectedAndStaysOnTopLikeTheViewer) {
    open(xyz, true);
    editor().selectRow(2);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    EXPECT_EQ(editor().selectedRow(), 2);
    EXPECT_TRUE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The switch changes the native window in place: the same window, still shown.
    const WId nativeWindow = window().winId();
    for (const bool staysOnTop : {false, true}) {
        SCOPED_TRACE(staysOnTop);
        editor().setStaysOnTop(staysOnTop);
        EXPECT_EQ(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint), staysOnTop);
        ASSERT_NE(window().windowHandle(), nullptr);
        EXPECT_EQ(window().windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), staysOnTop);
        EXPECT_EQ(window().winId(), nativeWindow);
        EXPECT_TRUE(window().isVisible());
    }
}

TEST_F(CameraSettingsWindowTest, RemoveButtonFollowsCountAndSelection) {
    {
        open({});
        EXPECT_EQ(editor().selectedRow(), std::nullopt);
        EXPECT_FALSE(window().removeButton()->isEnabled());
        editor().addCamera();
        EXPECT_EQ(editor().selectedRow(), 0);
        EXPECT_FALSE(window().removeButton()->isEnabled());
        editor().addCamera();
        EXPECT_TRUE(window().removeButton()->isEnabled());
    }
    open(xyz);
    EXPECT_FALSE(window().removeButton()->isEnabled());
    editor().selectRow(2);
    EXPECT_TRUE(window().removeButton()->isEnabled());
    table().clearSelection();
    EXPECT_FALSE(window().removeButton()->isEnabled());

    window().removeButton()->setEnabled(true);
    QTest::mouseClick(window().removeButton(), Qt::LeftButton);
    EXPECT_EQ(editor().draftCameras(), xyz);

    editor().selectRow(2);
    QTest::mouseClick(window().removeButton(), Qt::LeftButton);
    EXPECT_EQ(editor().draftCameras(), xyz.mid(0, 2));
    EXPECT_EQ(editor().selectedRow(), 1);
    EXPECT_TRUE(window().removeButton()->isEnabled());
    editor().removeCamera();
    EXPECT_EQ(editor().draftCameras(), xyz.mid(0, 1));
    EXPECT_FALSE(window().removeButton()->isEnabled());
    EXPECT_TRUE(alerts.empty());

    editor().removeCamera();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0],
              (CameraAlert{"Keep one camera", "Rure needs at least one camera in the list."}));
    EXPECT_EQ(editor().draftCameras(), xyz.mid(0, 1));
}

TEST_F(CameraSettingsWindowTest, AddThenSaveAsksForTheNewCamerasAddress) {
    open({Camera{"Door", "rtsp://door"}});
    editor().showAndActivate();
    QTest::mouseClick(window().addButton(), Qt::LeftButton);

    QLineEdit* nameEditor = cellEditor(table());
    ASSERT_NE(nameEditor, nullptr);
    EXPECT_EQ(table().currentIndex(), model().index(1, 1));
    EXPECT_EQ(nameEditor->selectedText(), "New Camera");
    EXPECT_EQ(nameEditor->palette().color(QPalette::Highlight), RurePalette::cabinStrong());
    EXPECT_EQ(nameEditor->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_EQ(nameEditor->placeholderText(), "Camera name");

    QTest::mouseClick(window().saveButton(), Qt::LeftButton);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (CameraAlert{"Check New Camera",
                                      "Enter a full RTSP address beginning with rtsp://."}));
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(table().isEditing());
    EXPECT_EQ(table().currentIndex(), model().index(1, 2));
    QLineEdit* addressEditor = cellEditor(table());
    ASSERT_NE(addressEditor, nullptr);
    EXPECT_EQ(addressEditor->selectedText(), "rtsp://");
}

TEST_F(CameraSettingsWindowTest, AnAddressFromALinkGetsANewRowReadyToBeNamedOrItsAlert) {
    open({Camera{"Door", "rtsp://door"}});
    editor().showAndActivate();

    // An address Save would take: a new, selected row whose name is being typed.
    editor().addCameraWithAddress("rtsp://user:pw@192.168.1.20:554/stream1");
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_EQ(cell(1, 1), "New Camera");
    // The password shows as dots outside editing; the address is kept as given.
    EXPECT_EQ(cell(1, 2), QString::fromUtf8("rtsp://user:••••••••@192.168.1.20:554/stream1"));
    EXPECT_EQ(model().data(model().index(1, 2), Qt::EditRole),
              QStringLiteral("rtsp://user:pw@192.168.1.20:554/stream1"));
    EXPECT_EQ(editor().selectedRow(), 1);
    EXPECT_TRUE(table().isEditing());
    EXPECT_EQ(table().currentIndex(), model().index(1, 1));
    QLineEdit* nameEditor = cellEditor(table());
    ASSERT_NE(nameEditor, nullptr);
    EXPECT_EQ(nameEditor->selectedText(), "New Camera");
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(saved.empty()) << "nothing is saved before Save";
    EXPECT_TRUE(window().removeButton()->isEnabled());

    // One Save would refuse: its alert, and the address to correct.
    editor().addCameraWithAddress("rtsps://camera.local/live");
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(editor().selectedRow(), 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (CameraAlert{"Check New Camera",
                                      "Enter a full RTSP address beginning with rtsp://."}));
    EXPECT_TRUE(table().isEditing());
    EXPECT_EQ(table().currentIndex(), model().index(2, 2));
    QLineEdit* addressEditor = cellEditor(table());
    ASSERT_NE(addressEditor, nullptr);
    EXPECT_EQ(addressEditor->text(), "rtsps://camera.local/live");
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(closes, 0);
}

TEST_F(CameraSettingsWindowTest, TypedTextReachesTheDraftAndSaveHandsOverTrimmedValues) {
    open(xyz);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    editor().addCamera();
    QLineEdit* nameEditor = cellEditor(table());
    ASSERT_NE(nameEditor, nullptr);
    QTest::keyClicks(nameEditor, "  Porch ");
    EXPECT_EQ(editor().draftCameras().at(3).name, "  Porch ");
    QTest::keyClick(nameEditor, Qt::Key_Tab);
    EXPECT_EQ(table().currentIndex(), model().index(3, 2));
    QLineEdit* addressEditor = cellEditor(table());
    ASSERT_NE(addressEditor, nullptr);
    addressEditor->end(false);
    QTest::keyClicks(addressEditor, "porch:8554 ");
    EXPECT_EQ(editor().draftCameras().at(3).url, "rtsp://porch:8554 ");

    // Return while a cell is edited ends the edit; Return again saves.
    QTest::keyClick(addressEditor, Qt::Key_Return);
    EXPECT_FALSE(table().isEditing());
    EXPECT_TRUE(saved.empty());
    QTest::keyClick(&table(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (xyz + QList<Camera>{Camera{"Porch", "rtsp://porch:8554"}}));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(dropped());
}

TEST_F(CameraSettingsWindowTest, EscapeInACellEndsItsEditAndEscapeOutsideCancels) {
    open(xyz);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    editor().addCamera();
    QLineEdit* nameEditor = cellEditor(table());
    ASSERT_NE(nameEditor, nullptr);
    QTest::keyClicks(nameEditor, "Porch");
    QTest::keyClick(nameEditor, Qt::Key_Escape);
    // Only the cell's edit ends: the window stays, with what was typed.
    EXPECT_FALSE(table().isEditing());
    ASSERT_FALSE(dropped());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(cell(3, 1), "Porch");
    EXPECT_EQ(editor().draftCameras().at(3).name, "Porch");
    EXPECT_EQ(editor().selectedRow(), 3);

    // Escape outside a cell cancels the editor without saving.
    QTest::keyClick(&table(), Qt::Key_Escape);
    EXPECT_TRUE(dropped());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(saved.empty());
}

TEST_F(CameraSettingsWindowTest, ReturnAndEscapeOnTheTable) {
    open(xyz);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    editor().selectRow(1);
    // Tab leaves the table for the switch below it, and Shift+Tab comes back.
    table().setFocus();
    QTest::keyClick(&table(), Qt::Key_Tab);
    EXPECT_FALSE(table().hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), window().subStreamsToggle());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(table().hasFocus());
    QTest::keyClick(&table(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], xyz);
    EXPECT_EQ(closes, 1);

    open(xyz);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(&table(), Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(CameraSettingsWindowTest, OnASmallScreenTheWindowAndItsSaveFit) {
    // 1366 x 768 at twice the scale, less a panel: the screen's area in points.
    const QRect available(0, 27, 683, 357);
    open(xyz);
    editor().showAndActivate();
    window().placeWithin(available);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    EXPECT_TRUE(available.contains(window().frameGeometry())) << window().frameGeometry().width();
    const QRect save(window().saveButton()->mapTo(&window(), QPoint(0, 0)),
                     window().saveButton()->size());
    EXPECT_TRUE(window().rect().contains(save));
}

TEST_F(CameraSettingsWindowTest, FailedSaveShowsTheErrorAndKeepsTheEditorOpen) {
    // A directory where the camera list file belongs: the real store cannot save.
    ASSERT_TRUE(QDir().mkpath(store().appSupportDirectory() + "/cameras.json/occupied"));
    std::optional<Error> storeError;
    saveResult = [this, &storeError](const QList<Camera>& cameras) -> Result<void> {
        Result<void> result = store().save(cameras);
        if (!result.ok()) {
            storeError = result.error();
        }
        return result;
    };
    const QList<Camera> typed{Camera{" Door ", "rtsp://door "}};
    open(typed);
    editor().showAndActivate();
    QTest::mouseClick(window().saveButton(), Qt::LeftButton);

    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QList<Camera>{Camera{"Door", "rtsp://door"}}));
    ASSERT_TRUE(storeError.has_value());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (CameraAlert{"Could not save cameras", storeError->description}));
    EXPECT_FALSE(storeError->description.isEmpty());
    ASSERT_FALSE(dropped());
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(editor().draftCameras(), typed);
    EXPECT_EQ(cell(0, 1), " Door ");
}

TEST_F(CameraSettingsWindowTest, SaveWithAnEmptyListAsksForACamera) {
    open({});
    editor().save();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (CameraAlert{"Add a camera", "Rure needs at least one camera."}));
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(dropped());
}

TEST_F(CameraSettingsWindowTest, CloseHandlerRunsOnceWhateverClosesTheWindow) {
    open(xyz);
    editor().showAndActivate();
    QWidget* shown = editor().window();
    editor().cancel();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(dropped());
    EXPECT_FALSE(shown->isVisible());

    // An editor that outlives its close hears a second close without effect.
    int ownCloses = 0;
    CameraSettingsController kept(
        xyz, false, [](const QList<Camera>&) { return Result<void>(); }, [&] { ++ownCloses; },
        store());
    kept.showAndActivate();
    kept.save();
    EXPECT_EQ(ownCloses, 1);
    EXPECT_FALSE(kept.window()->isVisible());
    kept.window()->show();
    kept.window()->close();
    EXPECT_EQ(ownCloses, 1);
}

TEST_F(CameraSettingsWindowTest, SortButtonsKeepTheSelectedCamera) {
    const QList<Camera> start{Camera{"b", "rtsp://1"}, Camera{"A", "rtsp://2"},
                              Camera{"a", "rtsp://3"}};
    open(start);
    editor().selectRow(0);
    QTest::mouseClick(window().sortAscendingButton(), Qt::LeftButton);
    EXPECT_EQ(editor().draftCameras(), (QList<Camera>{start[1], start[2], start[0]}));
    EXPECT_EQ(editor().selectedRow(), 2);
    QTest::mouseClick(window().sortDescendingButton(), Qt::LeftButton);
    EXPECT_EQ(editor().draftCameras(), (QList<Camera>{start[0], start[1], start[2]}));
    EXPECT_EQ(editor().selectedRow(), 0);
    EXPECT_EQ(cell(0, 1), "b");
    EXPECT_EQ(window().sortAscendingButton()->toolTip(), "Sort camera names from A to Z");
}

TEST_F(CameraSettingsWindowTest, DroppedRowsMoveAndForeignDataIsRefused) {
    open(xyz);
    const std::unique_ptr<QMimeData> dragged(model().mimeData({model().index(0, 0)}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->data(CameraTableModel::cameraRowMimeType), "0");
    EXPECT_TRUE(model().dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(editor().draftCameras(), (QList<Camera>{xyz[1], xyz[2], xyz[0]}));
    EXPECT_EQ(editor().selectedRow(), 2);

    QMimeData moveLast;
    moveLast.setData(CameraTableModel::cameraRowMimeType, "+1");
    // A drop onto a row lands above it.
    EXPECT_TRUE(model().dropMimeData(&moveLast, Qt::MoveAction, -1, -1, model().index(0, 1)));
    EXPECT_EQ(editor().draftCameras(), (QList<Camera>{xyz[2], xyz[1], xyz[0]}));
    EXPECT_EQ(editor().selectedRow(), 0);

    for (const QByteArray payload : {"1a", "", "3"}) {
        QMimeData refused;
        refused.setData(CameraTableModel::cameraRowMimeType, payload);
        EXPECT_FALSE(model().dropMimeData(&refused, Qt::MoveAction, 0, 0, {}));
    }
    QMimeData foreign;
    foreign.setText("0");
    EXPECT_FALSE(model().canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(model().dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(editor().draftCameras(), (QList<Camera>{xyz[2], xyz[1], xyz[0]}));
    EXPECT_FALSE(model().flags(model().index(0, 1)).testFlag(Qt::ItemIsDropEnabled));
}

TEST_F(CameraSettingsWindowTest, OddRowsAndTheSelectedRowHaveTheirOwnBackgrounds) {
    open(xyz + xyz);
    editor().showAndActivate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    const QColor base = table().palette().color(QPalette::Base);
    const QColor alternate = table().palette().color(QPalette::AlternateBase);
    ASSERT_NE(base, alternate);

    const auto background = [this](int row) {
        QCoreApplication::processEvents();
        const QImage image = table().viewport()->grab().toImage();
        // Inside the row, right of the short address text.
        const int x = table().columnViewportPosition(2) + table().columnWidth(2) - 30;
        const int y = table().rowViewportPosition(row) + table().rowHeight(row) / 2;
        return image.pixelColor(x, y);
    };
    editor().selectRow(2);
    EXPECT_EQ(background(0), base);
    EXPECT_EQ(background(1), alternate);
    EXPECT_EQ(background(2), RurePalette::cabinStrong());
    EXPECT_EQ(background(3), alternate);
    EXPECT_EQ(background(4), base);
    editor().selectRow(3);
    EXPECT_EQ(background(2), base);
    EXPECT_EQ(background(3), RurePalette::cabinStrong());
    // The selected row is rounded: its corner shows the table's base colour.
    QCoreApplication::processEvents();
    const QImage image = table().viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, table().rowViewportPosition(3)), base);
}

} // namespace
} // namespace rure
