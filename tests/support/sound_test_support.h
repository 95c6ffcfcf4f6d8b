// Helpers of the sound tests: a resource file held in memory (put into a link of the resource
// chain, it answers like a real one: its handles stay its own), sampled-sound and WAVE bytes, and a
// scope that plays into a recording sink.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "files/resources/resource_chain.h"
#include "files/resources/resource_file.h"
#include "graphics/sound_player.h"
#include "platform/os/sound_device.h"

namespace soundtest {

constexpr FourCC kSnd = MakeFourCC('s', 'n', 'd', ' ');
constexpr FourCC kWave = MakeFourCC('W', 'A', 'V', 'E');

inline void PutBE16(std::string& s, uint32_t v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
}
inline void PutBE32(std::string& s, uint32_t v) {
    PutBE16(s, v >> 16);
    PutBE16(s, v & 0xFFFF);
}
inline void PutLE16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}
inline void PutLE32(std::string& s, uint32_t v) {
    PutLE16(s, v & 0xFFFF);
    PutLE16(s, v >> 16);
}

// A sampled sound as the resource format lays it out: the 20-byte sound-list header with one
// buffer command, the 22-byte sound header, then `samples`.
inline std::string SampledSound(const std::string& samples, uint32_t rateField, uint32_t countField,
                                uint8_t encoding = 0) {
    std::string s;
    PutBE16(s, 1);        // format
    PutBE16(s, 1);        // data formats
    PutBE16(s, 5);        // sampled sound
    PutBE32(s, 0x80);     // initialisation options
    PutBE16(s, 1);        // commands
    PutBE16(s, 0x8051);   // buffer command
    PutBE16(s, 0);        // parameter 1
    PutBE32(s, 20);       // parameter 2: the sound header's offset
    PutBE32(s, 0);        // sample pointer
    PutBE32(s, countField);
    PutBE32(s, rateField);
    PutBE32(s, 0);        // loop start
    PutBE32(s, 0);        // loop end
    s += static_cast<char>(encoding);
    s += static_cast<char>(60);  // base frequency
    return s + samples;
}
inline std::string SampledSound(const std::string& samples, uint32_t rateHz) {
    return SampledSound(samples, rateHz << 16, static_cast<uint32_t>(samples.size()));
}

// RIFF WAVE with a PCM format chunk of `formatSize` bytes and a "data" chunk right after it.
inline std::string Wave(int channels, uint32_t rate, int bits, const std::string& payload, uint32_t formatSize = 16,
                        uint32_t dataSizeField = UINT32_MAX) {
    std::string format;
    PutLE16(format, 1);
    PutLE16(format, static_cast<uint32_t>(channels));
    PutLE32(format, rate);
    PutLE32(format, rate * static_cast<uint32_t>(channels * bits / 8));
    PutLE16(format, static_cast<uint32_t>(channels * bits / 8));
    PutLE16(format, static_cast<uint32_t>(bits));
    std::string s = "RIFF";
    PutLE32(s, static_cast<uint32_t>(4 + 8 + 16 + 8 + payload.size()));
    s += "WAVEfmt ";
    PutLE32(s, formatSize);
    s += format;
    s += "data";
    PutLE32(s, dataSizeField == UINT32_MAX ? static_cast<uint32_t>(payload.size()) : dataSizeField);
    return s + payload;
}

// Bytes 0, 1, 2 ... (mod 256), n of them.
inline std::string Ramp(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i & 0xFF);
    return s;
}

// A resource file in memory. Its handles are made once and stay its own (like a real file's).
class MemoryResources : public CResourceFile {
public:
    ~MemoryResources() override { Clear(); }
    void Clear() {
        for (auto& [key, entry] : entries_)
            if (entry.handle) FreeHandle(&entry.handle);
        entries_.clear();
    }
    void Put(FourCC type, int32_t id, const std::string& bytes, const std::string& name = "") {
        Entry& e = entries_[{type, id}];
        if (e.handle) FreeHandle(&e.handle);
        e.name = name;
        HandleFromBytes(bytes.data(), &e.handle, static_cast<uint32_t>(bytes.size()));
    }
    StatusCode Open(ZWFile**, bool) override { return 0; }
    StatusCode Create(ZWFile**, FourCC, FourCC) override { return 0; }
    MemHandle GetResource(FourCC type, int32_t id) override {
        auto it = entries_.find({type, id});
        return it == entries_.end() ? 0 : it->second.handle;
    }
    MemHandle GetNamedResource(FourCC type, ConstStringPtr name) override {
        if (!name) return 0;
        const std::string wanted(reinterpret_cast<const char*>(name + 1), name[0]);
        for (auto& [key, entry] : entries_)
            if (key.first == type && !entry.name.empty() && entry.name == wanted) return entry.handle;
        return 0;
    }
    MemHandle GetDetachedResource(FourCC, int32_t) override { return 0; }
    MemHandle GetDetachedNamedResource(FourCC, ConstStringPtr) override { return 0; }
    int32_t GetResourceSize(FourCC type, int32_t id) override {
        MemHandle h = GetResource(type, id);
        return h ? static_cast<int32_t>(GetHandleLength(h)) : -1;
    }
    StatusCode ForEachResource(FourCC, ResourceWalkProc, void*) override { return 0; }
    StatusCode ForEachType(TypeWalkProc, void*) override { return 0; }
    StatusCode GetResourceName(FourCC, int32_t, StringPtr) override { return -1; }
    StatusCode GetResourceId(FourCC, ConstStringPtr, int32_t*) override { return -1; }
    StatusCode SetResourceName(FourCC, int32_t, ConstStringPtr) override { return -1; }
    StatusCode RemoveResource(FourCC, int32_t) override { return -1; }
    StatusCode ChangedResource(FourCC, int32_t) override { return -1; }
    StatusCode AddResource(MemHandle, FourCC, int32_t, ConstStringPtr) override { return -1; }
    StatusCode UpdateFile() override { return 0; }
    StatusCode ReleaseResource(MemHandle*) override { return -1; }
    void PurgeResources() override {}
    StatusCode ReloadResource(MemHandle) override { return -1; }

private:
    struct Entry {
        std::string name;
        MemHandle handle = 0;
    };
    std::map<std::pair<FourCC, int32_t>, Entry> entries_;
};

// While it lives: the resources in the chain's spare link and every device a recording sink. The
// sound playing is stopped at the end.
class RecordingScope {
public:
    RecordingScope() {
        savedLink_ = SetResourceLink(kLinkSpare, &resources);
        SetSoundDeviceFactory([this] { return std::make_unique<RecordingSoundDevice>(&recording); });
    }
    ~RecordingScope() {
        StopSound();
        SetSoundDeviceFactory(nullptr);
        SetResourceLink(kLinkSpare, savedLink_);
    }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;

    MemoryResources resources;
    SoundRecording recording;

private:
    CResourceFile* savedLink_ = nullptr;
};

}  // namespace soundtest
