/*
 * Converts between WAV bytes and samples in both directions. Reading walks the RIFF chunks, keeps
 * the format from the fmt chunk and decodes the first data chunk with it, so fmt has to come
 * first. Writing builds a 44-byte header from the sample count, appends the encoded samples, pads
 * the result and replaces the target file through a temporary one. Both directions assemble
 * numbers byte by byte in little-endian order, whatever the host's own order is.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/files/BinaryFile.h"

namespace Engine {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxSampleRate = 768000;

[[noreturn]] void Fail(const std::string& source, const std::string& problem) {
    throw std::runtime_error("WAV file '" + source + "': " + problem);
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Format {
    uint16_t tag = 0;
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
};

// Returns only formats that Decode can handle: tag PCM or float, one or two channels, and a sample
// size of whole bytes. Decode relies on this when it divides by blockAlign and by the bytes per
// sample, so a format added here needs a branch there too.
Format ParseFmt(const uint8_t* p, uint32_t size, const std::string& source) {
    if (size < 16) Fail(source, "fmt chunk is " + std::to_string(size) + " bytes, needs at least 16");
    Format f;
    f.tag = U16(p);
    f.channels = U16(p + 2);
    uint32_t rate = U32(p + 4);
    f.blockAlign = U16(p + 12);
    f.bits = U16(p + 14);
    // The tag is replaced before the checks below, so an extensible file passes through the same
    // rules as a plain one and later code never sees the extensible tag.
    if (f.tag == kFormatExtensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (size < 40) Fail(source, "extensible fmt chunk is " + std::to_string(size) + " bytes, needs 40");
        f.tag = U16(p + 24);
    }
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        Fail(source, "unsupported sample format tag " + std::to_string(f.tag) + " (only PCM and IEEE float)");
    if (f.channels != 1 && f.channels != 2)
        Fail(source, "unsupported channel count " + std::to_string(f.channels) + " (only mono and stereo)");
    // Compared while still unsigned, so a huge rate is rejected instead of turning negative in the
    // cast to int.
    if (rate == 0 || rate > kMaxSampleRate) Fail(source, "implausible sample rate " + std::to_string(rate));
    f.sampleRate = static_cast<int>(rate);
    bool bitsOk =
        f.tag == kFormatFloat ? f.bits == 32 : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk)
        Fail(source, "unsupported " + std::string(f.tag == kFormatFloat ? "float" : "integer") +
                         " sample size " + std::to_string(f.bits) + " bits");
    // Bytes per frame, with samples packed without gaps: 16-bit stereo gives 2 * 16 / 8 = 4.
    int expectedAlign = f.channels * f.bits / 8;
    if (f.blockAlign != expectedAlign)
        Fail(source, "block align " + std::to_string(f.blockAlign) + " does not match " +
                         std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits");
    return f;
}

// PCM of 8 or 16 bits becomes Int16 samples; 24-bit and 32-bit PCM and float become Float32, since
// 16 bits would lose their precision. The caller has already checked that `size` bytes are present
// at `data`.
AudioClip Decode(const Format& f, const uint8_t* data, uint32_t size, const std::string& source) {
    if (size == 0) Fail(source, "data chunk holds no samples");
    if (size % static_cast<uint32_t>(f.blockAlign) != 0)
        Fail(source, "data size " + std::to_string(size) + " is not a whole number of " +
                         std::to_string(f.blockAlign) + "-byte frames");
    AudioClip clip;
    clip.SetName(std::filesystem::path(source).stem().string());
    clip.sampleRate = f.sampleRate;
    clip.channels = f.channels;
    // Counts single samples across all channels, not frames: 8 bytes of 16-bit stereo are 4
    // samples in 2 frames.
    size_t count = size / static_cast<uint32_t>(f.bits / 8);
    if (f.tag == kFormatPcm && f.bits <= 16) {
        clip.format = AudioClip::SampleFormat::Int16;
        clip.samples16.resize(count);
        // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -32768, 128 becomes 0
        // and 255 becomes 32512. 16-bit samples are already signed and keep their bits.
        for (size_t i = 0; i < count; ++i)
            clip.samples16[i] = f.bits == 8 ? static_cast<int16_t>((data[i] - 128) * 256)
                                            : static_cast<int16_t>(U16(data + 2 * i));
        return clip;
    }
    clip.format = AudioClip::SampleFormat::Float32;
    clip.samplesFloat.resize(count);
    for (size_t i = 0; i < count; ++i) {
        float v;
        if (f.tag == kFormatFloat) {
            uint32_t bitsValue = U32(data + 4 * i);
            std::memcpy(&v, &bitsValue, sizeof v);
            // A NaN or infinity would poison the mixer; a clip has no business holding one.
            if (!std::isfinite(v)) v = 0.f;
        } else if (f.bits == 24) {
            // The 24 bits are moved to the top of the word and shifted back arithmetically to
            // spread the sign: bytes FF FF FF become 0xFFFFFF00, which is -256, and then -1.
            // Dividing by 2^23 maps the range to -1 up to just below 1.
            const uint8_t* p = data + 3 * i;
            int32_t s =
                static_cast<int32_t>(static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) << 8) >> 8;
            v = static_cast<float>(s) / 8388608.f;
        } else {
            // A float cannot hold every 32-bit integer, so the division is done in double and
            // rounded once. The largest positive value rounds to exactly 1.
            v = static_cast<float>(static_cast<double>(static_cast<int32_t>(U32(data + 4 * i))) /
                                   2147483648.0);
        }
        clip.samplesFloat[i] = v;
    }
    return clip;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Returns the 44 header bytes with capacity reserved for the samples and a pad byte; the caller
// must append exactly `sampleCount` samples of `bits` bits and then call Finish. Bad arguments
// throw std::invalid_argument before any output exists.
std::vector<uint8_t> Header(int sampleRate, int channels, uint16_t tag, int bits, size_t sampleCount) {
    if (channels != 1 && channels != 2)
        throw std::invalid_argument("WAV writer: channel count " + std::to_string(channels) +
                                    " is not 1 or 2");
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate)
        throw std::invalid_argument("WAV writer: sample rate " + std::to_string(sampleRate) +
                                    " is out of range");
    if (sampleCount % static_cast<size_t>(channels) != 0)
        throw std::invalid_argument("WAV writer: " + std::to_string(sampleCount) +
                                    " samples do not fill whole frames of " + std::to_string(channels));
    size_t dataBytes = sampleCount * static_cast<size_t>(bits / 8);
    // The margin keeps the RIFF size below, which adds 36 and perhaps a pad byte, within its
    // 32-bit field.
    if (dataBytes > 0xFFFFFFFFu - 44)
        throw std::invalid_argument("WAV writer: too many samples for one file");
    uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes + 1);
    PutTag(out, "RIFF");
    // The RIFF size counts everything after its own first 8 bytes, pad included, while the data
    // size further down leaves the pad out. Three 8-bit mono samples give 36 + 3 + 1 = 40 here and
    // 3 there, in a file of 48 bytes.
    Put32(out, static_cast<uint32_t>(36 + dataBytes + (dataBytes & 1)));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, tag);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    Put32(out, static_cast<uint32_t>(sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, static_cast<uint16_t>(bits));
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(dataBytes));
    return out;
}

// The header's length is even, so the total is odd exactly when the data is, which matches the pad
// already counted in Header.
void Finish(std::vector<uint8_t>& out) {
    if (out.size() & 1) out.push_back(0); // chunks are padded to an even length
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Written beside the target and renamed, so a reader never sees half a file.
    std::string temp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, as some platforms refuse to rename
        // an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("WAV file '" + path + "': cannot open for writing");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the check so that an error in writing buffered bytes shows up while the
        // old target is still untouched.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            throw std::runtime_error("WAV file '" + path + "': write failed");
        }
    }
    std::error_code ec;
    // The error_code form does not throw, which leaves the chance to delete the temporary file
    // first.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw std::runtime_error("WAV file '" + path + "': cannot replace: " + ec.message());
    }
}

} // namespace

AudioClip WavFile::Parse(std::span<const uint8_t> bytes, const std::string& source) {
    if (bytes.size() < 12)
        Fail(source, "too short for a RIFF header (" + std::to_string(bytes.size()) + " bytes)");
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0) Fail(source, "not a RIFF file");
    if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) Fail(source, "RIFF file is not of type WAVE");
    // The RIFF size is not trusted: writers that stream leave it wrong, and the chunk walk below
    // checks every chunk against the real end of the bytes.
    bool haveFmt = false;
    Format format;
    size_t pos = 12;
    // A chunk needs 8 bytes for its id and size; fewer left over at the end are ignored. The
    // condition also keeps `remaining` from wrapping below zero.
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        std::string id(reinterpret_cast<const char*>(chunk), 4);
        uint32_t size = U32(chunk + 4);
        size_t remaining = bytes.size() - pos - 8;
        if (size > remaining)
            Fail(source, "chunk '" + id + "' claims " + std::to_string(size) + " bytes but only " +
                             std::to_string(remaining) + " remain");
        if (id == "fmt ") {
            // A later fmt chunk replaces an earlier one, so the last before the data applies.
            format = ParseFmt(chunk + 8, size, source);
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) Fail(source, "data chunk comes before any fmt chunk");
            return Decode(format, chunk + 8, size, source);
        }
        // Unknown chunks are skipped with their pad byte: a size of 5 advances 8 + 5 + 1 = 14. If
        // the final pad is absent, `pos` lands one past the end and the loop stops.
        pos += 8 + static_cast<size_t>(size) + (size & 1);
    }
    Fail(source, haveFmt ? "no data chunk" : "no fmt chunk");
}

AudioClip WavFile::Load(const std::string& path) {
    return Parse(BinaryFile::Read(path, path, "a sound"), path);
}

std::vector<uint8_t> WavFile::Encode16(int sampleRate, int channels, std::span<const int16_t> samples) {
    std::vector<uint8_t> out = Header(sampleRate, channels, kFormatPcm, 16, samples.size());
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    Finish(out);
    return out;
}

std::vector<uint8_t> WavFile::Encode(int sampleRate, int channels, WavEncoding encoding,
                                     std::span<const float> samples) {
    int bits = encoding == WavEncoding::Pcm8 ? 8 : encoding == WavEncoding::Pcm16 ? 16 : 32;
    uint16_t tag = encoding == WavEncoding::Float32 ? kFormatFloat : kFormatPcm;
    std::vector<uint8_t> out = Header(sampleRate, channels, tag, bits, samples.size());
    for (float s : samples) {
        // Clamped before scaling so that loud samples saturate instead of wrapping around; NaN and
        // infinities become silence.
        float c = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
        switch (encoding) {
        case WavEncoding::Pcm8:
            // Maps -1 to 0 and 0 to 128; 1 would give 256, so it is capped at 255.
            out.push_back(static_cast<uint8_t>(std::lround(std::min(c * 128.f + 128.f, 255.f))));
            break;
        case WavEncoding::Pcm16:
            // -1 reaches -32768 exactly, but 1 would give 32768, one more than int16_t holds,
            // hence the cap.
            Put16(out,
                  static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::min(c * 32768.f, 32767.f)))));
            break;
        case WavEncoding::Float32: {
            // Taken from `s` rather than `c`, so finite values beyond [-1, 1] are stored
            // unclamped.
            float w = std::isfinite(s) ? s : 0.f;
            uint32_t v;
            std::memcpy(&v, &w, sizeof v);
            Put32(out, v);
            break;
        }
        }
    }
    Finish(out);
    return out;
}

void WavFile::Write16(const std::string& path, int sampleRate, int channels,
                      std::span<const int16_t> samples) {
    // Encoding finishes before any file is opened, so rejected arguments leave an existing file as
    // it was.
    WriteBytes(path, Encode16(sampleRate, channels, samples));
}

void WavFile::Write(const std::string& path, int sampleRate, int channels, WavEncoding encoding,
                    std::span<const float> samples) {
    WriteBytes(path, Encode(sampleRate, channels, encoding, samples));
}

} // namespace Engine
