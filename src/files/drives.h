// Drives and volumes. The mounted file systems of /proc/self/mounts stand in for drives (drive
// number = position in the mount table, "/" first); the volume table holds one volume per mounted
// file system and one logical volume per sub-folder of a "Volumes" folder in Documents (else in
// the program's folder). Volumes are addressed by 16-bit ids from 1. Mount points listed in
// [QNSetup] SkipVol are treated as absent.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/base_types.h"

constexpr int16_t kNoVolume = static_cast<int16_t>(0x8000);
constexpr int16_t kLogicalVolumeDrive = static_cast<int16_t>(0x8000);

// Drive kinds.
constexpr int32_t kDriveAbsent = 0;
constexpr int32_t kDriveUnknown = 1;
constexpr int32_t kDriveFloppy = 2;
constexpr int32_t kDriveRemovable = 3;
constexpr int32_t kDriveFixed = 4;
constexpr int32_t kDriveNetwork = 5;
constexpr int32_t kDriveCdRom = 6;
constexpr int32_t kDriveRamDisk = 7;

// Information flags of GetDriveVolumeInfo / ZWGetDriveInfo.
constexpr uint32_t kDriveInfoRoot = 1;
constexpr uint32_t kDriveInfoLabel = 2;
constexpr uint32_t kDriveInfoDisplayName = 4;
constexpr uint32_t kDriveInfoKind = 8;
constexpr uint32_t kDriveInfoSpace = 32;
constexpr uint32_t kDriveInfoSerial = 256;
constexpr uint32_t kDriveInfoCount1 = 512;
constexpr uint32_t kDriveInfoCount2 = 1024;

struct VolumeRecord {
    VolumeRecord* next = nullptr;
    int16_t id = 0;
    int16_t drive = 0;          // mount number, or kLogicalVolumeDrive
    uint32_t reference = 0;
    std::string name;           // the mount point for drives, the folder's name for logical volumes
    std::string path;           // the mount point, or the full folder path
};

struct DriveInfo {
    uint32_t reserved1 = 0;
    uint32_t flags = 0;         // 4 and 8 for an optical drive
    int16_t id = 0;             // drive number, then the volume id (ZWGetDriveInfoDirect)
    int32_t kind = 0;
    uint32_t totalKB = 0;       // each at most 2147483647
    uint32_t freeKB = 0;
    uint32_t reserved2 = 0;
    uint32_t reserved3 = 0;
    uint32_t serial = 0;
    uint32_t count1 = 0;
    uint32_t count2 = 0;
    unsigned char root[256] = {};        // length-prefixed
    unsigned char label[256] = {};       // length-prefixed
    unsigned char displayName[172] = {}; // length-prefixed, at most 171 bytes
};

// Volume interface (each call refreshes the table first when it has never been filled).
int ZWDrivesAvailable();
int16_t ZWGetDefaultDrive();
StatusCode ZWGetIndDrive(int16_t index, int16_t* volumeId);
int ZWIsDriveOnline(int16_t volumeId);
int32_t ZWGetDriveKind(int16_t volumeId);
StatusCode ZWGetDriveName(int16_t volumeId, std::string* out);
StatusCode ZWGetDrivePath(int16_t volumeId, std::string* out);
// The volume whose path is the longest one holding `path` (the earlier entry on a tie).
StatusCode ZWGetDriveOfPath(const char* path, int16_t* volumeId);
StatusCode ZWGetDriveSpace(int16_t volumeId, uint32_t* freeKB, uint32_t* totalKB);
StatusCode ZWGetDriveInfo(int16_t volumeId, bool useWorker, uint32_t flags, DriveInfo* info);
StatusCode ZWGetDriveInfoDirect(int16_t volumeId, uint32_t flags, DriveInfo* info);
void ZWSetFloppyOffline(bool on);

// The table.
int32_t GetVolumeCount();
const VolumeRecord* FindVolumeById(int16_t id);
const VolumeRecord* FindVolumeByDrive(int16_t drive);
// Exact (case-sensitive) name comparison: names differ by case on this system.
const VolumeRecord* FindVolumeByName(const char* name);
StatusCode GetVolumeIdByName(const char* name, int16_t* id);
int16_t GetVolumeDrive(int16_t id);
int16_t GetDriveVolume(int16_t drive);
void RefreshVolumes(bool force);

// Drive side, by mount number.
int32_t GetDriveKindAndRoot(int16_t drive, std::string* root);
int32_t GetDriveKind(int16_t drive);
int DriveExists(int16_t drive);
// The mount holding the path (longest mount point that contains it); 4119 for a relative path.
StatusCode DriveNumberFromPath(const char* path, int16_t* drive);
// The mount point of the drive; 4118 for a logical-volume number or one that does not exist.
StatusCode GetDriveLetterName(int16_t drive, std::string* out);
// Index 0, 1 ... gives the mount numbers in order; 4107 past the end, 4125 for a negative index.
StatusCode GetIndexedDriveNumber(int16_t index, int16_t* drive);
int16_t GetProgramDrive();
StatusCode GetDiskSpaceBytes(int16_t drive, uint64_t* freeBytes, uint64_t* totalBytes);
StatusCode GetDiskSpaceUnits(int16_t drive, uint64_t* freeKB, uint64_t* totalKB);
StatusCode GetDiskSpace32(int16_t drive, uint32_t* freeKB, uint32_t* totalKB);
StatusCode GetDriveVolumeInfo(int16_t drive, uint32_t flags, DriveInfo* info);
// The mount source of a network file system.
StatusCode GetNetworkDriveName(int16_t drive, std::string* out);

// Kind of a mounted file system from its type (nfs, cifs -> network; iso9660, udf -> optical;
// tmpfs, ramfs -> RAM disk; others fixed).
int32_t DriveKindForFileSystem(const char* type);
// Tests: reads the mount table from this file instead of /proc/self/mounts (null restores it)
// and forgets the volume table.
void SetMountTableForTest(const char* path);
