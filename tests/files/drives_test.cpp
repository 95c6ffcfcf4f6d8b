// Drives and volumes over a mount table, and logical volumes from Documents/Volumes.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_test_helpers.h"
#include "files/drives.h"
#include "runtime/services/settings.h"
#include "support/test_support.h"

using namespace filetest;

namespace {

// Checks drive and volume lookups against a mount table the test writes itself, so the listed
// volumes don't depend on the host's real mounts. SetUp builds a private home with a folder and a
// plain file under Documents/Volumes, writes the table and installs it; the tests then query it by
// index, id, name or path. TearDown removes the installed table because that setting is global and
// outlives the fixture.
class DrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.documentsDir() + "/Volumes/Archive");
        // A plain file beside the Archive folder: the lookup of notes.txt must give null, since
        // only folders count as logical volumes.
        qntest::WriteFileBytes(home.documentsDir() + "/Volumes/notes.txt", "n");
        mounts = home.root().file("mounts");
        // The doubled backslash writes \040, the mount table's octal escape for a space, so the
        // last mount point is "/nonexistent mount". The nfs line is mounted on the private home,
        // which gives a volume nested inside "/".
        qntest::WriteFileBytes(mounts,
                               "proc /proc proc rw 0 0\n"
                               "/dev/sda1 / ext4 rw 0 0\n"
                               "server:/share " + home.root().path() + " nfs rw 0 0\n"
                               "tmpfs /nonexistent\\040mount tmpfs rw 0 0\n");
        SetMountTableForTest(mounts.c_str());
    }
    void TearDown() override { SetMountTableForTest(nullptr); }
    qntest::PrivateHome home;
    std::string mounts;
};

TEST_F(DrivesTest, TableHoldsMountsAndLogicalVolumes) {
    int16_t id = 0;
    // Indexes start at 0 and ids at 1, so index 0 gives id 1. It is "/" although the proc line
    // comes first in the table.
    ASSERT_EQ(0, ZWGetIndDrive(0, &id));
    EXPECT_EQ(1, id);
    std::string path;
    EXPECT_EQ(0, ZWGetDrivePath(1, &path));
    EXPECT_EQ("/", path);
    EXPECT_EQ(kDriveFixed, ZWGetDriveKind(1));
    // The missing mount point is absent; "/", the network mount and Archive are listed.
    EXPECT_EQ(3, GetVolumeCount());
    const VolumeRecord* archive = FindVolumeByName("Archive");
    ASSERT_NE(nullptr, archive);
    EXPECT_EQ(kLogicalVolumeDrive, archive->drive);
    EXPECT_EQ(home.documentsDir() + "/Volumes/Archive", archive->path);
    // Volume names are compared with case, so "archive" doesn't find "Archive".
    EXPECT_EQ(nullptr, FindVolumeByName("archive"));
    EXPECT_EQ(nullptr, FindVolumeByName("notes.txt"));
    // Three volumes have the indexes 0 to 2, so 3 is the first one past the end. The output must
    // then be overwritten with kNoVolume and not keep the earlier 1.
    EXPECT_EQ(kFsEndOfFile, ZWGetIndDrive(3, &id));
    EXPECT_EQ(kNoVolume, id);
    EXPECT_EQ(kFsInvalid, ZWGetIndDrive(0, nullptr));
}

TEST_F(DrivesTest, VolumeOfAPathIsTheLongestHolder) {
    int16_t id = 0;
    // Nothing creates x.log, so the lookup must not need the file to exist.
    ASSERT_EQ(0, ZWGetDriveOfPath((home.documentsDir() + "/Volumes/Archive/x.log").c_str(), &id));
    EXPECT_EQ(FindVolumeByName("Archive")->id, id);
    ASSERT_EQ(0, ZWGetDriveOfPath(home.root().file("config").c_str(), &id));
    EXPECT_EQ(kDriveNetwork, ZWGetDriveKind(id));
    // No deeper mount holds this path, so it falls back to "/", whose id is 1.
    ASSERT_EQ(0, ZWGetDriveOfPath("/usr/bin", &id));
    EXPECT_EQ(1, id);
    EXPECT_EQ(kFsVolumeUnavailable, ZWGetDriveOfPath("relative/path", &id));
    EXPECT_EQ(kFsVolumeUnavailable, ZWGetDrivePath(99, nullptr));
}

TEST_F(DrivesTest, DriveInformation) {
    DriveInfo info;
    ASSERT_EQ(0, ZWGetDriveInfo(1, true, kDriveInfoRoot | kDriveInfoLabel | kDriveInfoDisplayName | kDriveInfoKind |
                                              kDriveInfoSpace, &info));
    EXPECT_EQ(1, info.id);
    EXPECT_EQ(kDriveFixed, info.kind);
    EXPECT_EQ("/", FromP(info.root));
    EXPECT_EQ("[/]", FromP(info.displayName));
    EXPECT_GT(info.totalKB, 0u);
    // The bound is the largest signed 32-bit number, so a disk of more than 2 TB must still report
    // a size in this range.
    EXPECT_LE(info.totalKB, 2147483647u);
    int16_t netId = 0;
    ZWGetDriveOfPath(home.root().path().c_str(), &netId);
    ASSERT_EQ(0, ZWGetDriveInfoDirect(netId, kDriveInfoDisplayName, &info));
    EXPECT_EQ("server:/share", FromP(info.displayName));
    LogCapture log;
    EXPECT_EQ(kFsVolumeUnavailable, ZWGetDriveInfo(77, true, 0, &info));
    EXPECT_TRUE(log.Contains("Debug: ZWGetDriveInfo(77) returned error 4119."));
}

TEST_F(DrivesTest, DiskFileOnAVolume) {
    DiskPtr f(CDiskFile::New());
    ASSERT_EQ(0, f->SetDrive(FindVolumeByName("Archive")->id));
    EXPECT_EQ(home.documentsDir() + "/Volumes/Archive", f->FullPath());
    int16_t id = 0;
    EXPECT_EQ(0, f->GetDrive(&id));
    EXPECT_EQ(FindVolumeByName("Archive")->id, id);
    EXPECT_EQ(kDriveCdRom, DriveKindForFileSystem("iso9660"));
    EXPECT_EQ(kDriveRamDisk, DriveKindForFileSystem("tmpfs"));
}

TEST_F(DrivesTest, SkipVolMarksMountsAbsent) {
    qntest::WriteFileBytes(home.configDir() + "/QN LOG VOZEVEVA.INI",
                           "[QNSetup]\nSkipVol=" + home.root().path() + "/, /nowhere\n");
    // The order matters: the INI is written first, then the settings are reread, and then the
    // table is installed again, because SetUp installed it before SkipVol existed.
    ResetSettingsFileForTest();
    SetMountTableForTest(mounts.c_str());
    LogCapture log;
    EXPECT_EQ(2, GetVolumeCount());  // "/" and Archive; the network mount is skipped
    // SkipVol was written as a comma-separated list with a slash after the first path; the message
    // shows both entries without the comma and that slash. The line is caught only because the
    // capture starts before the table is read.
    EXPECT_TRUE(log.Contains("INI directive to ignore (mark as offline) volumes " + home.root().path() + " /nowhere"));
    int16_t id = 0;
    // Without the network mount the longest remaining holder of this path is "/", so the id is 1.
    ASSERT_EQ(0, ZWGetDriveOfPath(home.root().file("config").c_str(), &id));
    EXPECT_EQ(1, id);
    ResetSettingsFileForTest();
}

}  // namespace
