// Crash dumps in the program's own container: the crash-information record (stream 0x10000),
// the callback's bytes, the exception, the registers, the modules and at most 64 KiB of the
// faulting thread's stack. Never heap or data segments. Written as <path>.tmp and renamed when
// complete, so a dump is either whole or absent; read back by ReadMiniDumpUserStreams.
#pragma once
#include <cstddef>
#include <cstdint>

#include "diagnostics/base/minidump_format.h"
#include "diagnostics/crash/exception_info.h"

constexpr size_t kDumpStackLimit = 64 * 1024;

// Writes a dump for the exception: with a file name, that name in the crash folder; without,
// <crash base name>.DMP. Returns false when nothing could be written.
bool WriteMiniDump(const ExceptionPointers* pointers, const char* fileName);
// A dump of the calling thread here and now (its registers from getcontext).
bool WriteNamedMiniDump(const char* fileName);
// Fills the 1298-byte record.
void BuildCrashInfoStream(uint64_t faultAddress, uint8_t* destination, const ExceptionPointers* pointers);

using MiniDumpCallback = void (*)(void** buffer, uint32_t* size, void* context);
void SetMiniDumpCallback(MiniDumpCallback callback, void* context);
void GetMiniDumpCallback(MiniDumpCallback* callback, void** context);

// The dump type recorded in dumps ([QNSetup] CrashDumpType, at most the bits of 17).
void SetMiniDumpType(uint32_t type);
// Remembers where the environment starts, so that stack dumps end below it; called at start-up.
void NoteStackCeiling();

// Reads the crash-information record (1298 bytes, cleared unless it is version 1 with a zero
// second word) and the callback stream (min(stream size, size) bytes, the rest cleared).
// 0, 4105 when the file is missing, 4118 when it is not a well-formed dump.
int16_t ReadMiniDumpUserStreams(const char* path, uint8_t* record, uint8_t* buffer, size_t size);
